/*
 * Maps a game type to its name; the switch has no default, so compilers can warn about an
 * unhandled enumerator.
 */
#include "rounds/common/round_hand_off.h"

namespace quorvalle::rounds {

std::string_view gameTypeName(GameType game) {
  switch (game) {
    case GameType::letters:
      return "letters";
    case GameType::numbers:
      return "numbers";
    case GameType::conundrum:
      return "conundrum";
    case GameType::wordMix:
      return "wordmix";
    case GameType::combo:
      return "combo";
  }
  // Reached only by a value outside the enumerators.
  return "letters";
}

}  // namespace quorvalle::rounds
