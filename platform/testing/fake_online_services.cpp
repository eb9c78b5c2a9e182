/*
 * Answers both kinds of check from one status through the queue, or keeps them in one held list
 * until released.
 */
#include "platform/testing/fake_online_services.h"

namespace quorvalle {

void FakeOnlineServices::setStatus(ReadinessStatus status) {
  status_ = status;
  reachable_ = status == ReadinessStatus::kAvailable;
}

void FakeOnlineServices::checkReachability(std::function<void(bool reachable)> done) {
  ++reachabilityChecks_;
  // Wraps the yes/no callback as one that takes a status, so both kinds of check fit in held_.
  auto answer = [done = std::move(done)](ReadinessStatus s) { done(s == ReadinessStatus::kAvailable); };
  if (hold_) {
    held_.push_back(std::move(answer));
    return;
  }
  // The status is copied now; a setStatus() before the drain does not change this answer.
  queue_.post([answer, s = status_] { answer(s); });
}

void FakeOnlineServices::checkReadiness(std::function<void(ReadinessStatus)> done) {
  ++readinessChecks_;
  if (hold_) {
    held_.push_back(std::move(done));
    return;
  }
  queue_.post([done = std::move(done), s = status_] { done(s); });
}

void FakeOnlineServices::releaseAnswers() {
  for (auto& answer : held_) queue_.post([answer = std::move(answer), s = status_] { answer(s); });
  held_.clear();
}

}  // namespace quorvalle
