// Rich text: the colour mark-up a text may carry, "<color=red>Unsolved</color>" or
// "<color=#ff0000>...</color>", nested. Front-ends draw the spans; tests read the plain text.
// Anything that is not well-formed mark-up is kept as literal text. "<lt>" stands for a literal
// "<": escapeRichText() writes it, so a text from outside (a player's name) shows as typed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry.h"

namespace quorvalle::engine {

struct TextSpan {
  std::string text;
  std::optional<Colour> colour;  // empty: the text's own colour
};

std::vector<TextSpan> parseRichText(std::string_view text);
std::string plainText(std::string_view text);
// `text` with every "<" written as "<lt>": parsed, it is one span holding `text` unchanged.
std::string escapeRichText(std::string_view text);
// Named colours of the mark-up (red, green, blue, white, black, yellow, ...), or #rrggbb[aa].
std::optional<Colour> markupColour(std::string_view name);

}  // namespace quorvalle::engine
