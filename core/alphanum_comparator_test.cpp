/*
 * Checks the natural order of AlphanumComparatorFast::Compare from three sides: a table of pairs,
 * a sort of result lines as a board would show them, and letters under a real ICU culture. The
 * first two use FakeCulture, so their text order does not depend on locale data. The last builds
 * an en_US culture to show that runs of text follow the culture while digit runs go by value.
 */
#include "core/alphanum_comparator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/log.h"

namespace quorvalle::core {
namespace {

// Compare promises just the sign of its result, so the tests reduce it to -1, 0 or 1 before
// comparing.
int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

TEST(AlphanumComparator, Table) {
  const FakeCulture bytes;
  const AlphanumComparatorFast cmp(bytes);
  const struct { const char* x; const char* y; int order; } cases[] = {
      {"7 25*4 Ann AU", "10 100*3 Bob GB", -1},  // 7 before 10
      {"25", "100", -1},
      {"a1", "a01", -1},                           // equal runs, the shorter first
      {"007", "7", 1},
      {"5x", "x5", -1},                            // "5" against "x" as text
      {"", "a", -1},
      {"", "", 0},
      {"abc", "abc", 0},
      {"x2y", "x10y", -1},
      {"99999999999999999999", "100000000000000000000", -1},  // beyond 32 bits, by value
      {"\xD9\xA3", "10", -1},                      // Arabic-Indic three is a digit: 3 < 10
      {"\xFF", "a", 1},                            // a malformed byte compares as text
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(cmp.Compare(c.x, c.y)), c.order) << c.x << " / " << c.y;
    // The swapped pair must give the opposite sign; std::sort relies on that consistency.
    EXPECT_EQ(sign(cmp.Compare(c.y, c.x)), -c.order) << c.y << " / " << c.x;
  }
}

TEST(AlphanumComparator, ResultLinesReversedPutTheBestFirst) {
  const FakeCulture bytes;
  std::vector<std::string> lines{"7 3+(75*4) AnnAU", "10 100*3 BobGB", "0 No Calculation CyFR",
                                 "5 25*9 DeeUS"};
  // The sort is ascending, 0, 5, 7, 10, so the reversal puts 10 first.
  std::sort(lines.begin(), lines.end(), AlphanumComparatorFast(bytes));
  std::reverse(lines.begin(), lines.end());
  EXPECT_EQ(lines.front(), "10 100*3 BobGB");
  EXPECT_EQ(lines.back(), "0 No Calculation CyFR");
}

TEST(AlphanumComparator, LettersFollowTheCulture) {
  RecordingLog log;
  const std::unique_ptr<IcuCulture> culture = IcuCulture::create("en_US", log);
  ASSERT_TRUE(culture);
  const AlphanumComparatorFast cmp(*culture);
  EXPECT_LT(cmp.Compare("7 apple", "7 Banana"), 0);  // bytes would put "B" first
  // The text runs "a" and "B" already differ, so the digits 2 and 1 are not reached.
  EXPECT_LT(cmp.Compare("a2", "B1"), 0);
}

}  // namespace
}  // namespace quorvalle::core
