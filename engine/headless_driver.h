// HeadlessDriver: plays a device without a window — for tests and the scenario runner. Steps
// frames of a fixed frame time, advancing the device's ManualClock with them, presses buttons by
// object name the way a tap would, types into fields and reads what is on screen.
// An object name may be "scene/object" to pick a scene; otherwise the most recently loaded scene
// that has the object wins. Main thread only; the driver does not own the device.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device.h"
#include "engine/keyboard.h"

namespace quorvalle::engine {

class HeadlessDriver {
 public:
  // `clock` may be null when the device's clock is not a ManualClock (time then is not advanced).
  HeadlessDriver(Device& device, ManualClock* clock, double frameTime = 1.0 / 60.0);

  Device& device() { return device_; }
  double frameTime() const { return dt_; }
  void setFrameTime(double dt) { dt_ = dt; }

  void frames(int n);
  void advance(double seconds);  // whole frames until at least `seconds` have passed
  // Steps frames until `done` holds (checked before each frame); false when `limitSeconds` passed.
  bool advanceUntil(const std::function<bool()>& done, double limitSeconds);

  // A tap on the named button: empty on success, else why a tap would not reach it.
  std::string press(std::string_view name);
  // Focuses the named field and types, as a tap on it and the keyboard would (refused, like a tap,
  // for a field hidden or behind the dialog on top); empty on success, else why not.
  std::string type(std::string_view name, std::string_view text);
  std::string submit(std::string_view name);
  // A key as the desktop keyboard sends it: a key name ("Return", "Escape", "Backspace") or typed
  // characters. Goes to the focused field when it takes typing (Backspace, Return, characters; a
  // field behind a dialog does not), else to the buttons' keys (see engine/keyboard.h). True when
  // it pressed a button.
  bool key(std::string_view name);
  Keyboard& keyboard() { return keyboard_; }

  SceneObject* find(std::string_view name) const;
  std::optional<std::string> text(std::string_view name) const;  // a text's string or a field's text
  bool visible(std::string_view name) const;
  // Empty when a tap on the named button would press it, else why not.
  std::string whyNotPressable(std::string_view name) const;
  std::optional<Colour> colour(std::string_view name) const;
  std::optional<std::string> picture(std::string_view name) const;
  std::optional<std::string> tag(std::string_view name) const;
  std::vector<std::string> loadedScenes() const { return device_.scenes().loadedNames(); }

 private:
  // Empty when `o` lies inside the top dialog (or none is shown), else why a tap cannot reach it.
  std::string behindDialog(std::string_view name, const SceneObject& o) const;

  Device& device_;
  ManualClock* clock_;
  double dt_;
  Keyboard keyboard_;
};

}  // namespace quorvalle::engine
