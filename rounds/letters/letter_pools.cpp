/*
 * Supplies the letters of a round from two pools, consonants and vowels, from which each drawn
 * letter is removed. chooseLetters() deals a whole preset, by `draw` or by the daily numbers, then
 * applies qRule() and RandomizeText(). PickMyOwn takes one letter at a time from the same kind of
 * pools and keeps its own counts.
 */
#include "rounds/letters/letter_pools.h"

#include <cassert>

#include "rounds/common/randomize_text.h"

namespace quorvalle::letters {
namespace {

// The mixed order: runs, each in the order written.
constexpr std::string_view kMixedConsonants =
    "BCDFGHJKLMNPQRSTVWXYZ"
    "BCDFGHLMNPRST"
    "CDGLMNPRST"
    "DLMNPRST"
    "DLNRST"
    "DNRST"
    "NRST"
    "NRST"
    "RST";

// Gives 67 vowels: 15 A, 21 E, 13 I, 13 O and 5 U. sortedVowels() has the same counts, so a change
// here needs the same change there.
std::string mixedVowels() {
  std::string v;
  for (int i = 0; i < 5; ++i) v += "AEIOU";
  for (int i = 0; i < 8; ++i) v += "AEIO";
  for (int i = 0; i < 2; ++i) v += "AE";
  v += "EEEEEE";
  return v;
}

// The runs add up to 74 letters, with the same count of each letter as kMixedConsonants; only the
// order differs.
std::string sortedConsonants() {
  struct Run {
    char letter;
    int count;
  };
  constexpr Run kRuns[] = {{'B', 2}, {'C', 3}, {'D', 6}, {'F', 2}, {'G', 3}, {'H', 2}, {'J', 1},
                           {'K', 1}, {'L', 5}, {'M', 4}, {'N', 8}, {'P', 4}, {'Q', 1}, {'R', 9},
                           {'S', 9}, {'T', 9}, {'V', 1}, {'W', 1}, {'X', 1}, {'Y', 1}, {'Z', 1}};
  std::string c;
  for (const Run& run : kRuns) c.append(size_t(run.count), run.letter);
  return c;
}

std::string sortedVowels() {
  return std::string(15, 'A') + std::string(21, 'E') + std::string(13, 'I') +
         std::string(13, 'O') + std::string(5, 'U');
}

// Erasing closes the gap, so later letters move down one index and the pool's size must be read
// afresh for the next draw.
char take(std::string& pool, int index) {
  assert(index >= 0 && size_t(index) < pool.size() && "draw index outside the pool");
  const char letter = pool[size_t(index)];
  pool.erase(size_t(index), 1);
  return letter;
}

int poolSize(const std::string& pool) { return int(pool.size()); }

}  // namespace

LetterPools::LetterPools(PoolOrder order)
    : constanants_(order == PoolOrder::mixed ? std::string(kMixedConsonants) : sortedConsonants()),
      vowels_(order == PoolOrder::mixed ? mixedVowels() : sortedVowels()) {}

char LetterPools::takeConsonant(int index) { return take(constanants_, index); }
char LetterPools::takeVowel(int index) { return take(vowels_, index); }

// Consonants come first, which qRule() relies on. `draw` must return less than its upper bound: a
// full consonant pool gives draw(0, 74), the next one draw(0, 73).
std::string drawLetters(LetterPools& pools, Preset preset, const rounds::RangeDraw& draw) {
  std::string letters;
  for (int i = 0; i < presetConsonants(preset); ++i)
    letters += pools.takeConsonant(draw(0, poolSize(pools.constanants())));
  for (int i = 0; i < presetVowels(preset); ++i)
    letters += pools.takeVowel(draw(0, poolSize(pools.vowels())));
  return letters;
}

std::string drawDailyLetters(LetterPools& pools, Preset preset, const DailyLetters& daily) {
  // Whatever the caller had drawn before is discarded, because the daily numbers give the same
  // letters only from a full pool in a fixed order.
  pools = LetterPools(PoolOrder::sorted);
  std::string letters;
  int drawNumber = 1;
  for (int i = 0; i < presetConsonants(preset); ++i, ++drawNumber) {
    const int v = dailyLetterDraw(preset, daily, drawNumber);
    letters += pools.takeConsonant(v % poolSize(pools.constanants()));
  }
  // drawNumber carries on from the consonants: after five of them the first vowel uses number 6.
  for (int i = 0; i < presetVowels(preset); ++i, ++drawNumber) {
    const int v = dailyLetterDraw(preset, daily, drawNumber);
    // The remainder brings the number into the shrinking pool: 80 with 67 vowels left gives index
    // 13, an A.
    letters += pools.takeVowel(v % poolSize(pools.vowels()));
  }
  return letters;
}

// Keeps the number of letters unchanged either way. With five consonants, "QRSTBAEIO" becomes
// "UQRSTBEIO", or "TRSTBAEIO" in a daily round.
std::string qRule(std::string letters, Preset preset, bool daily) {
  if (letters.find('Q') == std::string::npos) return letters;
  if (daily) {
    for (char& c : letters)
      if (c == 'Q') c = 'T';
    return letters;
  }
  const size_t firstVowel = size_t(presetConsonants(preset));
  assert(firstVowel < letters.size() && "the Q rule runs on a preset's nine letters");
  // Erase before inserting: a U put in front first would shift the first vowel to the next index.
  letters.erase(firstVowel, 1);
  letters.insert(letters.begin(), 'U');
  return letters;
}

std::string chooseLetters(LetterPools& pools, Preset preset, const std::optional<DailyLetters>& daily,
                          const rounds::RangeDraw& draw) {
  const std::string drawn =
      daily ? drawDailyLetters(pools, preset, *daily) : drawLetters(pools, preset, draw);
  // qRule() has to see the letters as drawn, since it finds the first vowel by position.
  return rounds::RandomizeText(qRule(drawn, preset, daily.has_value()), draw);
}

bool PickMyOwn::vowelAvailable() const { return vowelCounter_ < kMostVowels && !complete(); }

bool PickMyOwn::consonantAvailable() const {
  return consonantCounter_ < kMostConsonants && !complete();
}

std::optional<char> PickMyOwn::vowelSelected(LetterPools& pools, const rounds::RangeDraw& draw) {
  // A refused pick returns before the draw, leaving the pool and the counters as they were.
  if (!vowelAvailable()) return std::nullopt;
  const char letter = pools.takeVowel(draw(0, poolSize(pools.vowels())));
  selectedLetters_ += letter;
  ++pickCounter_;
  ++vowelCounter_;
  return letter;
}

std::optional<char> PickMyOwn::consonantSelected(LetterPools& pools,
                                                 const rounds::RangeDraw& draw) {
  if (!consonantAvailable()) return std::nullopt;
  const char letter = pools.takeConsonant(draw(0, poolSize(pools.constanants())));
  selectedLetters_ += letter;
  ++pickCounter_;
  ++consonantCounter_;
  return letter;
}

}  // namespace quorvalle::letters
