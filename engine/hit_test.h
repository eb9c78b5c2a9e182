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

enum class TapResult { kPressed, kFocused, kBlocked, kNothing };
TapResult tapAt(Device& device, Point p);

}  // namespace quorvalle::engine
