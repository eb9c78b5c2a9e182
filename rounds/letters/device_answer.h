// The device's answer by the player's letter level (`setDeviceScore`): a draw r from 0 to 4 and
// the player's score select which of the search's words the device plays, so that the device is
// weaker at the low levels. Pure function over a fixed table; any thread.
#pragma once

#include <string>

#include "rounds/letters/word_search.h"

namespace quorvalle::letters {

// r is the device generator's draw(0, kDeviceDrawEnd), one per scored round.
inline constexpr int kDeviceDrawEnd = 5;

// The device's answer, which becomes `bestWordSoFar` after scoring. Rows by level and score band
// (0 to 5, 6, 7, 8, 18); each r picks at most one rule of its row:
//   level 1: 0-5: r0-2 w4, r3 w5, r4 w6, each also when that word is "" (the device has no word);
//            6: r0-2 w5, r3-4 w6;  7: r0-2 w6, r3-4 w5;  8: r0-2 w7, r3 w6, r4 w5;
//            18: r0,4 w8, r1 w7, r2-3 w5
//   level 2: 0-5: r0-1 w3, r2-3 w4, r4 w5;  6: r0-1 w4, r2-3 w6, r4 w7;  7: r0-1 w6, r2-3 w5;
//            8: r0-1 w7, r2-3 w6;  18: r0,3 w8, r1-2 w6
//   level 3: 0-5: r0 w4, r1 w5, r2-3 w6;  6: r0 w5, r1 w6, r2-3 w7;  7: r0,3 w6, r1 w7, r2 w8;
//            8: r0 w7, r1 w8, r2-3 w9;  18: r0,3 w8
//   level 4: 0-5: r1 w4, r2-3 w6;  6: r1 w6, r2-3 w7;  7: r0 w6, r1 w7, r2-3 w8;
//            8: r1 w8, r2-3 w9;  18: r0,3 w8, r1-2 w7
//   level 5: no rule.
// wN is the search's word of N letters. Outside the first row a rule applies only when wN is not
// "". Where no rule applies (also for a score outside the bands, which the scoring rule cannot
// give with nine tiles), the answer is the search's longest word.
// Requires: 0 <= r < kDeviceDrawEnd.
std::string deviceAnswer(int letterLevel, int yourScore, const LettersSearchResult& search, int r);

}  // namespace quorvalle::letters
