#include "rounds/common/round_hand_off.h"

#include <algorithm>

#include "platform/log.h"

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
  return "letters";
}

void UnbuiltRoundHandOff::notYet(std::string_view feature) {
  if (std::find(told_.begin(), told_.end(), feature) != told_.end()) return;
  told_.emplace_back(feature);
  log_.info(std::string(feature) + " is not in the game yet");
}

}  // namespace quorvalle::rounds
