/*
 * Two lookups and a formatter that keep no state; the lookups answer unexpected input with a
 * fallback instead of an error.
 */
#include "rounds/common/round_clock.h"

#include <array>
#include <cmath>

#include "vocabulary/game_kinds.h"

namespace quorvalle::rounds {

std::optional<std::string_view> clockAnimation(bool freePlay, bool noTimeLimits, std::string_view timerText) {
  // Tested first, so noTimeLimits has no effect outside free play.
  if (!freePlay) return "clockAnimation";
  if (noTimeLimits) return std::nullopt;
  if (timerText == "60") return "clockAnimation60";
  if (timerText == "180") return "clockAnimation180";
  // A free-play clock of another length keeps the clock drawn; the round's time is timeCounter's.
  return "clockAnimation";
}

std::string timerLabel(double timeCounter) {
  // The integer cast drops the decimals to_string would print for a double, and turns -0.5 into
  // "0", not "-0".
  return std::to_string(static_cast<long long>(std::trunc(timeCounter)));
}

std::string_view comboRoundScene(int comboRound) {
  using enum Game;
  static constexpr std::array<Game, 11> kSchedule = {letters, letters, numbers, wordMix, letters,  letters,
                                                     numbers, wordMix, letters, numbers, conundrum};
  // Negative rounds must stop here too: cast to size_t, -1 would index far past the array.
  if (comboRound < 0 || comboRound >= int(kSchedule.size())) return "";
  return gameName(kSchedule[size_t(comboRound)]);
}

}  // namespace quorvalle::rounds
