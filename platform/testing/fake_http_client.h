// FakeHttpClient: answers requests from rules a test sets, records them, and can hold answers like
// a server that never replies. Test code only; perform() may be called from any thread.
#pragma once

#include "platform/http_client.h"

namespace quorvalle {

// Records every request and answers from a script: the first rule whose URL prefix matches gives
// the response (without a match: a transport error "no route"). While answers are held, an
// asynchronous request is answered only when the test releases it, like a server that never
// replies; the blocking form always answers at once.
class FakeHttpClient final : public HttpClient {
 public:
  explicit FakeHttpClient(MainThreadQueue& queue) : queue_(queue) {}

  void answer(std::string urlPrefix, HttpResponse response);
  void failTransport(std::string urlPrefix, std::string error = "connection refused");
  void holdAnswers(bool hold);
  // Posts every held asynchronous response.
  void releaseAnswers();

  HttpResponse perform(const HttpRequest& request) override;
  void performAsync(HttpRequest request, std::function<void(HttpResponse)> done) override;

  std::vector<HttpRequest> requests() const;

 private:
  HttpResponse respond(const HttpRequest& request);

  MainThreadQueue& queue_;
  mutable std::mutex mutex_;  // perform() may be called from any thread
  std::vector<std::pair<std::string, HttpResponse>> rules_;
  std::vector<HttpRequest> requests_;
  bool hold_ = false;
  std::vector<std::pair<HttpRequest, std::function<void(HttpResponse)>>> held_;
};

}  // namespace quorvalle
