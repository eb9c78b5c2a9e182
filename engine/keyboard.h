// Keyboard: presses with a key what a tap would press, through the buttons' `keys` attribute.
// Shared by the desktop window and the headless driver. One Keyboard per device; it does not own
// the device. Main thread only.
//
// Only pressable buttons count: active in the hierarchy, enabled, interactable and, while a
// dialog is shown, inside the top dialog. Among them, in drawing order:
//   - a named key ("Return", "Escape", "Backspace", ...) or a character listed in a button's
//     `keys` ("+", "(") presses the first button listing it;
//   - other typed characters spell labels: buttons with keys=label are pressed by typing their
//     label (case does not matter). Characters gather until they spell exactly one of the labels
//     on offer and begin no other, so "2" "5" presses a "25" tile; when what was typed is a
//     whole label and also begins a longer one ("7" and "75"), the shorter is pressed after
//     kSpellPause seconds without another character, or as soon as the next character cannot
//     continue it. Of several buttons with the same label the first is pressed.
// While no dialog is shown the scenes' scripts are asked first about a typed character (when no
// label is half spelled) and last about a named key no button lists (Script::characterTyped,
// Script::keyPressed), the top scene's first.
#pragma once

#include <string>
#include <string_view>

namespace quorvalle::engine {

class Device;
class SceneObject;

class Keyboard {
 public:
  static constexpr double kSpellPause = 1.0;  // seconds of frame time

  explicit Keyboard(Device& device) : device_(device) {}

  // A key by name ("Return", "Escape", "Backspace", "Tab", ...). True when it pressed a button.
  bool key(std::string_view name);
  // Typed text (one or more characters). True when some character pressed a button.
  bool text(std::string_view typed);
  // Once a frame: presses a whole label whose pause has run out.
  void tick();
  // Whether some pressable button now waits for a typed character (keys=label or a character
  // key): the window then asks the system for typed text.
  bool wantsCharacters() const;
  const std::string& spelled() const { return spelled_; }

 private:
  bool character(const std::string& c);
  bool flush();  // presses the pending whole label, if any
  bool spell(const std::string& c);
  SceneObject* buttonWithKey(std::string_view key) const;
  template <class Ask> bool askScripts(Ask ask) const;

  Device& device_;
  std::string spelled_;  // lower case
  double spelledAt_ = 0;
};

// A button's label as the keyboard spells it: mark-up removed, spaces trimmed, lower case.
std::string keyLabel(const SceneObject& button);

}  // namespace quorvalle::engine
