// What every round's clock and the combo match share: which clock animation a round start plays,
// the time text while the clock runs, and the combo schedule that says which scene plays each of
// the eleven rounds. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvalle::rounds {

// The clock animation the round start plays: "clockAnimation" outside free play, and in free play
// "clockAnimation60" for the time text "60" and "clockAnimation180" for "180". nullopt in free
// play without a time limit, which has no clock.
std::optional<std::string_view> clockAnimation(bool freePlay, bool noTimeLimits, std::string_view timerText);

// The time text while the clock runs: the seconds left truncated toward zero (29.7 shows "29").
std::string timerLabel(double timeCounter);

// `comboSchedule`: the scene that plays round `comboRound` (0..10) of a combo match: letters,
// letters, numbers, word mix, letters, letters, numbers, word mix, letters, numbers, conundrum.
// "" after the last round.
std::string_view comboRoundScene(int comboRound);

}  // namespace quorvalle::rounds
