/*
 * Shuffles by splitting the text into two groups, drawing every key before any letter moves.
 */
#include "rounds/common/randomize_text.h"

#include <vector>

namespace quorvalle::rounds {

std::string RandomizeText(std::string_view text, const RangeDraw& draw) {
  std::vector<bool> key(text.size());
  for (size_t i = 0; i < text.size(); ++i) key[i] = draw(0, 2) == 0;
  std::string out;
  out.reserve(text.size());
  // Draws 0, 1, 0 for ABC put B out first, giving BAC.
  for (size_t i = 0; i < text.size(); ++i)
    if (!key[i]) out.push_back(text[i]);
  for (size_t i = 0; i < text.size(); ++i)
    if (key[i]) out.push_back(text[i]);
  return out;
}

}  // namespace quorvalle::rounds
