/*
 * Turns an opponent's answer text into points, giving 0 instead of an error for numbers that
 * cannot be read. receivedAnswerScore() picks the rule by kind and leaves the parsing to
 * wholeNumber().
 */
#include "rounds/common/received_answer.h"

#include <charconv>
#include <limits>

namespace quorvalle::rounds {

namespace {

// A run of digits alone, as a non-negative int; 0 for anything else.
int wholeNumber(std::string_view text) {
  int v = 0;
  if (text.empty()) return 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character that does not fit and accepts a minus sign, so success
  // alone is not enough: "10.5" stops at the point and "-5" parses.
  if (ec != std::errc() || end != text.data() + text.size() || v < 0) return 0;
  return v;
}

}  // namespace

int wordLengthScore(std::string_view word) {
  if (word.size() == 9) return kNineLetterWordScore;
  return word.size() > size_t(std::numeric_limits<int>::max()) ? 0 : int(word.size());
}

int receivedAnswerScore(ReceivedAnswer kind, std::string_view value) {
  switch (kind) {
    case ReceivedAnswer::word:
      return value == "No Word" ? 0 : wordLengthScore(value);
    case ReceivedAnswer::calculation: {
      if (value == "No Calculation") return 0;
      // "600 : 7" leaves " 7" here, and "599 : 10" leaves "10".
      std::string_view last = value.size() > 2 ? value.substr(value.size() - 2) : value;
      if (!last.empty() && last.front() == ' ') last.remove_prefix(1);  // " 7": a one-digit score
      return wholeNumber(last);
    }
    case ReceivedAnswer::roundScore:
      return wholeNumber(value);
  }
  return 0;
}

}  // namespace quorvalle::rounds
