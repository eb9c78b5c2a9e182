// The letters round's flow rules that the scene script applies: which kind of round the game-mode
// flags make and which daily table it draws from (the clock and the combo schedule all rounds
// share are rounds/common/round_clock.h). Pure functions; any thread.
#pragma once

#include "core/mode_flags.h"

#include <optional>
#include <string>
#include <string_view>

#include "rounds/letters/daily_letters.h"
#include "rounds/letters/round_kind.h"

namespace quorvalle::letters {

// The game-mode flags of the shared state decide the kind of a letters round.
using LettersModeFlags = core::ModeFlags;

// A live match wins over every other flag, then a posted game, then the daily modes (the letters
// challenges before the combo challenges), then free play; with no flag set the round is against
// the device.
LettersRoundKind lettersRoundKind(const LettersModeFlags& flags);

// The daily table a round of that kind draws from; nullopt outside the four daily modes.
std::optional<DailyLettersMode> dailyLettersMode(LettersRoundKind kind);

}  // namespace quorvalle::letters
