/*
 * Runs one HTTP exchange with libcurl and turns it into a status and body or an error text.
 * perform() does the blocking work: it checks the method and headers, sets up a curl handle, and
 * lets receive() and send() move the bytes through an Exchange on its stack. performAsync() runs
 * the same perform() on the worker and posts the result to the queue, so both forms give the same
 * responses.
 */
#include "platform/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>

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

}  // namespace

// Reference-counted by libcurl, and thread-safe in the libcurl the game builds with (7.84 on).
CurlHttpClient::CurlLibrary::CurlLibrary() { curl_global_init(CURL_GLOBAL_DEFAULT); }
CurlHttpClient::CurlLibrary::~CurlLibrary() { curl_global_cleanup(); }

CurlHttpClient::CurlHttpClient(MainThreadQueue& queue, Log& log) : queue_(queue), log_(log) {}

CurlHttpClient::~CurlHttpClient() = default;

HttpResponse CurlHttpClient::perform(const HttpRequest& request) {
  if (request.method != "GET" && request.method != "PUT") return {0, "", "unsupported method " + request.method};
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return {0, "", "cannot start a request"};
  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers) {
    if (name.empty() || !headerIsSafe(name) || !headerIsSafe(value) || name.find(':') != std::string::npos)
      return {0, "", "invalid header " + name};
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
  }
  // No "Expect: 100-continue" round trip before an upload's body.
  if (request.method == "PUT") headers = curl_slist_append(headers, "Expect:");
  // curl keeps only a pointer to this list, so it must live until the request has finished.
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headerList(headers, curl_slist_free_all);

  Exchange x;
  char errorText[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");  // never file:, ftp: and the like
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);                 // threads and timeouts without signals
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, receive);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &x);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Quorvalle");
  if (request.method == "PUT") {
    x.upload = request.body;
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, send);
    curl_easy_setopt(c, CURLOPT_READDATA, &x);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }

  const CURLcode rc = curl_easy_perform(c);
  std::string error;
  // Tested first, because curl would report only a write error here and hide the cause.
  if (x.tooLarge)
    error = "reply larger than " + std::to_string(kMaxReplyBytes) + " bytes";
  else if (rc != CURLE_OK)
    error = errorText[0] ? errorText : curl_easy_strerror(rc);
  if (!error.empty()) {
    // Without the query, which may carry a player's text.
    log_.debug("http: " + request.method + " " + request.url.substr(0, request.url.find('?')) +
               " failed: " + error);
    return {0, "", error};
  }
  // Any HTTP status counts as a reply, 404 and 500 too; succeeded() tells them apart.
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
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
