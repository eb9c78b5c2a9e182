// The letters round's flow rules that the scene script applies: which kind of round the game-mode
// flags make and which daily table it draws from (the clock and the combo schedule all rounds
// share are rounds/common/round_clock.h). Pure functions; any thread.
#pragma once

#include "core/play_mode.h"

#include <optional>
#include <string>
#include <string_view>

#include "rounds/letters/daily_letters.h"
#include "rounds/letters/round_kind.h"

namespace quorvalle::letters {

// The kind of letters round the play mode makes: a posted game or a daily challenge of another
// game is played against the device.
LettersRoundKind lettersRoundKind(const core::PlayMode& mode);

// The daily table a round of that kind draws from; nullopt outside the four daily modes.
std::optional<DailyLettersMode> dailyLettersMode(LettersRoundKind kind);

}  // namespace quorvalle::letters
