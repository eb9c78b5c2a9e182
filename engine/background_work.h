// BackgroundWork: the game's own threads whose results the device's frames depend on (the
// rounds' device searches). A scene registers how to wait for its thread; whoever drives the
// device on a virtual clock (the scenario runner) joins them all before each frame, so virtual
// time never outruns a search and a scenario plays the same on a slow machine and a fast one,
// without sleeping. The desktop front-end never waits: there the searches race real time.
// Main thread only; a registration is a move-only handle that removes itself when destroyed.
#pragma once

#include <functional>
#include <map>

namespace quorvalle::engine {

class BackgroundWork {
 public:
  class Handle {
   public:
    Handle() = default;
    Handle(BackgroundWork* work, int id) : work_(work), id_(id) {}
    Handle(Handle&& o) noexcept : work_(o.work_), id_(o.id_) { o.work_ = nullptr; }
    Handle& operator=(Handle&& o) noexcept {
      if (this != &o) {
        reset();
        work_ = o.work_;
        id_ = o.id_;
        o.work_ = nullptr;
      }
      return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    void reset() {
      if (work_) work_->joins_.erase(id_);
      work_ = nullptr;
    }

   private:
    BackgroundWork* work_ = nullptr;
    int id_ = 0;
  };

  // `join` waits until the thread ends by itself and is harmless when none runs. Keep the handle
  // no longer than what `join` touches.
  [[nodiscard]] Handle add(std::function<void()> join) {
    joins_.emplace(++next_, std::move(join));
    return Handle(this, next_);
  }

  // Waits for every registered thread to end by itself.
  void joinAll() {
    for (auto& [id, join] : joins_) join();
  }
  bool empty() const { return joins_.empty(); }

 private:
  std::map<int, std::function<void()>> joins_;
  int next_ = 0;
};

}  // namespace quorvalle::engine
