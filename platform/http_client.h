// HttpClient: the game's HTTP requests (the online dictionary, result-picture uploads). Each
// request has a timeout and ends with a status and body, or a transport error. The blocking form
// may be called from any thread; the asynchronous form runs the request on the client's worker
// thread and delivers the response on the main thread through the MainThreadQueue.
// CurlHttpClient is the game's (libcurl, http and https only; libcurl is loaded by its first
// request).
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "platform/main_thread_queue.h"
#include "platform/worker.h"

namespace quorvalle {

struct HttpRequest {
  std::string method = "GET";  // "GET" or "PUT"
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // sent with PUT
  std::chrono::milliseconds timeout{10000};  // the whole exchange, connecting included
};

struct HttpResponse {
  int status = 0;         // the HTTP status; 0 after a transport error
  std::string body;
  std::string error;      // transport error (refused, timed out, reply too large); empty otherwise

  bool transportFailed() const { return !error.empty(); }
  // A 2xx reply.
  bool succeeded() const { return error.empty() && status >= 200 && status < 300; }
};

// Replies larger than this are cut off with an error: nothing the game asks for comes near it.
inline constexpr size_t kMaxReplyBytes = 4 * 1024 * 1024;

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Blocks until the response, a transport error or the timeout. Any thread.
  virtual HttpResponse perform(const HttpRequest& request) = 0;
  // Main thread. `done` runs on the main thread with the response.
  virtual void performAsync(HttpRequest request, std::function<void(HttpResponse)> done) = 0;
};

class CurlHttpClient final : public HttpClient {
 public:
  // `queue` and `log` must outlive this object. Requests still running when it is destroyed finish
  // (each within its timeout) first; their responses are still posted.
  CurlHttpClient(MainThreadQueue& queue, Log& log);
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  HttpResponse perform(const HttpRequest& request) override;
  void performAsync(HttpRequest request, std::function<void(HttpResponse)> done) override;

 private:
  MainThreadQueue& queue_;
  Log& log_;
  Worker worker_;  // last: joined first
};

}  // namespace quorvalle
