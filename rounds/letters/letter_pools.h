// Letter pools and the letter choice of a letters round: the consonant and vowel pools, the three
// presets, random draws with removal from the pools, the Q rule, pick my own, and the whole choice
// as the preset buttons make it. The letters scene owns one LetterPools and rebuilds it as the
// game says (mixed order at creation and play again, sorted order for a daily draw). Main thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rounds/common/range_draw.h"
#include "rounds/letters/daily_letters.h"
#include "rounds/letters/preset.h"

namespace quorvalle::letters {

inline constexpr int kRoundLetters = 9;

enum class PoolOrder {
  mixed,   // the runs the random draws take from
  sorted,  // alphabetical, the order the daily tables index
};

// Consonants: 74 (B 2, C 3, D 6, F 2, G 3, H 2, J, K, L 5, M 4, N 8, P 4, Q, R 9, S 9, T 9, V, W,
// X, Y, Z); vowels: 67 (A 15, E 21, I 13, O 13, U 5). Each draw removes its letter, so the pools
// shrink by nine per round until they are rebuilt. Copyable value: the scene replaces it whole.
class LetterPools {
 public:
  explicit LetterPools(PoolOrder order = PoolOrder::mixed);

  // The pools in their current order, one letter per character. `constanants` is the game's
  // spelling of the consonant pool.
  const std::string& constanants() const { return constanants_; }
  const std::string& vowels() const { return vowels_; }

  // Take the letter at `index` out of a pool. Requires: 0 <= index < pool size.
  char takeConsonant(int index);
  char takeVowel(int index);

 private:
  std::string constanants_;
  std::string vowels_;
};

// A random preset draw: the preset's consonants first, then its vowels, each at the index
// draw(0, pool size) of the pool as it is after the draws before it. Returns the nine letters in
// drawing order (consonants before vowels), before the Q rule and the shuffle.
std::string drawLetters(LetterPools& pools, Preset preset, const rounds::RangeDraw& draw);

// A daily preset draw: replaces both pools with the sorted order, then draws as above at the
// indices `dailyLetterDraw` gives (the table's value modulo the pool's current size).
std::string drawDailyLetters(LetterPools& pools, Preset preset, const DailyLetters& daily);

// `qRule`, after a preset's draws (`letters` in drawing order). When the letters hold a Q: in a
// daily mode every Q becomes T; otherwise the first vowel drawn is removed and a U is put in front
// (U, the consonants, the remaining vowels). Letters without a Q are returned as they are.
std::string qRule(std::string letters, Preset preset, bool daily);

// The preset buttons' whole letter choice (`letterSelectionClicked`): the random or daily draw,
// the Q rule, then `RandomizeText` with `draw`. Returns `selectedLetters`, the tiles' letters in
// tile order. `daily` is set in the four daily modes; `draw` is used only for the shuffle then.
std::string chooseLetters(LetterPools& pools, Preset preset, const std::optional<DailyLetters>& daily,
                          const rounds::RangeDraw& draw);

// Pick my own: the player draws vowels and consonants one at a time, at most 5 vowels and 6
// consonants, until nine are drawn; every draw is random, in every mode. One per round, made when
// the pick-my-own button is pressed (`pickMyOwn`).
class PickMyOwn {
 public:
  static constexpr int kMostVowels = 5;
  static constexpr int kMostConsonants = 6;

  // Whether the vowel / consonant button is shown: below its kind's limit and fewer than nine
  // letters drawn.
  bool vowelAvailable() const;
  bool consonantAvailable() const;

  // `vowelSelected` / `consonantSelected`: draws index draw(0, pool size) of the pool, appends the
  // letter (it goes on tile `pickCounter` before the increment) and returns it; nullopt and no
  // draw when that button is not available.
  std::optional<char> vowelSelected(LetterPools& pools, const rounds::RangeDraw& draw);
  std::optional<char> consonantSelected(LetterPools& pools, const rounds::RangeDraw& draw);

  // The ninth letter is drawn: the round starts with RandomizeText of these (no Q rule).
  bool complete() const { return pickCounter_ == kRoundLetters; }
  const std::string& selectedLetters() const { return selectedLetters_; }
  int pickCounter() const { return pickCounter_; }
  int vowelCounter() const { return vowelCounter_; }
  int consonantCounter() const { return consonantCounter_; }

 private:
  std::string selectedLetters_;
  int pickCounter_ = 0;
  int vowelCounter_ = 0;
  int consonantCounter_ = 0;
};

}  // namespace quorvalle::letters
