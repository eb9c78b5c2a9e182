// Which object a tap at a canvas point reaches, and the tap itself. Shared by every front-end so
// the window and the headless driver agree: the topmost object under the point that takes taps
// (a button, an input field, or a visible picture or panel, which blocks what lies beneath) wins;
// a tap on it or on anything inside a button goes to that button, and only if it is tappable.
// Scenes are stacked in load order; inside a scene later objects lie on top. Shown dialogs lie
// above all of that, the one shown last on top; while one is shown, a tap reaches only what lies
// inside the top dialog. Main thread only.
#pragma once

#include <vector>

#include "engine/geometry.h"
#include "engine/scene_object.h"

namespace quorvalle::engine {

class Device;
class SceneManager;

// Calls `fn` on `o` and on every active object below it, as the screen shows them: of a list's
// rows only those inside its box, so a board of thousands of rows costs what its rows in view
// cost. Nothing inactive is visited.
template <class Fn>
void visitShown(SceneObject& o, const Fn& fn) {
  if (!o.activeSelf()) return;
  fn(o);
  if (const auto* list = o.get<ListContainer>()) {
    const auto rows = list->visibleRows();
    for (size_t i = rows.first; i < rows.last; ++i) visitShown(*o.children()[i], fn);
    return;
  }
  for (auto& c : o.children()) visitShown(*c, fn);
}

// The dialogs on screen (objects marked `dialog`, active in the hierarchy), bottom to top: by
// when they were shown (the object, an ancestor or its scene shown last), then drawing order.
std::vector<SceneObject*> shownDialogs(const SceneManager& scenes);
SceneObject* topDialog(const SceneManager& scenes);  // null when no dialog is shown
// False when a dialog is shown and `o` lies outside the top one: no tap or key reaches it.
bool reachable(const SceneManager& scenes, const SceneObject& o);
// Whether a tap could press this button now: tappable and not blocked by a dialog.
bool pressable(const SceneManager& scenes, const SceneObject& o);

// The focused field when it takes typing now: shown, and not behind a dialog. A field left focused
// under a dialog shown over it waits; keys meanwhile go to the buttons, as with no field focused.
InputField* typingField(Device& device);

SceneObject* topmostAt(const SceneManager& scenes, Point p);

// The list a wheel turn or a drag starting at `p` scrolls: the topmost object under the point that
// takes taps or is a list, and then its nearest list (itself or an ancestor). Null when what lies
// on top is not in a list, e.g. an overlay panel covering one.
ListContainer* listAt(const SceneManager& scenes, Point p);

enum class TapResult { kPressed, kFocused, kBlocked, kNothing };
TapResult tapAt(Device& device, Point p);

}  // namespace quorvalle::engine
