#include "platform/http_client.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

namespace quorvalle {

namespace {

// State of one perform() call, which the curl callbacks reach through their user pointer. upload
// is a view of the request's body, so the request must live until the exchange ends.
struct Exchange {
  std::string body;
  bool tooLarge = false;
  std::string_view upload;
  size_t uploaded = 0;
};

size_t receive(char* data, size_t size, size_t count, void* user) {
  auto* x = static_cast<Exchange*>(user);
  const size_t n = size * count;
  // Checked before appending, so body never passes the limit: a reply of exactly 4 MiB is kept,
  // and one more byte ends the transfer.
  if (x->body.size() + n > kMaxReplyBytes) {
    x->tooLarge = true;
    return 0;  // makes curl stop with a write error
  }
  x->body.append(data, n);
  return n;
}

size_t send(char* buffer, size_t size, size_t count, void* user) {
  auto* x = static_cast<Exchange*>(user);
  // Takes what fits in curl's buffer or what is left, whichever is less. Once everything is sent
  // this is 0, which curl reads as the end of the body.
  const size_t n = std::min(size * count, x->upload.size() - x->uploaded);
  std::memcpy(buffer, x->upload.data() + x->uploaded, n);
  x->uploaded += n;
  return n;
}

bool headerIsSafe(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return false;  // no line breaks smuggled into the request
  return true;
}

// libcurl, loaded when the first request is made rather than when the game starts: most screens
// make none, and the libraries libcurl brings (TLS, Kerberos, LDAP, ...) would cost every start
// several milliseconds before its first frame. Loaded once for the process (a thread-safe static)
// with libcurl's process-wide set-up made then, and kept to the end.
struct Curl {
  CURL* (*easyInit)() = nullptr;
  void (*easyCleanup)(CURL*) = nullptr;
  CURLcode (*setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*perform)(CURL*) = nullptr;
  CURLcode (*getinfo)(CURL*, CURLINFO, ...) = nullptr;
  const char* (*strerror)(CURLcode) = nullptr;
  curl_slist* (*slistAppend)(curl_slist*, const char*) = nullptr;
  void (*slistFreeAll)(curl_slist*) = nullptr;
  std::string error;  // why it cannot be used; empty when it can

  Curl() {
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* why = dlerror();
      error = std::string("cannot load libcurl: ") + (why ? why : "not found");
      return;
    }
    auto find = [&](auto& to, const char* name) {
      to = reinterpret_cast<std::remove_reference_t<decltype(to)>>(dlsym(lib, name));
      if (!to && error.empty()) error = std::string("libcurl has no ") + name;
    };
    CURLcode (*globalInit)(long) = nullptr;
    find(globalInit, "curl_global_init");
    find(easyInit, "curl_easy_init");
    find(easyCleanup, "curl_easy_cleanup");
    find(setopt, "curl_easy_setopt");
    find(perform, "curl_easy_perform");
    find(getinfo, "curl_easy_getinfo");
    find(strerror, "curl_easy_strerror");
    find(slistAppend, "curl_slist_append");
    find(slistFreeAll, "curl_slist_free_all");
    if (error.empty() && globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) error = "cannot start libcurl";
  }
};

const Curl& curl() {
  static const Curl loaded;
  return loaded;
}

}  // namespace

CurlHttpClient::CurlHttpClient(MainThreadQueue& queue, Log& log) : queue_(queue), log_(log) {}

CurlHttpClient::~CurlHttpClient() = default;

HttpResponse CurlHttpClient::perform(const HttpRequest& request) {
  if (request.method != "GET" && request.method != "PUT") return {0, "", "unsupported method " + request.method};
  const Curl& lib = curl();
  if (!lib.error.empty()) {
    log_.debug("http: " + lib.error);
    return {0, "", lib.error};
  }
  std::unique_ptr<CURL, void (*)(CURL*)> handle(lib.easyInit(), lib.easyCleanup);
  if (!handle) return {0, "", "cannot start a request"};
  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers) {
    if (name.empty() || !headerIsSafe(name) || !headerIsSafe(value) || name.find(':') != std::string::npos)
      return {0, "", "invalid header " + name};
    headers = lib.slistAppend(headers, (name + ": " + value).c_str());
  }
  // No "Expect: 100-continue" round trip before an upload's body.
  if (request.method == "PUT") headers = lib.slistAppend(headers, "Expect:");
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headerList(headers, lib.slistFreeAll);

  Exchange x;
  char errorText[CURL_ERROR_SIZE] = {};
  CURL* c = handle.get();
  lib.setopt(c, CURLOPT_URL, request.url.c_str());
  lib.setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");  // never file:, ftp: and the like
  lib.setopt(c, CURLOPT_NOSIGNAL, 1L);                 // threads and timeouts without signals
  lib.setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  lib.setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeout.count()));
  lib.setopt(c, CURLOPT_HTTPHEADER, headerList.get());
  lib.setopt(c, CURLOPT_WRITEFUNCTION, receive);
  lib.setopt(c, CURLOPT_WRITEDATA, &x);
  lib.setopt(c, CURLOPT_ERRORBUFFER, errorText);
  lib.setopt(c, CURLOPT_USERAGENT, "Quorvalle");
  if (request.method == "PUT") {
    x.upload = request.body;
    lib.setopt(c, CURLOPT_UPLOAD, 1L);
    lib.setopt(c, CURLOPT_READFUNCTION, send);
    lib.setopt(c, CURLOPT_READDATA, &x);
    lib.setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }

  const CURLcode rc = lib.perform(c);
  std::string error;
  if (x.tooLarge)
    error = "reply larger than " + std::to_string(kMaxReplyBytes) + " bytes";
  else if (rc != CURLE_OK)
    error = errorText[0] ? errorText : lib.strerror(rc);
  if (!error.empty()) {
    // Without the query, which may carry a player's text.
    log_.debug("http: " + request.method + " " + request.url.substr(0, request.url.find('?')) +
               " failed: " + error);
    return {0, "", error};
  }
  long status = 0;
  lib.getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  return {static_cast<int>(status), std::move(x.body), ""};
}

void CurlHttpClient::performAsync(HttpRequest request, std::function<void(HttpResponse)> done) {
  // mutable lets the captured callback be moved on to the queue; in a const lambda the move would
  // turn into a copy.
  worker_.submit([this, request = std::move(request), done = std::move(done)]() mutable {
    HttpResponse response = perform(request);
    queue_.post([done = std::move(done), response = std::move(response)]() mutable { done(std::move(response)); });
  });
}

}  // namespace quorvalle
