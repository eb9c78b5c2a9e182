// What an opponent's answer in a live match is worth on this device. Each round sends its answer
// in its own form (rounds/common/live_link.h, LiveAnswer): the letters round the word, the
// numbers round its result line, the conundrum and the word mix the round's score. The other
// device is outside the game, so what arrived is judged by the game's own rules: it adds at most
// what its round can award, and every total it reaches stays a sound number. Plain values in,
// plain values out; any thread.
#pragma once

#include <string_view>

namespace quorvalle::rounds {

// The letters rule: a word scores its length in letters, a word of all nine letters 18.
inline constexpr int kNineLetterWordScore = 18;
inline constexpr size_t kRoundLetterCount = 9;
int wordLengthScore(std::string_view word);

// How a round sends its answer.
enum class ReceivedAnswer {
  word,         // letters: the word, or "No Word"
  calculation,  // numbers: the result line, which ends in its score; or "No Calculation"
  roundScore,   // conundrum and word mix: the score as a whole number ("10")
};

// The opponent's word: "No Word" 0; a word of one to nine letters, each a tile of the round's
// letters (a tile used once), by the letters rule (the sender sends only words of its dictionary,
// so it is not looked up again); anything else 0.
int receivedWordScore(std::string_view word, std::string_view roundLetters);
// The opponent's result line: "No Calculation" 0; else the whole number in its last two
// characters (" 7" is 7, "10" is 10) when it is a mark a numbers round gives (10, 7, 5 or 0);
// anything else 0.
int receivedCalculationScore(std::string_view line);
// The opponent's conundrum or word mix score: 10 or 0; anything else 0.
int receivedRoundScore(std::string_view value);

// The checker of `kind`; `roundLetters` only matters for a word.
int receivedAnswerScore(ReceivedAnswer kind, std::string_view value,
                        std::string_view roundLetters = {});

// `total` with `points` added, held at the largest or smallest total an int keeps instead of
// wrapping round.
int addScore(int total, int points);

}  // namespace quorvalle::rounds
