// Text layout: breaks a text with colour mark-up into lines that fit a box and places each run of
// one colour on its line by the text's alignment. Lines break at spaces (a word longer than the
// box stands alone and overflows it) and at "\n". Spaces where a line wraps are dropped. A text
// too long for its box is drawn smaller (fitText). Knows no fonts: the caller measures. Pure; any
// thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry.h"
#include "engine/scene_object.h"

namespace quorvalle::frontend {

struct PlacedRun {
  std::string text;
  std::optional<engine::Colour> colour;  // empty: the text's own colour
  float x = 0, y = 0;                    // from the box's top-left corner, canvas units
  int line = 0;
};

struct TextLayout {
  std::vector<PlacedRun> runs;
  int lines = 0;
  float width = 0;   // of the widest line
  float height = 0;  // lines * lineHeight
};

// Width of a piece of plain text in canvas units.
using MeasureText = std::function<float(std::string_view)>;

TextLayout layoutText(std::string_view markup, float boxWidth, float lineHeight,
                      engine::Align align, bool wrap, const MeasureText& measure);

// A font at one size: how wide a text is and how far apart its lines are (canvas units).
struct FontMetrics {
  MeasureText measure;
  float lineHeight = 0;
};
using FontAt = std::function<std::optional<FontMetrics>(float size)>;

// A text laid out to fit its box: at its own size when it fits, else at the largest of a few
// smaller sizes that fits (down to kSmallestShrink of its size); `fits` is false when even that
// is too wide or too tall. Empty `font` results (no font) give fits == false and no runs.
struct FittedText {
  TextLayout layout;
  float size = 0;
  bool fits = false;
};
inline constexpr float kSmallestShrink = 0.6f;
FittedText fitText(std::string_view markup, float size, engine::Rect box, engine::Align align,
                   bool wrap, const FontAt& font);

}  // namespace quorvalle::frontend
