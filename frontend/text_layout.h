// Text layout: breaks a text with colour mark-up into lines that fit a box and places each run of
// one colour on its line by the text's alignment. Lines break at spaces (a word longer than the
// box stands alone and overflows it) and at "\n". Spaces where a line wraps are dropped. Knows no
// fonts: the caller measures. Pure; any thread.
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
  float height = 0;  // lines * lineHeight
};

// Width of a piece of plain text in canvas units.
using MeasureText = std::function<float(std::string_view)>;

TextLayout layoutText(std::string_view markup, float boxWidth, float lineHeight,
                      engine::Align align, bool wrap, const MeasureText& measure);

}  // namespace quorvalle::frontend
