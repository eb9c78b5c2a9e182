// Events: what a device's services tell the scenes on screen, by name (a pairing found, a
// partner gone, a list arrived), so that no scene looks at a flag every frame.
//
// A raised event is pending until a script takes it. Once a frame each script is offered the
// pending events it handles (Binder::event) just before its update, in the order the scenes were
// loaded, and within a script in the order it declared its handlers: a handler returns true when
// it took the event, which is then no longer pending, and false to leave it for another scene or
// a later frame (a scene that does not show it leaves it for the next scene that does). So an
// event is handled no earlier than the frame's scripts would have seen what raised it, and no
// later than the next frame.
//
// Raising a pending event again changes nothing; withdrawing takes it back unseen. Main thread
// only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvalle::engine {

class Events {
 public:
  void raise(std::string_view name);
  void withdraw(std::string_view name);
  bool pending(std::string_view name) const;
  bool anyPending() const { return !pending_.empty(); }

 private:
  std::vector<std::string> pending_;  // a handful at most, in the order raised
};

}  // namespace quorvalle::engine
