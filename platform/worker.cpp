/*
 * Runs queued jobs on one thread: submit() pushes under the mutex, and run() pops under it but
 * calls the job unlocked, so a job may itself submit more.
 */
#include "platform/worker.h"

namespace quorvalle {

Worker::Worker() : thread_([this] { run(); }) {}

Worker::~Worker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void Worker::submit(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void Worker::waitUntilIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void Worker::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      busy_ = false;
      if (jobs_.empty()) idle_.notify_all();
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and everything submitted has run
      job = std::move(jobs_.front());
      jobs_.pop_front();
      // Set under the same lock as the pop, so waitUntilIdle() never finds the queue empty while
      // the popped job has yet to run.
      busy_ = true;
    }
    job();
    job = nullptr;  // what the job holds goes before it counts as run
  }
}

}  // namespace quorvalle
