/*
 * Checks calendar fields, parsing, formatting and the manual clock against fixed dates, without
 * reading the real time.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace quorvalle {
namespace {

// Covers both sides of a leap year: 2024 ends on day 366, while 1 March 2025 is 31 + 28 + 1 = 60.
TEST(UtcDate, DayOfYearAndWeekdayAcrossLeapYears) {
  struct Case {
    const char* when;
    int dayOfYear;
    int weekday;
  } cases[] = {
      {"2024-01-01", 1, 1},             // a Monday
      {"2024-12-31T23:59:59Z", 366, 2}, // leap year ends on day 366
      {"2025-03-01", 60, 6},
      {"2026-12-27T16:00:00Z", 361, 0},
  };
  for (const auto& c : cases) {
    auto t = parseUtcTime(c.when);
    ASSERT_TRUE(t) << c.when;
    EXPECT_EQ(utcDate(*t).dayOfYear, c.dayOfYear) << c.when;
    EXPECT_EQ(utcDate(*t).weekday, c.weekday) << c.when;
  }
}

TEST(UtcTime, ParseRejectsMalformedAndRoundTrips) {
  // Among these, 30 February fails the calendar check, and the last one fails because its time
  // lacks the closing Z.
  for (const char* bad : {"", "2024-13-01", "2024-02-30", "2024-01-01T25:00:00Z", "yesterday",
                          "2024-01-01T10:00:00"})
    EXPECT_FALSE(parseUtcTime(bad)) << bad;
  auto t = parseUtcTime("2026-04-10T12:34:56Z");
  ASSERT_TRUE(t);
  EXPECT_EQ(formatUtcTime(*t), "2026-04-10T12:34:56Z");
}

TEST(ManualClock, AdvancesOnlyWhenTold) {
  ManualClock clock(*parseUtcTime("2026-01-01"));
  const auto before = clock.now();
  clock.advance(std::chrono::milliseconds(1500));
  EXPECT_EQ((clock.now() - before).count(), 1500);
}

}  // namespace
}  // namespace quorvalle
