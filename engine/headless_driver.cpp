/*
 * Steps a Device frame by frame and plays input into it by object name. Actions and queries
 * resolve their object through find, so one name means the same object to all of them while the
 * loaded scenes stay the same. press, type and submit check the object's state and the top dialog,
 * then act at once without stepping a frame. key first offers input to the field that takes typing
 * and otherwise hands it to the Keyboard, whose pending label runs on the frames stepped here.
 */
#include "engine/headless_driver.h"

#include <algorithm>
#include <iterator>
#include <cmath>

#include "engine/hit_test.h"
#include "engine/rich_text.h"

namespace quorvalle::engine {

HeadlessDriver::HeadlessDriver(Device& device, ManualClock* clock, double frameTime)
    : device_(device), clock_(clock), dt_(frameTime), keyboard_(device) {}

// The clock moves first, so the frame already sees its new time. The keyboard ticks between
// beginFrame and endFrame, so a label pressed by a pause in typing is clicked inside a frame.
void HeadlessDriver::frames(int n) {
  for (int i = 0; i < n; ++i) {
    // The clock takes whole milliseconds while the device gets dt_ unrounded: at 1/60 s a frame
    // moves the clock by 17 ms.
    if (clock_) clock_->advance(std::chrono::milliseconds(std::llround(dt_ * 1000)));
    device_.beginFrame(dt_);
    keyboard_.tick();
    device_.endFrame();
  }
}

bool HeadlessDriver::key(std::string_view name) {
  static constexpr std::string_view kNamed[] = {"Return", "Escape", "Backspace", "Tab", "Delete"};
  const bool named = std::find(std::begin(kNamed), std::end(kNamed), name) != std::end(kNamed);
  if (InputField* f = typingField(device_)) {
    if (name == "Escape") {
      f->blur();  // the field lets go, and Escape presses what it would without it
      return keyboard_.key(name);
    }
    // Tab and Delete do nothing in a field; without the named test their names would be typed into
    // it as text.
    if (name == "Backspace") f->backspace();
    else if (name == "Return") f->submit();
    else if (!named) f->typeText(name);
    return false;
  }
  return named ? keyboard_.key(name) : keyboard_.text(name);
}

void HeadlessDriver::advance(double seconds) {
  // The small subtraction keeps rounding from adding a frame: a quotient of 3.0000000000000004
  // steps 3 frames, not 4. Zero seconds steps none.
  frames(int(std::ceil(seconds / dt_ - 1e-9)));
}

bool HeadlessDriver::advanceUntil(const std::function<bool()>& done, double limitSeconds) {
  // With a limit of 1 s and frames of 0.25 s this steps at most 4 frames and checks 5 times, so
  // the result of the last frame is still seen. A limit of zero checks once.
  const int limit = int(std::ceil(limitSeconds / dt_));
  for (int i = 0; i <= limit; ++i) {
    if (done()) return true;
    if (i < limit) frames(1);
  }
  return false;
}

SceneObject* HeadlessDriver::find(std::string_view name) const {
  const auto slash = name.find('/');
  const auto& scenes = device_.scenes().scenes();
  // The first slash splits the name, and an unknown scene gives null without trying the other
  // scenes.
  if (slash != std::string_view::npos) {
    Scene* s = device_.scenes().find(name.substr(0, slash));
    return s ? s->find(name.substr(slash + 1)) : nullptr;
  }
  for (auto it = scenes.rbegin(); it != scenes.rend(); ++it)
    if (auto* o = (*it)->find(name)) return o;
  return nullptr;
}

// The first check that fails names the reason, so a hidden button behind a dialog is reported as
// hidden.
std::string HeadlessDriver::whyNotPressable(std::string_view name) const {
  SceneObject* o = find(name);
  if (!o) return "there is no object named '" + std::string(name) + "'";
  Button* b = o->get<Button>();
  if (!b) return std::string("'").append(name) + "' is not a button";
  if (!o->activeInHierarchy()) return "button '" + std::string(name) + "' is hidden";
  if (!b->enabled) return "button '" + std::string(name) + "' is disabled";
  if (!b->interactable) return "button '" + std::string(name) + "' is not interactable";
  return behindDialog(name, *o);
}

std::string HeadlessDriver::behindDialog(std::string_view name, const SceneObject& o) const {
  if (reachable(device_.scenes(), o)) return {};
  // topDialog is not null here, because reachable is true whenever no dialog is shown.
  return (o.get<Button>() ? "button '" : "input field '") + std::string(name) +
         "' lies outside the dialog " + topDialog(device_.scenes())->name() + " shown on top";
}

std::string HeadlessDriver::press(std::string_view name) {
  if (auto why = whyNotPressable(name); !why.empty()) return why;
  // An empty reason has proved that the object and its Button exist, so neither is checked again.
  find(name)->get<Button>()->click();
  return {};
}

std::string HeadlessDriver::type(std::string_view name, std::string_view typed) {
  SceneObject* o = find(name);
  if (!o) return "there is no object named '" + std::string(name) + "'";
  InputField* in = o->get<InputField>();
  if (!in) return std::string("'").append(name) + "' is not an input field";
  if (!o->activeInHierarchy()) return "input field '" + std::string(name) + "' is hidden";
  if (auto why = behindDialog(name, *o); !why.empty()) return why;
  in->focus();
  in->typeText(typed);
  return {};
}

// Unlike type, this does not focus the field, and a missing object and one that is no field share
// one message.
std::string HeadlessDriver::submit(std::string_view name) {
  SceneObject* o = find(name);
  InputField* in = o ? o->get<InputField>() : nullptr;
  if (!in) return "there is no input field named '" + std::string(name) + "'";
  if (!o->activeInHierarchy()) return "input field '" + std::string(name) + "' is hidden";
  if (auto why = behindDialog(name, *o); !why.empty()) return why;
  in->submit();
  return {};
}

std::optional<std::string> HeadlessDriver::text(std::string_view name) const {
  SceneObject* o = find(name);
  if (!o) return std::nullopt;
  // The field is asked first, so an object with both an InputField and a Text gives what the field
  // holds.
  if (auto* in = o->get<InputField>()) return in->text;
  if (auto* t = o->get<Text>()) return t->string;
  return std::nullopt;
}

bool HeadlessDriver::visible(std::string_view name) const {
  SceneObject* o = find(name);
  if (!o || !o->activeInHierarchy()) return false;
  // An image switched off counts as not visible even though its object is active.
  if (o->kind() == ObjectKind::kImage) return o->get<Image>()->enabled;
  return true;
}

std::optional<Colour> HeadlessDriver::colour(std::string_view name) const {
  SceneObject* o = find(name);
  if (!o) return std::nullopt;
  if (o->kind() == ObjectKind::kText) return o->get<Text>()->colour;
  if (auto* img = o->get<Image>()) return img->colour;
  return std::nullopt;
}

// Nullopt means no such object or no Image on it; an Image without a picture gives an empty
// string.
std::optional<std::string> HeadlessDriver::picture(std::string_view name) const {
  SceneObject* o = find(name);
  if (!o || !o->get<Image>()) return std::nullopt;
  return o->get<Image>()->picture;
}

std::optional<std::string> HeadlessDriver::tag(std::string_view name) const {
  SceneObject* o = find(name);
  if (!o) return std::nullopt;
  return o->tag;
}

}  // namespace quorvalle::engine
