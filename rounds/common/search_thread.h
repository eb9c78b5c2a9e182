// The thread a round's device search runs on (the letters' words, the numbers' calculations),
// and the results it publishes as it goes. Its methods are called on the main thread only; the
// search publishes whole values from its own thread, so results() is safe to read at any time.
// Not copyable.
#pragma once

#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

namespace quorvalle::rounds {

template <class Result>
class SearchThread {
 public:
  SearchThread() = default;
  ~SearchThread() { stop(); }
  SearchThread(const SearchThread&) = delete;
  SearchThread& operator=(const SearchThread&) = delete;

  // Stops and joins any search still running, clears the results and runs `search` on a new
  // thread, as search(stop token, publish) with publish(const Result&) taking each whole result.
  // The stop request belongs to this object, so a stop() that comes before the thread has even
  // begun still ends it.
  template <class Search>
  void start(Search search) {
    stop();
    publish(Result{});
    thread_ = std::jthread([this, search = std::move(search)](std::stop_token stop) mutable {
      search(stop, [this](const Result& found) { publish(found); });
    });
  }

  // Asks the search to end and waits until it has. Afterwards results() is final until the next
  // start(). Harmless when no search runs.
  void stop() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    thread_.join();
  }

  // Waits until the search ends by itself. Harmless when none runs.
  void join() {
    if (thread_.joinable()) thread_.join();
  }

  // The results as last published.
  Result results() const {
    std::lock_guard lock(mutex_);
    return published_;
  }

 private:
  void publish(const Result& found) {
    std::lock_guard lock(mutex_);
    published_ = found;
  }

  mutable std::mutex mutex_;
  Result published_;     // guarded by mutex_
  std::jthread thread_;  // last, so it is joined before the fields it uses go away
};

}  // namespace quorvalle::rounds
