// What an opponent's answer in a live match is worth on this device. Each round sends its answer
// in its own form (rounds/common/round_hand_off.h, LiveAnswer): the letters round the word, the
// numbers round its result line, the conundrum and the word mix the round's score. Plain values
// in, plain values out; any thread.
#pragma once

#include <string_view>

namespace quorvalle::rounds {

// The letters rule: a word scores its length in letters, a word of all nine letters 18.
inline constexpr int kNineLetterWordScore = 18;
int wordLengthScore(std::string_view word);

// How a round sends its answer.
enum class ReceivedAnswer {
  word,         // letters: the word, or "No Word"
  calculation,  // numbers: the result line, which ends in its score; or "No Calculation"
  roundScore,   // conundrum and word mix: the score as a whole number ("10")
};

// The opponent's round score read from what arrived:
//  - word: "No Word" 0, any other text by the letters rule (the sender sends only words of its
//    dictionary, so it is not looked up again);
//  - calculation: "No Calculation" 0, else the whole number in the last two characters (" 7" is
//    7, "10" is 10);
//  - roundScore: the whole number.
// A text that does not read as a whole number there (negative or too large included) counts 0.
int receivedAnswerScore(ReceivedAnswer kind, std::string_view value);

}  // namespace quorvalle::rounds
