// Which object a tap at a canvas point reaches, and the tap itself. Shared by every front-end so
// the window and the headless driver agree: the topmost object under the point that takes taps
// (a button, an input field, or a visible picture or panel, which blocks what lies beneath) wins;
// a tap on it or on anything inside a button goes to that button, and only if it is tappable.
// Scenes are stacked in load order; inside a scene later objects lie on top. Main thread only.
#pragma once

#include "engine/geometry.h"

namespace quorvalle::engine {

class Device;
class SceneObject;
class SceneManager;

SceneObject* topmostAt(const SceneManager& scenes, Point p);

class ListContainer;

// The list a wheel turn or a drag starting at `p` scrolls: the topmost object under the point that
// takes taps or is a list, and then its nearest list (itself or an ancestor). Null when what lies
// on top is not in a list, e.g. an overlay panel covering one.
ListContainer* listAt(const SceneManager& scenes, Point p);

enum class TapResult { kPressed, kFocused, kBlocked, kNothing };
TapResult tapAt(Device& device, Point p);

}  // namespace quorvalle::engine
