/*
 * Turns the text another device sent into points, giving 0 for whatever does not fit the round's
 * form. receivedAnswerScore() picks the checker by kind, and addScore() adds points to a total
 * without overflow.
 */
#include "rounds/common/received_answer.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>

namespace quorvalle::rounds {

namespace {

// A run of digits alone, as a non-negative int; 0 for anything else.
int wholeNumber(std::string_view text) {
  int v = 0;
  if (text.empty()) return 0;
  // from_chars stops at the first character that does not fit, so "10.5" leaves end short of the
  // text's end and gives 0. It does accept a minus sign, hence the test for v < 0.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < 0) return 0;
  return v;
}

// True when every byte of `word` is one of the round's tiles, each tile used at most once.
bool drawnFrom(std::string_view word, std::string_view roundLetters) {
  // One counter per byte value; the casts to unsigned char keep a negative char from indexing
  // below the array.
  std::array<int, 256> left{};
  for (char c : roundLetters) ++left[static_cast<unsigned char>(c)];
  for (char c : word)
    if (--left[static_cast<unsigned char>(c)] < 0) return false;
  return true;
}

}  // namespace

int wordLengthScore(std::string_view word) {
  if (word.size() == kRoundLetterCount) return kNineLetterWordScore;
  return word.size() > size_t(std::numeric_limits<int>::max()) ? 0 : int(word.size());
}

int receivedWordScore(std::string_view word, std::string_view roundLetters) {
  // The length test comes first, so an overlong text is refused without being walked.
  if (word.empty() || word == "No Word" || word.size() > kRoundLetterCount) return 0;
  return drawnFrom(word, roundLetters) ? wordLengthScore(word) : 0;
}

int receivedCalculationScore(std::string_view line) {
  if (line == "No Calculation") return 0;
  // "75*8 = 606 : 5" leaves " 5", then "5"; a line ending in ": 10" leaves "10".
  std::string_view last = line.size() > 2 ? line.substr(line.size() - 2) : line;
  if (!last.empty() && last.front() == ' ') last.remove_prefix(1);  // " 7": a one-digit mark
  // The marks a numbers round gives.
  const int mark = wholeNumber(last);
  return mark == 10 || mark == 7 || mark == 5 ? mark : 0;
}

int receivedRoundScore(std::string_view value) {
  return wholeNumber(value) == 10 ? 10 : 0;
}

int receivedAnswerScore(ReceivedAnswer kind, std::string_view value,
                        std::string_view roundLetters) {
  switch (kind) {
    case ReceivedAnswer::word: return receivedWordScore(value, roundLetters);
    case ReceivedAnswer::calculation: return receivedCalculationScore(value);
    case ReceivedAnswer::roundScore: return receivedRoundScore(value);
  }
  return 0;
}

int addScore(int total, int points) {
  // The sum of two ints fits in 64 bits, so it can be compared with the int limits before
  // narrowing.
  const int64_t sum = int64_t(total) + int64_t(points);
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return int(sum);
}

}  // namespace quorvalle::rounds
