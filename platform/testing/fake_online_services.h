// FakeOnlineServices: reachability and readiness as a test sets them, answered at the next drain
// or held until released. Test code only; main thread, as the interfaces.
#pragma once

#include "platform/online_services.h"

namespace quorvalle {

// Answers every check with the status a test sets, at the next drain, or holds the answers until
// the test releases them (a check that never returns). Records how many checks started.
class FakeOnlineServices final : public Reachability, public ReadinessCheck {
 public:
  explicit FakeOnlineServices(MainThreadQueue& queue) : queue_(queue) {}

  bool isReachable() const override { return reachable_; }
  void checkReachability(std::function<void(bool reachable)> done) override;
  void checkReadiness(std::function<void(ReadinessStatus)> done) override;

  // Takes effect for isReachable() at once, and for checks answered from now on.
  void setStatus(ReadinessStatus status);
  void holdAnswers(bool hold) { hold_ = hold; }
  // Posts every held answer (with the status at release time).
  void releaseAnswers();

  int reachabilityChecks() const { return reachabilityChecks_; }
  int readinessChecks() const { return readinessChecks_; }

 private:
  MainThreadQueue& queue_;
  ReadinessStatus status_ = ReadinessStatus::kAvailable;
  bool reachable_ = true;
  bool hold_ = false;
  std::vector<std::function<void(ReadinessStatus)>> held_;
  int reachabilityChecks_ = 0;
  int readinessChecks_ = 0;
};

}  // namespace quorvalle
