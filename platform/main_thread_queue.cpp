/*
 * Passes closures between threads through a mutex-guarded vector; post() signals the condition
 * that waitForPending() sleeps on.
 */
#include "platform/main_thread_queue.h"

namespace quorvalle {

void MainThreadQueue::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(work));
  }
  posted_.notify_all();
}

size_t MainThreadQueue::drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Swapping empties the queue under the lock, then the work runs unlocked, so an item may call
    // post() without deadlock.
    batch.swap(items_);
  }
  for (auto& work : batch) work();
  return batch.size();
}

size_t MainThreadQueue::pending() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

bool MainThreadQueue::waitForPending(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return posted_.wait_for(lock, timeout, [this] { return !items_.empty(); });
}

}  // namespace quorvalle
