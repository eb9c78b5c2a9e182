/*
 * Pins down the key rules, the listing order, path splitting and the push keys, mostly at the
 * edges of each rule. The push key tests drive a ManualClock, so time moves only when a test
 * advances it.
 */
#include "platform/treedb/tree_keys.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorvalle {
namespace {

using namespace std::chrono_literals;

TEST(TreeKeys, AcceptsPlayerKeysAndRefusesTheReservedCharacters) {
  for (std::string_view ok : {"Wordsmith GB", "player1", "0", "-Nx_y", "\xC3\xA9l\xC3\xA8ve FR", "a b c"})
    EXPECT_TRUE(isValidKey(ok)) << ok;
  // The NUL key is built with a count because the literal "\0" would convert to an empty string.
  const std::vector<std::string> refused = {"", "a.b", "$", "#", "[", "]", "a/b", std::string(1, '\0'), "\x1f", "\x7f",
                                            std::string(kMaxKeyBytes + 1, 'k')};
  for (const auto& bad : refused) EXPECT_FALSE(isValidKey(bad)) << ::testing::PrintToString(bad);
  EXPECT_TRUE(isValidKey(std::string(kMaxKeyBytes, 'k')));
}

// The largest accepted number has eighteen nines; adding one makes nineteen digits.
TEST(TreeKeys, IntegerLikeKeysHaveNoLeadingZeroAndFitEighteenDigits) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"0", true}, {"7", true}, {"10", true}, {"999999999999999999", true}, {"1000000000000000000", false},
      {"01", false}, {"-1", false}, {"1a", false}, {"", false}, {" 1", false}};
  for (const auto& [key, expected] : cases) EXPECT_EQ(isIntegerLikeKey(key), expected) << key;
}

// "010" has a leading zero, so it sorts by byte among the other keys, after '-' and before 'A'.
TEST(TreeKeys, OrderPutsIntegersFirstNumericallyThenOthersByCharacterCode) {
  std::vector<std::string> keys = {"b", "10", "-a", "9", "010", "A", "100", "0", "_", "a"};
  std::sort(keys.begin(), keys.end(), KeyOrder());
  EXPECT_EQ(keys, (std::vector<std::string>{"0", "9", "10", "100", "-a", "010", "A", "_", "a", "b"}));
}

TEST(TreeKeys, PathsSplitOnSlashAndRefuseEmptyOrBadKeys) {
  EXPECT_EQ(parsePath("a/b c/d"), (TreePath{"a", "b c", "d"}));
  EXPECT_EQ(parsePath(""), TreePath{});
  std::string why;
  for (std::string_view bad : {"a//b", "/a", "a/", "a/b.c"}) {
    EXPECT_FALSE(parsePath(bad, &why).has_value()) << bad;
    EXPECT_FALSE(why.empty());
  }
  std::string deep;
  // The loop includes kMaxDepth itself, so the path is one key too deep.
  for (size_t i = 0; i <= kMaxDepth; ++i) deep += (i ? "/k" : "k");
  EXPECT_FALSE(parsePath(deep).has_value());
}

TEST(PushKeyGenerator, KeysGrowWithTimeWithinAMillisecondAndWhenTheClockStepsBack) {
  ManualClock clock(UtcTime(std::chrono::milliseconds(1'700'000'000'000)));
  PushKeyGenerator keys(clock);
  std::vector<std::string> made;
  // The clock stands still here, so every key after the first comes from counting the tail up.
  for (int i = 0; i < 500; ++i) made.push_back(keys.next());  // one millisecond
  clock.advance(1ms);
  made.push_back(keys.next());
  // The generator holds on to its last time, so this key again differs from the previous one only
  // by its tail count.
  clock.advance(-10s);  // the clock steps back
  made.push_back(keys.next());
  clock.advance(1h);
  made.push_back(keys.next());
  for (size_t i = 1; i < made.size(); ++i) {
    EXPECT_TRUE(KeyOrder()(made[i - 1], made[i])) << made[i - 1] << " then " << made[i];
    EXPECT_EQ(made[i].size(), 20u);
    EXPECT_TRUE(isValidKey(made[i]));
    EXPECT_FALSE(isIntegerLikeKey(made[i]));
  }
}

// Both generators see the same frozen time, so their keys share the time characters and only the
// random tails keep them apart. Sorting puts equal keys side by side for adjacent_find.
TEST(PushKeyGenerator, TwoDevicesDoNotCollide) {
  ManualClock clock(UtcTime(std::chrono::milliseconds(1'700'000'000'000)));
  PushKeyGenerator a(clock), b(clock);
  std::vector<std::string> all;
  for (int i = 0; i < 200; ++i) {
    all.push_back(a.next());
    all.push_back(b.next());
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

}  // namespace
}  // namespace quorvalle
