/*
 * Matches requests to scripted rules and posts asynchronous responses to the queue. One mutex
 * guards the rules, the records and the held requests; respond() takes no lock and relies on its
 * caller holding it.
 */
#include "platform/testing/fake_http_client.h"

namespace quorvalle {

void FakeHttpClient::answer(std::string urlPrefix, HttpResponse response) {
  std::lock_guard lock(mutex_);
  rules_.emplace_back(std::move(urlPrefix), std::move(response));
}

void FakeHttpClient::failTransport(std::string urlPrefix, std::string error) {
  // No lock here: answer() takes the mutex, which is not recursive.
  answer(std::move(urlPrefix), HttpResponse{0, "", std::move(error)});
}

void FakeHttpClient::holdAnswers(bool hold) {
  std::lock_guard lock(mutex_);
  hold_ = hold;
}

HttpResponse FakeHttpClient::respond(const HttpRequest& request) {
  // Rules are tried in the order they were added, so a short prefix set first hides a longer one
  // set later.
  for (const auto& [prefix, response] : rules_)
    if (request.url.compare(0, prefix.size(), prefix) == 0) return response;
  return HttpResponse{0, "", "no route"};
}

HttpResponse FakeHttpClient::perform(const HttpRequest& request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(request);
  return respond(request);
}

void FakeHttpClient::performAsync(HttpRequest request, std::function<void(HttpResponse)> done) {
  std::lock_guard lock(mutex_);
  requests_.push_back(request);
  if (hold_) {
    held_.emplace_back(std::move(request), std::move(done));
    return;
  }
  queue_.post([done = std::move(done), response = respond(request)] { done(response); });
}

void FakeHttpClient::releaseAnswers() {
  std::lock_guard lock(mutex_);
  // The response is looked up now, so rules added while the request was held count.
  for (auto& [request, done] : held_)
    queue_.post([done = std::move(done), response = respond(request)] { done(response); });
  held_.clear();
}

std::vector<HttpRequest> FakeHttpClient::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace quorvalle
