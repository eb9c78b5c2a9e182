// Choosing and scrambling the word of a conundrum or word mix round: the random index at the
// scene's start and after play again, the daily index of the two daily combo challenges, and the
// scramble shown on the tiles. Pure functions over list sizes and an injected draw; the scene owns
// the lists (WordLists::words(), WordMixWords::words()) and the generator. Main thread.
#pragma once

#include <string>
#include <string_view>

#include "rounds/common/range_draw.h"
#include "vocabulary/game_kinds.h"

namespace quorvalle::anagrams {

// When the word is drawn: the scene's start never draws the list's last entry; play again draws
// any entry, the last included.
enum class DrawMoment { sceneStart, playAgain };

// A random index into a list of `listSize` entries: draw(0, listSize - 1) at the scene start,
// draw(0, listSize) after play again. Requires: listSize >= 1 (a list of one entry gives 0).
int randomWordIndex(int listSize, DrawMoment moment, const rounds::RangeDraw& draw);

// The conundrum's word in a daily combo challenge (the conundrum is round 10): `comboRound` +
// `dayOfYear` in the standard kind, 3 × `comboRound` + `dayOfYear` in the advanced kind, so every
// player gets the same word on the same day. The committed list is far longer than any such index
// (at most 30 + 366); a shorter list wraps round modulo its size rather than reading past its end.
// Requires: `challenge` is a daily combo challenge, listSize >= 1, dayOfYear >= 1, comboRound >= 0.
int dailyConundrumIndex(Challenge challenge, int dayOfYear, int comboRound, int listSize);

// The word mix's word in a daily combo challenge (rounds 3 and 7): (9 × `comboRound` + 70 ×
// `dayOfYear`) mod N in the standard kind, (19 × `comboRound` + 2 × `dayOfYear`) mod N in the
// advanced kind, N being the number of answer words. Same requirements as above.
int dailyWordMixIndex(Challenge challenge, int dayOfYear, int comboRound, int listSize);

// `shuffledWord`: the word's letters in the order the tiles show them, by RandomizeText. A
// scramble that comes out as the word itself would show the answer solved, so it is reversed,
// and when the reversal reads the same too (a palindrome) the letters are turned by one place.
// Only a word of one repeated letter (or of fewer than two letters) is shown as it is.
std::string scrambleWord(std::string_view word, const rounds::RangeDraw& draw);

}  // namespace quorvalle::anagrams
