// Worker: one background thread that runs submitted jobs one after another, in submission order.
// Owned by the service that submits to it; any thread may submit. The destructor runs the jobs
// already submitted (each service bounds its jobs by a timeout), then joins the thread, so a job
// never outlives its owner. Jobs hand results to the main thread through the MainThreadQueue.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quorvalle {

class Worker {
 public:
  Worker();
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Thread-safe. The job runs on the worker thread after every job submitted before it.
  void submit(std::function<void()> job);

  // Thread-safe. Blocks until every job submitted so far has run (not from a job: it would wait
  // for itself).
  void waitUntilIdle();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;  // a job runs
  bool stopping_ = false;
  std::thread thread_;  // last: starts after the fields above exist, joins before they go
};

}  // namespace quorvalle
