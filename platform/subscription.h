// Subscription: the handle of one registration (a received-link handler, an event listener).
// Move-only; destroying it, or calling cancel(), removes the registration at once. The service
// that hands one out makes cancelling safe after the service itself is gone. Same thread as the
// registration it cancels (the main thread for every service of the game).
#pragma once

#include <functional>
#include <utility>

namespace quorvalle {

class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }

  // Removes the registration; does nothing when already cancelled or empty.
  void cancel() {
    if (auto c = std::exchange(cancel_, nullptr)) c();
  }
  bool active() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

}  // namespace quorvalle
