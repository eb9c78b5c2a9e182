/*
 * Works out whether the online services can be used. Both public checks go through check(), which
 * chooses between offline, no probe and a probe run on the worker. In each case the answer is a
 * closure posted to the queue; when drained, it updates the shared reachable flag and then calls
 * the caller's callback.
 */
#include "platform/online_services.h"

namespace quorvalle {

std::string_view readinessStatusName(ReadinessStatus status) {
  switch (status) {
    case ReadinessStatus::kAvailable: return "available";
    case ReadinessStatus::kOffline: return "offline";
    case ReadinessStatus::kUnreachable: return "unreachable";
  }
  return "?";
}

// Touched only on the main thread: by isReachable() and by answers drained from the queue.
struct ServiceProbe::Shared {
  bool reachable;
};

// Until the first answer, reachable is true only when neither offline nor a probe is set. The last
// initializer tests the member probe_, since the parameter has been moved from by then.
ServiceProbe::ServiceProbe(MainThreadQueue& queue, Log& log, std::function<bool()> probe, bool offline)
    : queue_(queue),
      log_(log),
      probe_(std::move(probe)),
      configuredOffline_(offline),
      shared_(std::make_shared<Shared>(Shared{!offline && !probe_})) {
  if (offline) log_.info("online services: configured offline");
}

ServiceProbe::~ServiceProbe() = default;

bool ServiceProbe::isReachable() const { return shared_->reachable; }

void ServiceProbe::setForcedOffline(bool offline) { forcedOffline_ = offline; }

void ServiceProbe::check(std::function<void(ReadinessStatus)> done) {
  // A queued answer can outlive this object. The flag is then skipped, but done still runs, so
  // whatever it captures must live until the drain.
  std::weak_ptr<Shared> weak = shared_;
  auto deliver = [weak, done = std::move(done)](ReadinessStatus status) {
    if (auto shared = weak.lock()) shared->reachable = status == ReadinessStatus::kAvailable;
    done(status);
  };
  // Offline wins over a probe and is read when the check starts; a probe already submitted still
  // delivers its own answer.
  if (configuredOffline_ || forcedOffline_) {
    queue_.post([deliver] { deliver(ReadinessStatus::kOffline); });
    return;
  }
  if (!probe_) {
    queue_.post([deliver] { deliver(ReadinessStatus::kAvailable); });
    return;
  }
  worker_.submit([this, probe = probe_, deliver] {
    const ReadinessStatus status = probe() ? ReadinessStatus::kAvailable : ReadinessStatus::kUnreachable;
    queue_.post([deliver, status] { deliver(status); });
  });
}

void ServiceProbe::checkReachability(std::function<void(bool reachable)> done) {
  check([done = std::move(done)](ReadinessStatus status) { done(status == ReadinessStatus::kAvailable); });
}

void ServiceProbe::checkReadiness(std::function<void(ReadinessStatus)> done) {
  check([this, weak = std::weak_ptr<Shared>(shared_), done = std::move(done)](ReadinessStatus status) {
    // An expired pointer means this object is gone, so it is tested before log_ is touched.
    if (status != ReadinessStatus::kAvailable && !weak.expired())
      log_.error("online services not ready: " + std::string(readinessStatusName(status)));
    done(status);
  });
}

}  // namespace quorvalle
