// Reachability and the online-services readiness check: whether the game's online services (the
// tree database, and through it the boards, lobby and invitations) can be used now. Both checks
// are asynchronous: the main thread starts one, and its answer runs on the main thread from the
// MainThreadQueue. ServiceProbe is the game's.
//
//   offline (configured or forced) --------------------------> not reachable / kOffline
//   no probe (embedded database)  --------------------------> reachable / kAvailable
//   probe (Redis: the server answers?) -- on the worker ----> its answer / kAvailable, kUnreachable
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/log.h"
#include "platform/main_thread_queue.h"
#include "platform/worker.h"

namespace quorvalle {

enum class ReadinessStatus { kAvailable, kOffline, kUnreachable };
std::string_view readinessStatusName(ReadinessStatus status);

class Reachability {
 public:
  virtual ~Reachability() = default;
  // Main thread. The answer of the last check that finished; before any, what the services are
  // expected to be (reachable with the embedded database). Cheap: the scenes ask it before every
  // online action.
  virtual bool isReachable() const = 0;
  // Main thread. Starts a check; `done` runs later on the main thread with the answer, after
  // isReachable() has taken it.
  virtual void checkReachability(std::function<void(bool reachable)> done) = 0;
};

class ReadinessCheck {
 public:
  virtual ~ReadinessCheck() = default;
  // Main thread. Starts the check; `done` runs later on the main thread with the status.
  virtual void checkReadiness(std::function<void(ReadinessStatus)> done) = 0;
};

class ServiceProbe final : public Reachability, public ReadinessCheck {
 public:
  // `probe` asks the database server whether it answers (it may block for its own timeout; it runs
  // on this object's worker thread). Empty for the embedded database, which is always there.
  // `offline` is the configuration's online.offline. `queue` must outlive this object.
  ServiceProbe(MainThreadQueue& queue, Log& log, std::function<bool()> probe, bool offline);
  ~ServiceProbe() override;

  bool isReachable() const override;
  void checkReachability(std::function<void(bool reachable)> done) override;
  void checkReadiness(std::function<void(ReadinessStatus)> done) override;

  // Main thread. Forces every later check to answer offline (true), or lifts that (false).
  void setForcedOffline(bool offline);

  // Blocks until every check started so far has posted its answer. For whoever drives the device
  // on a virtual clock, so a check's answer arrives at the same frame on every machine.
  void waitForChecks() { worker_.waitUntilIdle(); }

 private:
  void check(std::function<void(ReadinessStatus)> done);

  struct Shared;
  MainThreadQueue& queue_;
  Log& log_;
  std::function<bool()> probe_;
  bool configuredOffline_;
  bool forcedOffline_ = false;
  std::shared_ptr<Shared> shared_;  // what posted answers update; outlives this object if need be
  Worker worker_;                   // last: joined first
};

}  // namespace quorvalle
