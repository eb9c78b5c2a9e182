/*
 * Turns key names and typed characters into button clicks, or offers them to scripts. text splits
 * its input into characters; each goes to a script, to a button listing it as a key, or to spell,
 * which gathers a button's label in spelled_. A pending label is settled when it is complete and
 * unambiguous, when a character cannot continue it, when another key arrives, or when tick sees a
 * long enough pause. A click can change the screen, so the buttons on offer are collected again
 * after one instead of being kept.
 */
#include "engine/keyboard.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/device.h"
#include "engine/hit_test.h"
#include "engine/rich_text.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"

namespace quorvalle::engine {

namespace {

// Only A to Z change; the bytes of other UTF-8 characters pass through, so those match only in the
// same case.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// The buttons a key may press, in drawing order (of a list's rows, the ones in view).
std::vector<SceneObject*> pressableButtons(Device& device) {
  std::vector<SceneObject*> out;
  // Only the top dialog's subtree is visited while one is shown, so tappable is enough.
  auto take = [&](SceneObject& o) {
    if (auto* b = o.get<Button>(); b && !b->keys.empty() && b->tappable()) out.push_back(&o);
  };
  if (SceneObject* dialog = topDialog(device.scenes())) {
    visitShown(*dialog, take);
  } else {
    for (auto& s : device.scenes().scenes())
      for (auto& r : s->roots()) visitShown(*r, take);
  }
  return out;
}

bool lists(const Button& b, std::string_view key) {
  return std::find(b.keys.begin(), b.keys.end(), key) != b.keys.end();
}

bool startsWith(std::string_view s, std::string_view prefix) {
  // substr stops at the end of s, so a text shorter than the prefix simply does not match. An
  // empty prefix matches everything.
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

// Empty when the button has no Text or only blanks; " Play" gives "play".
std::string keyLabel(const SceneObject& button) {
  const Text* t = button.get<Text>();
  if (!t) return {};
  std::string s = plainText(t->string);
  const auto first = s.find_first_not_of(" \t\n");
  if (first == std::string::npos) return {};
  s = s.substr(first, s.find_last_not_of(" \t\n") - first + 1);
  return lower(s);
}

// The scene loaded last is asked first, and the first script to return true ends the search. While
// a dialog is shown no script is asked.
template <class Ask> bool Keyboard::askScripts(Ask ask) const {
  if (topDialog(device_.scenes())) return false;
  const auto& scenes = device_.scenes().scenes();
  for (auto s = scenes.rbegin(); s != scenes.rend(); ++s)
    for (Script* script : (*s)->scripts())
      if (ask(*script)) return true;
  return false;
}

// When several buttons list the same key, the first in drawing order wins.
SceneObject* Keyboard::buttonWithKey(std::string_view key) const {
  for (SceneObject* o : pressableButtons(device_))
    if (lists(*o->get<Button>(), key)) return o;
  return nullptr;
}

// A button that lists only key names such as "Return" does not count.
bool Keyboard::wantsCharacters() const {
  for (SceneObject* o : pressableButtons(device_))
    for (auto& k : o->get<Button>()->keys)
      if (k == "label" || k.size() == 1) return true;
  return false;
}

bool Keyboard::key(std::string_view name) {
  if (name == "Backspace" && !spelled_.empty()) {
    spelled_.pop_back();  // takes back a character that has pressed nothing yet
    return false;
  }
  // The pending label is settled before the lookup, so the key goes to whatever button is on offer
  // after that click.
  bool pressed = flush();
  if (SceneObject* o = buttonWithKey(name)) {
    o->get<Button>()->click();
    // Buttons come before scripts here; for characters with nothing pending, scripts come first.
    pressed = true;
  } else if (askScripts([name](Script& s) { return s.keyPressed(name); })) {
    pressed = true;
  }
  return pressed;
}

bool Keyboard::text(std::string_view typed) {
  bool pressed = false;
  size_t i = 0;
  while (i < typed.size()) {
    const unsigned char c = typed[i];
    // The lead byte gives the length of a UTF-8 character, 0xE2 meaning 3 bytes; the next line
    // cuts it to what is left if the text ends early.
    size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    len = std::min(len, typed.size() - i);
    const std::string one(typed.substr(i, len));
    i += len;
    if (c < 0x20 || c == ' ') continue;
    // character must stand first: after a press the other order would skip the remaining
    // characters.
    pressed = character(one) || pressed;
  }
  return pressed;
}

void Keyboard::tick() {
  // The tolerance lets a pause of exactly kSpellPause count despite rounding in the summed frame
  // times.
  if (!spelled_.empty() && device_.frameTime() - spelledAt_ >= kSpellPause - 1e-9) flush();
}

bool Keyboard::character(const std::string& c) {
  // Scripts are asked only while nothing is pending, so they cannot take a character out of the
  // middle of a label.
  if (spelled_.empty() && askScripts([&c](Script& s) { return s.characterTyped(c); })) return true;
  if (buttonWithKey(c)) {
    const bool flushed = flush();
    // What the pending label pressed may have changed the buttons on offer.
    if (SceneObject* still = buttonWithKey(c)) {
      still->get<Button>()->click();
      return true;
    }
    return flushed;
  }
  return spell(c);
}

bool Keyboard::flush() {
  if (spelled_.empty()) return false;
  // Emptied before the click, so a handler that leads back here finds nothing pending. Text that
  // is not a whole label is dropped: "pl" does not press "play".
  const std::string want = std::exchange(spelled_, {});
  for (SceneObject* o : pressableButtons(device_)) {
    if (lists(*o->get<Button>(), "label") && keyLabel(*o) == want) {
      o->get<Button>()->click();
      return true;
    }
  }
  return false;
}

// With labels "1" and "10", typing "1" waits because "10" is still possible; a following "0"
// presses "10" at once.
bool Keyboard::spell(const std::string& c) {
  const std::string next = spelled_ + lower(c);
  std::vector<std::pair<std::string, SceneObject*>> labels;
  for (SceneObject* o : pressableButtons(device_))
    if (lists(*o->get<Button>(), "label")) labels.emplace_back(keyLabel(*o), o);
  auto continues = [&](const std::string& s) {
    return std::any_of(labels.begin(), labels.end(),
                       [&](auto& l) { return startsWith(l.first, s); });
  };
  if (!continues(next)) {
    // The new character cannot continue what was typed: what was typed stands on its own, and
    // the character starts afresh.
    const bool pressed = flush();
    // With labels "1", "10" and "2", "1" then "2" presses "1" and spells "2" afresh. The last test
    // is false when nothing was pending, which ends the recursion.
    if (spelled_.empty() && !next.empty() && next != lower(c)) return spell(c) || pressed;
    return pressed;
  }
  spelled_ = next;
  spelledAt_ = device_.frameTime();
  SceneObject* whole = nullptr;
  bool longer = false;
  for (auto& [label, o] : labels) {
    if (label == next && !whole) whole = o;
    if (label.size() > next.size() && startsWith(label, next)) longer = true;
  }
  if (whole && !longer) {
    spelled_.clear();
    whole->get<Button>()->click();
    return true;
  }
  return false;
}

}  // namespace quorvalle::engine
