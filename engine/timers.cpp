#include "engine/timers.h"

#include <algorithm>
#include <cassert>

namespace quorvalle::engine {

TimerHandle::TimerHandle(TimerHandle&& other) noexcept : slot_(std::move(other.slot_)) {}

TimerHandle& TimerHandle::operator=(TimerHandle&& other) noexcept {
  if (this != &other) {
    cancel();
    slot_ = std::move(other.slot_);
  }
  return *this;
}

void TimerHandle::cancel() {
  if (slot_) {
    slot_->cancelled = true;
    slot_->step = nullptr;
    slot_.reset();
  }
}

bool TimerHandle::active() const { return slot_ && !slot_->cancelled; }

TimerHandle TimerSet::repeat(double delay, double period, std::function<void()> step) {
  assert(period > 0 && "a repeating timer needs a positive period");
  auto slot = std::make_shared<TimerHandle::Slot>();
  slot->nextAt = std::max(0.0, delay);
  slot->period = period;
  slot->step = std::move(step);
  slots_.push_back(slot);
  return TimerHandle(std::move(slot));
}

// Each timer keeps its own elapsed time, measured from its start; steps are due at
// delay, delay + period, ... so rounding of frame times never drifts the schedule.
void TimerSet::advance(double dt) {
  auto current = slots_;  // timers started by a step wait for the next frame
  for (auto& slot : current) {
    if (slot->cancelled) continue;
    slot->nextAt -= dt;
    while (!slot->cancelled && slot->nextAt <= 1e-9) {
      slot->nextAt += slot->period;
      auto step = slot->step;  // the step may cancel its own timer
      step();
    }
  }
  std::erase_if(slots_, [](const auto& s) { return s->cancelled; });
}

void TimerSet::cancelAll() {
  for (auto& s : slots_) {
    s->cancelled = true;
    s->step = nullptr;
  }
  slots_.clear();
}

size_t TimerSet::running() const {
  return size_t(std::count_if(slots_.begin(), slots_.end(), [](const auto& s) { return !s->cancelled; }));
}

}  // namespace quorvalle::engine
