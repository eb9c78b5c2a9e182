/*
 * Runs coroutines in step with the frames. start() resumes a task up to its first wait, then
 * advance() and endOfFrame() each resume the waiters of their own kind. Runner and handles share
 * one state per coroutine, and its done flag tells both that the coroutine frame is gone.
 */
#include "engine/coroutine.h"

#include <algorithm>

namespace quorvalle::engine {

void CoroutineHandle::stop() {
  if (state_ && !state_->done) {
    state_->done = true;
    if (state_->handle) state_->handle.destroy();
    state_->handle = nullptr;
  }
}

bool CoroutineHandle::running() const { return state_ && !state_->done; }

CoroutineHandle CoroutineRunner::start(Task task) {
  auto s = std::make_shared<CoroutineHandle::State>();
  s->handle = task.release();
  s->startFrame = frame_;
  states_.push_back(s);
  resume(s);
  return CoroutineHandle(s);
}

void CoroutineRunner::resume(const std::shared_ptr<CoroutineHandle::State>& s) {
  if (s->done) return;
  s->handle.promise().wait = Task::promise_type::Wait::kNone;
  s->handle.resume();
  if (s->handle.done()) {
    s->handle.destroy();
    s->handle = nullptr;
    s->done = true;
  }
}

void CoroutineRunner::advance(double dt) {
  // Works on a copy, because a resumed coroutine may start another and so grow states_ during the
  // loop.
  auto current = states_;
  for (auto& s : current) {
    if (s->done) continue;
    if (s->startFrame == frame_) continue;
    auto& p = s->handle.promise();
    if (p.wait != Task::promise_type::Wait::kSeconds) continue;
    p.secondsLeft -= dt;
    // The tolerance absorbs rounding: 0.8 less eight times 0.1 may leave a tiny rest, which would
    // cost a whole extra frame.
    if (p.secondsLeft <= 1e-9) resume(s);
  }
  std::erase_if(states_, [](const auto& s) { return s->done; });
}

void CoroutineRunner::endOfFrame() {
  auto current = states_;
  for (auto& s : current)
    if (!s->done && s->handle.promise().wait == Task::promise_type::Wait::kEndOfFrame) resume(s);
  std::erase_if(states_, [](const auto& s) { return s->done; });
  ++frame_;
}

void CoroutineRunner::stopAll() {
  for (auto& s : states_) {
    if (!s->done && s->handle) s->handle.destroy();
    s->handle = nullptr;
    s->done = true;
  }
  states_.clear();
}

size_t CoroutineRunner::running() const {
  return size_t(std::count_if(states_.begin(), states_.end(), [](const auto& s) { return !s->done; }));
}

}  // namespace quorvalle::engine
