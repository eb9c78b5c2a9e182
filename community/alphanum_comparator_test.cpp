#include "community/alphanum_comparator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/log.h"

namespace quorvalle::community {
namespace {

int sign(int v) {
  return v < 0 ? -1 : v > 0 ? 1 : 0;
}

TEST(AlphanumComparator, Table) {
  const ByteOrderCulture bytes;
  const AlphanumComparatorFast cmp(bytes);
  const struct {
    const char* x;
    const char* y;
    int order;
  } cases[] = {
      {"7 25*4 Ann AU", "10 100*3 Bob GB", -1},  // 7 before 10
      {"25", "100", -1},
      {"a1", "a01", -1},  // equal runs, the shorter first
      {"007", "7", 1},
      {"5x", "x5", -1},  // "5" against "x" as text
      {"", "a", -1},
      {"", "", 0},
      {"abc", "abc", 0},
      {"x2y", "x10y", -1},
      {"99999999999999999999", "100000000000000000000", -1},  // beyond 32 bits, by value
      {"\xD9\xA3", "10", -1},  // Arabic-Indic three is a digit: 3 < 10
      {"\xFF", "a", 1},        // a malformed byte compares as text
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(cmp.Compare(c.x, c.y)), c.order) << c.x << " / " << c.y;
    EXPECT_EQ(sign(cmp.Compare(c.y, c.x)), -c.order) << c.y << " / " << c.x;
  }
}

TEST(AlphanumComparator, ResultLinesReversedPutTheBestFirst) {
  const ByteOrderCulture bytes;
  std::vector<std::string> lines{"7 3+(75*4) AnnAU", "10 100*3 BobGB", "0 No Calculation CyFR",
                                 "5 25*9 DeeUS"};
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
  EXPECT_LT(cmp.Compare("a2", "B1"), 0);
}

// A digit run against a text run compared the digit "0" with the text instead of the run's own
// digits: "5" came before a superscript two, which the culture puts between 2 and 3.
TEST(AlphanumComparator, ADigitRunMeetsATextRunAsItsOwnText) {
  RecordingLog log;
  const std::unique_ptr<IcuCulture> culture = IcuCulture::create("en_US", log);
  ASSERT_TRUE(culture);
  const AlphanumComparatorFast cmp(*culture);
  const char* superscriptTwo = "\xC2\xB2";
  const struct {
    std::string x;
    std::string y;
    int order;
  } cases[] = {
      {"5", superscriptTwo, 1},
      {"1", superscriptTwo, -1},
      {std::string("7 ") + superscriptTwo, std::string("7 1"), 1},  // after equal runs
      {"5x", "x5", -1},
      {"\xD9\xA5", superscriptTwo, 1},  // an Arabic-Indic five, by its value
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(cmp.Compare(c.x, c.y)), c.order) << c.x << " / " << c.y;
    EXPECT_EQ(sign(cmp.Compare(c.y, c.x)), -c.order) << c.y << " / " << c.x;
  }
}

// Such texts make the order cycle (3 < 10 < superscript two < 3); the board's sort must still
// keep every line and stay inside the list.
TEST(AlphanumComparator, SortingTextsWhoseOrderCyclesKeepsEveryText) {
  RecordingLog log;
  const std::unique_ptr<IcuCulture> culture = IcuCulture::create("en_US", log);
  ASSERT_TRUE(culture);
  const std::vector<std::string> pieces{"3", "10", "\xC2\xB2", "\xC2\xB9", "1", "9", " ", "a"};
  std::mt19937 random(20270104);
  std::uniform_int_distribution<size_t> length(1, 4), piece(0, pieces.size() - 1);
  std::vector<std::string> texts;
  for (int n = 0; n < 400; ++n) {
    std::string t;
    for (size_t k = length(random); k > 0; --k) t += pieces[piece(random)];
    texts.push_back(t);
  }
  std::vector<std::string> sorted = texts;
  sortNaturally(sorted, *culture);
  std::sort(texts.begin(), texts.end());
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, texts);
}

// Sorting could go undefined: "01" tied with both "1a" and "1b" (a text that ran out was compared
// by length alone), yet "1a" came before "1b", so ties were not transitive; and with an
// Arabic-Indic digit a digit run could come both before and after the same letters.
TEST(AlphanumComparator, TiesAndMixedScriptsStayTransitive) {
  const ByteOrderCulture bytes;
  const AlphanumComparatorFast cmp(bytes);
  EXPECT_LT(cmp.Compare("01", "1a"), 0);
  EXPECT_LT(cmp.Compare("01", "1b"), 0);
  EXPECT_LT(cmp.Compare("1a", "1b"), 0);
  // 3 < 10 by value, so "a" can't sit between them.
  const char* arabicThree = "\xD9\xA3";
  EXPECT_LT(cmp.Compare(arabicThree, "10"), 0);
  EXPECT_EQ(cmp.Compare("10", "a") < 0, cmp.Compare(arabicThree, "a") < 0);
}

// Random texts of digits (ASCII and another script, with leading zeros), letters, blanks and
// punctuation: on every triple, the order is irreflexive, asymmetric, transitive, and its ties
// are transitive too — under the byte order and under a real culture.
TEST(AlphanumComparator, IsAStrictWeakOrderingOnRandomTexts) {
  RecordingLog log;
  const std::unique_ptr<IcuCulture> icu = IcuCulture::create("en_US", log);
  ASSERT_TRUE(icu);
  const ByteOrderCulture bytes;
  const std::vector<std::string> pieces{"0", "1", "7", "10", "00", "9", "\xD9\xA3", "\xD9\xA0", "a",
                                        "B", "b", "x", " ",  ":",  "=", "\xC3\xA9", "Z"};
  std::mt19937 random(20261227);
  std::uniform_int_distribution<size_t> length(0, 6), piece(0, pieces.size() - 1);
  std::vector<std::string> texts;
  for (int n = 0; n < 60; ++n) {
    std::string t;
    for (size_t k = length(random); k > 0; --k) t += pieces[piece(random)];
    texts.push_back(t);
  }
  for (const Culture* culture : std::initializer_list<const Culture*>{&bytes, icu.get()}) {
    const AlphanumComparatorFast cmp(*culture);
    const auto less = [&](const std::string& a, const std::string& b) {
      return cmp.Compare(a, b) < 0;
    };
    const auto tie = [&](const std::string& a, const std::string& b) {
      return !less(a, b) && !less(b, a);
    };
    for (const auto& a : texts) {
      ASSERT_FALSE(less(a, a)) << a;
      for (const auto& b : texts) {
        ASSERT_FALSE(less(a, b) && less(b, a)) << a << " / " << b;
        for (const auto& c : texts) {
          if (less(a, b) && less(b, c)) {
            ASSERT_TRUE(less(a, c)) << a << " < " << b << " < " << c;
          }
          if (tie(a, b) && tie(b, c)) {
            ASSERT_TRUE(tie(a, c)) << a << " ~ " << b << " ~ " << c;
          }
        }
      }
    }
    std::vector<std::string> sorted = texts;
    std::sort(sorted.begin(), sorted.end(), less);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), less));
  }
}

}  // namespace
}  // namespace quorvalle::community
