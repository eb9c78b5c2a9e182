/*
 * Pins the display-name rule at its length limits and for the refused symbols, then checks the
 * separate test for a chosen name, which looks at reserved values and not at length.
 */
#include "core/display_name.h"

#include <gtest/gtest.h>

namespace quorvalle::core {
namespace {

TEST(DisplayName, RuleCountsUtf16UnitsAndRefusesKeyBreakingSymbols) {
  // The emoji literal is split before "bc" because a hex escape takes in as many hex digits as
  // follow, and b and c are hex digits.
  struct Case {
    const char* name;
    bool accepted;
  } cases[] = {
      {"Abcde", true},            // exactly 5
      {"Abcdefghijklmn", true},   // exactly 14
      {"Abcd", false},            // 4
      {"Abcdefghijklmno", false}, // 15
      {"Anon", false},
      {"notoleaderboards", false},
      {"Mary Ann-Lee", true},     // blanks and hyphens are fine
      {"Zoë Ünder", true},        // accented letters are one unit each
      {"A\xF0\x9F\x98\x80" "bc", true},                   // an emoji counts two: 5 units
      {"Abcdefghijkl\xF0\x9F\x98\x80", true},             // 12 + 2 = 14
      {"Abcdefghijklm\xF0\x9F\x98\x80", false},           // 13 + 2 = 15
      {"Dr.Who", false}, {"Cash$Money", false}, {"Hash#Tag", false},
      {"Left[Side", false}, {"Right]Side", false}, {"Slash/Dot", false},
  };
  for (const auto& c : cases) EXPECT_EQ(displayNameAccepted(c.name), c.accepted) << c.name;
}

TEST(DisplayName, ReservedNamesCountAsNoName) {
  EXPECT_FALSE(hasChosenName("Anon"));
  EXPECT_FALSE(hasChosenName("notoleaderboards"));
  EXPECT_FALSE(hasChosenName(""));
  // Five units, and not reserved.
  EXPECT_TRUE(hasChosenName("Quinn"));
}

}  // namespace
}  // namespace quorvalle::core
