// RandomizeText: the letter shuffle of the three letter-based rounds (letters, conundrum, word mix).
// Pure function over a text and the device's generator; the caller owns both. Main thread.
#pragma once

#include <string>
#include <string_view>

#include "rounds/common/range_draw.h"

namespace quorvalle::rounds {

// Every letter, in text order, draws one key: true when draw(0, 2) is 0, false otherwise. The
// letters are then stably sorted by key, false first: the false letters keep their order and come
// first, the true letters follow in theirs. A text can come out unchanged.
// The draws come from the device's seedable generator rather than a fresh clock-seeded one, so a
// seeded game shuffles the same way every time (letters: `selectedLetters`; conundrum and word
// mix: the round's word into `shuffledWord`).
std::string RandomizeText(std::string_view text, const RangeDraw& draw);

}  // namespace quorvalle::rounds
