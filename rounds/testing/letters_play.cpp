/*
 * Reads the loaded letters scene for its letters, finds a word they spell and types it through the
 * tiles' buttons.
 */
#include "rounds/testing/letters_play.h"

#include <string_view>

#include "engine/scene.h"
#include "rounds/letters/letters_scene.h"
#include "words/word_lists.h"

namespace quorvalle::rounds::testing {

std::string selectedLetters(RoundTestDevice& g) {
  engine::Scene* s = g.device().scenes().find("letters");
  return s ? s->script<letters::LettersScene>()->selectedLetters() : "";
}

// A word must beat the best so far in length, so the first of equally long words stays.
std::string wordOnTheTiles(RoundTestDevice& g, size_t maxLength) {
  const std::string letters = selectedLetters(g);
  std::string best;
  for (std::string_view w : g.state().wordLists->devicewordlist()) {
    if (w.size() <= best.size() || w.size() > maxLength) continue;
    std::string rest = letters;
    bool ok = true;
    for (char c : w) {
      const auto at = rest.find(c);
      if (at == std::string::npos) {
        ok = false;
        break;
      }
      // Each letter is used up once matched: with one T among the letters, a word with two fails
      // at the second.
      rest.erase(at, 1);
    }
    if (ok) best = std::string(w);
  }
  return best;
}

void typeOnTiles(RoundTestDevice& g, const std::string& word) {
  for (char c : word)
    for (int i = 0; i < 9; ++i) {
      const std::string tile = "place" + std::to_string(i);
      auto* o = g.driver().find(tile);
      // Testing for a free tile sends a repeated letter on to another tile once the first no
      // longer takes taps.
      if (g.text(tile) == std::string(1, c) && o->activeInHierarchy() && o->get<engine::Button>()->tappable()) {
        g.press(tile);
        break;
      }
    }
}

}  // namespace quorvalle::rounds::testing
