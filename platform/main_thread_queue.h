// MainThreadQueue: the one way background work reaches a device's main thread.
// Any thread may post(); only the device's main thread calls drain(), once at the start of every
// frame. Posted work runs in posting order. Owned by the Device; services hold a reference to it
// and must not outlive it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace quorvalle {

class MainThreadQueue {
 public:
  MainThreadQueue() = default;
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // Thread-safe. The work runs on the main thread at the next drain().
  void post(std::function<void()> work);

  // Main thread only. Runs everything posted before this call; work posted while draining waits
  // for the next drain, so a continuation that posts again cannot starve the frame.
  // Returns how many items ran.
  size_t drain();

  // Thread-safe. How many items wait for the next drain.
  size_t pending() const;

  // Thread-safe. Blocks until some work waits for the next drain, or `timeout` has passed; true
  // when work waits. For a headless driver or test that has nothing to do until a worker answers.
  bool waitForPending(std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable posted_;
  std::vector<std::function<void()>> items_;
};

}  // namespace quorvalle
