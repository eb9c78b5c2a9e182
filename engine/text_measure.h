// TextMeasure: how the front-end lays out a text in its box, offered to the engine (provided to a
// device) so that layout checks measure what the player sees. The engine itself draws nothing
// and knows no fonts. Main thread only.
#pragma once

#include "engine/scene_object.h"

namespace quorvalle::engine {

class TextMeasure {
 public:
  struct Fit {
    bool measured = true;  // false: no font to measure with
    bool fits = true;      // inside the box at `size`
    float size = 0;        // the size it is drawn at (smaller than its own when it was long)
    float width = 0, height = 0;
  };
  virtual ~TextMeasure() = default;
  virtual Fit fit(const Text& text, float boxWidth, float boxHeight) = 0;
};

}  // namespace quorvalle::engine
