// Coroutines of a scene: a script method returning Task can suspend with
//   co_await WaitSeconds{0.8};   // resumes in the first frame after 0.8 s of frame time
//   co_await WaitEndOfFrame{};   // resumes after this frame has been drawn
// A started coroutine runs at once up to its first co_await. It lives in its scene's
// CoroutineRunner and is destroyed, wherever it waits, when the scene goes away or its handle is
// stopped. Main thread only.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace quorvalle::engine {

struct WaitSeconds {
  double seconds;
};
struct WaitEndOfFrame {};

class Task {
 public:
  struct promise_type {
    enum class Wait { kNone, kSeconds, kEndOfFrame };
    Wait wait = Wait::kNone;
    double secondsLeft = 0;

    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }

    std::suspend_always await_transform(WaitSeconds w) {
      wait = Wait::kSeconds;
      secondsLeft = w.seconds;
      return {};
    }
    std::suspend_always await_transform(WaitEndOfFrame) {
      wait = Wait::kEndOfFrame;
      return {};
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task(Task&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Task& operator=(Task&&) = delete;
  Task(const Task&) = delete;
  ~Task() {
    if (handle_) handle_.destroy();
  }

  Handle release() {
    auto h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  explicit Task(Handle h) : handle_(h) {}
  Handle handle_;
};

class CoroutineRunner;

// Move-only; stop() ends the coroutine where it waits. Dropping the handle does not stop it.
class CoroutineHandle {
 public:
  CoroutineHandle() = default;
  void stop();
  bool running() const;

 private:
  friend class CoroutineRunner;
  struct State {
    Task::Handle handle;
    bool done = false;
    uint64_t startFrame = 0;  // a wait begun during a frame's updates counts from the next frame
  };
  explicit CoroutineHandle(std::shared_ptr<State> s) : state_(std::move(s)) {}
  std::shared_ptr<State> state_;
};

class CoroutineRunner {
 public:
  CoroutineRunner() = default;
  CoroutineRunner(const CoroutineRunner&) = delete;
  CoroutineRunner& operator=(const CoroutineRunner&) = delete;
  ~CoroutineRunner() { stopAll(); }

  CoroutineHandle start(Task task);
  // After the frame's updates: counts down and resumes the WaitSeconds waiters that are due.
  void advance(double dt);
  // After the frame has been drawn: resumes the WaitEndOfFrame waiters.
  void endOfFrame();
  void stopAll();
  size_t running() const;

 private:
  void resume(const std::shared_ptr<CoroutineHandle::State>& s);
  std::vector<std::shared_ptr<CoroutineHandle::State>> states_;
  uint64_t frame_ = 1;
};

}  // namespace quorvalle::engine
