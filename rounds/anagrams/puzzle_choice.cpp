/*
 * Turns list sizes, days and combo rounds into word indexes, and a word into its scramble. No
 * state is kept between calls, and randomness comes only from the draw passed in, so equal draws
 * give equal results. Preconditions are asserted, so they are checked only in builds without
 * NDEBUG.
 */
#include "rounds/anagrams/puzzle_choice.h"

#include <algorithm>
#include <cassert>

#include "rounds/common/randomize_text.h"

namespace quorvalle::anagrams {

int randomWordIndex(int listSize, DrawMoment moment, const rounds::RangeDraw& draw) {
  assert(listSize >= 1 && "a word list with no entry?");
  const int end = moment == DrawMoment::sceneStart ? listSize - 1 : listSize;
  const int index = draw(0, end);
  // A list of one entry at the scene start asks for draw(0, 0); max(end, 1) lets its index 0 pass.
  assert(index >= 0 && index < std::max(end, 1) && "draw outside the asked range");
  return index;
}

namespace {

void checkDaily(Challenge challenge, int dayOfYear, int comboRound, int listSize) {
  assert(!hasDayGame(challenge) && "a daily index outside the daily combo challenges?");
  assert(listSize >= 1 && dayOfYear >= 1 && comboRound >= 0 && "daily index out of its domain");
  (void)challenge, (void)dayOfYear, (void)comboRound, (void)listSize;
}

}  // namespace

int dailyConundrumIndex(Challenge challenge, int dayOfYear, int comboRound, int listSize) {
  checkDaily(challenge, dayOfYear, comboRound, listSize);
  const int round = challenge == Challenge::advancedCombo ? 3 * comboRound : comboRound;
  return (round + dayOfYear) % listSize;
}

int dailyWordMixIndex(Challenge challenge, int dayOfYear, int comboRound, int listSize) {
  checkDaily(challenge, dayOfYear, comboRound, listSize);
  // Computed in 64 bits so the products cannot overflow before the modulo. Standard kind, day 100,
  // round 3, 500 words: 27 + 7000 = 7027, which gives 27.
  const long long index = challenge == Challenge::advancedCombo
                              ? 19LL * comboRound + 2LL * dayOfYear
                              : 9LL * comboRound + 70LL * dayOfYear;
  return int(index % listSize);
}

std::string scrambleWord(std::string_view word, const rounds::RangeDraw& draw) {
  std::string shuffled = rounds::RandomizeText(word, draw);
  if (shuffled != word) return shuffled;
  std::reverse(shuffled.begin(), shuffled.end());
  if (shuffled != word) return shuffled;
  // An empty word turns by 0, since begin() + 1 would lie past its end.
  std::rotate(shuffled.begin(), shuffled.begin() + (shuffled.empty() ? 0 : 1), shuffled.end());
  return shuffled;
}

}  // namespace quorvalle::anagrams
