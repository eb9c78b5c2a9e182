// The look of a device's loaded scenes as one number: it changes whenever anything that is drawn
// changes — a scene loaded, an object shown or hidden, moved, re-coloured, re-labelled, a picture
// swapped, an animator's pose, a list scrolled, a field's text or focus, a dialog's order. A
// front-end that redraws only when it changes sleeps while the game is idle and still draws every
// frame of an animation. Equal numbers for unequal looks are possible in principle (a 64-bit
// hash), never in practice. Main thread only; costs one walk of the object tree, a list's rows only those
// in its box.
#pragma once

#include <cstdint>

namespace quorvalle::engine {

class SceneManager;

uint64_t lookOf(const SceneManager& scenes);

}  // namespace quorvalle::engine
