#include "rounds/common/randomize_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/random.h"

namespace quorvalle::rounds {
namespace {

// A draw that hands out scripted values in order and checks that each asks for a fair coin.
RangeDraw scripted(std::vector<int> values, int& used) {
  return [values = std::move(values), &used](int lo, int hi) {
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 2);
    return values.at(size_t(used++));
  };
}

TEST(RandomizeText, StablyPutsTheLettersThatDrewOneFirst) {
  struct Case {
    const char* text;
    std::vector<int> draws;  // one per letter: 0 means key true (goes last), 1 key false
    const char* shuffled;
  };
  const Case cases[] = {
      {"ABCDEFGHI", {1, 1, 1, 1, 1, 1, 1, 1, 1}, "ABCDEFGHI"},  // no key true: unchanged
      {"ABCDEFGHI", {0, 0, 0, 0, 0, 0, 0, 0, 0}, "ABCDEFGHI"},  // all true: unchanged too
      {"ABCDEFGHI", {0, 1, 0, 1, 0, 1, 0, 1, 0}, "BDFHACEGI"},
      {"RNNNDEAAI", {0, 0, 1, 1, 1, 0, 1, 0, 1}, "NNDAIRNEA"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    int used = 0;
    EXPECT_EQ(RandomizeText(c.text, scripted(c.draws, used)), c.shuffled) << c.text;
    EXPECT_EQ(used, int(std::string_view(c.text).size())) << "one draw per letter";
  }
}

// The generator is the device's seedable one: the same seed gives the same shuffle, so a seeded
// game replays; and whatever the draws, the shuffle is a permutation of its input.
TEST(RandomizeText, ReplaysFromTheSeedAndKeepsTheLetters) {
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    engine::Random a(seed), b(seed);
    const RangeDraw drawA = [&](int lo, int hi) { return a.range(lo, hi); };
    const RangeDraw drawB = [&](int lo, int hi) { return b.range(lo, hi); };
    const std::string text = "QUORVALLE";
    const std::string once = RandomizeText(text, drawA);
    EXPECT_EQ(once, RandomizeText(text, drawB)) << seed;
    std::string x = once, y = text;
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    EXPECT_EQ(x, y) << seed;
  }
}

}  // namespace
}  // namespace quorvalle::rounds
