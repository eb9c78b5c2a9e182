/*
 * Checks upload paths and stores bytes either in a local folder or by HTTP PUT. Both stores refuse
 * a bad path before doing any work and report the outcome through the caller's completion. The
 * local store does its file work on a worker and posts the result to the main thread queue.
 */
#include "platform/cloud_storage.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/url_opener.h"

namespace quorvalle {

namespace fs = std::filesystem;

bool isSafeStoragePath(std::string_view path) {
  if (path.empty() || path.size() > 512 || path.front() == '/') return false;
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7f || c == '\\') return false;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find('/', start);
    const std::string_view segment = path.substr(start, end == path.npos ? path.npos : end - start);
    // An empty segment covers "a//b" and a trailing slash as in "a/"; refusing ".." keeps the
    // joined path under the bucket folder.
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (end == path.npos) return true;
    start = end + 1;
  }
}

LocalFolderStorage::LocalFolderStorage(fs::path root, std::string bucket, MainThreadQueue& queue, Log& log)
    : folder_(std::move(root) / bucket), queue_(queue), log_(log) {}

LocalFolderStorage::~LocalFolderStorage() = default;

void LocalFolderStorage::upload(std::string path, std::string bytes, UploadDone done) {
  if (!isSafeStoragePath(path)) {
    log_.error("storage: refused upload path");
    // Posted rather than called directly, so the completion does not run inside upload().
    queue_.post([done = std::move(done)] { done({false, "refused upload path"}); });
    return;
  }
  worker_.submit([this, path = std::move(path), bytes = std::move(bytes), done = std::move(done)] {
    const fs::path target = folder_ / path;
    // The aside file sits in the same folder as the target, so the rename replaces the old file in
    // one step.
    const fs::path aside = target.string() + ".partial";
    UploadResult result{true, ""};
    std::error_code ec;
    // A failure here is not examined on its own: the open below then fails and sets the error.
    fs::create_directories(target.parent_path(), ec);
    {
      std::ofstream out(aside, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      out.flush();
      if (!out) result = {false, "cannot write " + aside.string()};
    }
    if (result.ok) {
      fs::rename(aside, target, ec);
      if (ec) result = {false, "cannot store " + target.string() + ": " + ec.message()};
    }
    // Removes a partly written file; the result already holds its error text, so reusing ec loses
    // nothing.
    if (!result.ok) fs::remove(aside, ec);
    queue_.post([done, result] { done(result); });
  });
}

HttpStorage::HttpStorage(HttpClient& http, std::string baseUrl, std::string bucket, MainThreadQueue& queue,
                         Log& log)
    : http_(http), queue_(queue), baseUrl_(std::move(baseUrl)), bucket_(std::move(bucket)), log_(log) {
  while (!baseUrl_.empty() && baseUrl_.back() == '/') baseUrl_.pop_back();
}

void HttpStorage::upload(std::string path, std::string bytes, UploadDone done) {
  if (!isSafeStoragePath(path)) {
    log_.error("storage: refused upload path");
    queue_.post([done = std::move(done)] { done({false, "refused upload path"}); });
    return;
  }
  HttpRequest request;
  request.method = "PUT";
  request.url = baseUrl_ + "/" + escapeDataString(bucket_);
  // Escapes segment by segment, because escaping the whole path would also encode the separating
  // slashes.
  for (size_t start = 0;;) {
    const size_t end = path.find('/', start);
    request.url += "/" + escapeDataString(std::string_view(path).substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  request.headers = {{"Content-Type", path.ends_with(".png") ? "image/png" : "application/octet-stream"}};
  request.body = std::move(bytes);
  request.timeout = std::chrono::seconds(60);
  http_.performAsync(std::move(request), [done = std::move(done)](HttpResponse response) {
    if (response.succeeded()) return done({true, ""});
    // Without a reply there is no status to give, so the transport's own error text is used.
    done({false, response.transportFailed() ? response.error : "HTTP status " + std::to_string(response.status)});
  });
}

}  // namespace quorvalle
