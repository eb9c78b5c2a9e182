#include "rounds/letters/device_answer.h"

#include <cassert>
#include <optional>
#include <string_view>

namespace quorvalle::letters {
namespace {

// Per level 1..4 and score band, the rule for r = 0..4: the length of the word played, or '-'
// for no rule (the longest word stays).
constexpr std::string_view kRules[4][5] = {
    {"44456", "55566", "66655", "77765", "87558"},
    {"33445", "44667", "6655-", "7766-", "8668-"},
    {"4566-", "5677-", "6786-", "7899-", "8--8-"},
    {"-466-", "-677-", "6788-", "-899-", "8778-"},
};

std::optional<int> scoreBand(int yourScore) {
  if (yourScore >= 0 && yourScore <= 5) return 0;
  switch (yourScore) {
    case 6: return 1;
    case 7: return 2;
    case 8: return 3;
    case 18: return 4;
    default: return std::nullopt;
  }
}

}  // namespace

std::string deviceAnswer(int letterLevel, int yourScore, const LettersSearchResult& search, int r) {
  assert(r >= 0 && r < kDeviceDrawEnd && "the device's draw is 0 to 4");
  const std::string& longest = search.bestWordSoFar();
  const std::optional<int> band = scoreBand(yourScore);
  if (letterLevel < 1 || letterLevel > 4 || !band) return longest;
  const char rule = kRules[letterLevel - 1][*band][size_t(r)];
  if (rule == '-') return longest;
  const std::string& word = search.word(rule - '0');
  const bool evenWhenEmpty = letterLevel == 1 && *band == 0;
  if (word.empty() && !evenWhenEmpty) return longest;
  return word;
}

}  // namespace quorvalle::letters
