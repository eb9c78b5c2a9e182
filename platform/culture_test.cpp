/*
 * Pins week numbers, name order, text length and locale choice to worked examples. The American
 * and German cultures are built through IcuCulture::create, so their expectations rest on ICU's
 * locale data, while the free weekOfYear function is also tried with hand-made rules that need
 * none. Dates enter as text through at(), and environments are small maps wrapped in a function,
 * so neither the clock nor the process environment plays a part.
 */
#include "platform/culture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace quorvalle {
namespace {

// The parse result is dereferenced unchecked, so pass only well-formed literals.
UtcTime at(const char* when) { return *parseUtcTime(when); }

TEST(IcuCulture, WeeksAtTheTurnOfTheYearFollowEachCulturesRule) {
  RecordingLog log;
  auto us = IcuCulture::create("en_US", log);
  auto de = IcuCulture::create("de_DE", log);
  // Stops the test before a null culture is dereferenced below.
  ASSERT_TRUE(us && de);
  EXPECT_EQ(us->weekRule().firstDay, 0);  // Sunday, week 1 holds 1 January
  EXPECT_EQ(us->weekRule().minimalDays, 1);
  EXPECT_EQ(de->weekRule().firstDay, 1);  // Monday, week 1 holds four days of the year
  EXPECT_EQ(de->weekRule().minimalDays, 4);
  // The last row in numbers: 1 January 2026 is a Thursday, so the American week 1 starts on 28
  // December and the German on 29 December. 10 April is 103 and 102 days later; both divide by 7
  // to 14, giving week 15.
  struct Case {
    const char* when;
    int us;
    int de;
  } cases[] = {
      {"2020-12-31T23:59:59Z", 53, 53},
      {"2021-01-01T00:00:00Z", 1, 53},  // a Friday: too few days of 2021 for a German week 1
      {"2021-01-03T12:00:00Z", 2, 53},  // Sunday: a new American week
      {"2021-01-04T00:00:00Z", 2, 1},   // Monday: the German week 1 starts
      {"2022-01-01", 1, 52},
      {"2023-01-01", 1, 52},            // a Sunday
      {"2024-12-30", 53, 53},           // never week 1 of the next year
      {"2024-12-31T23:59:59Z", 53, 53},
      {"2025-01-01", 1, 1},             // a Wednesday
      {"2026-04-10", 15, 15},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(us->weekOfYear(at(c.when)), c.us) << "en_US " << c.when;
    EXPECT_EQ(de->weekOfYear(at(c.when)), c.de) << "de_DE " << c.when;
  }
}

TEST(WeekOfYear, AFullWeekRuleAndASaturdayStart) {
  const WeekRule fullWeekMonday{1, 7};
  // Week 1 of 2025 starts on 6 January here, so the 5th is counted from 1 January 2024: 370 / 7 =
  // 52, week 53.
  EXPECT_EQ(weekOfYear(utcDate(at("2025-01-05")), fullWeekMonday), 53);  // 2024 began on a Monday
  EXPECT_EQ(weekOfYear(utcDate(at("2025-01-06")), fullWeekMonday), 1);
  // 1 January 2025 is a Wednesday, 4 days into a week that began on 28 December. The 3rd is 6 days
  // after that start and the 4th is 7, which opens week 2.
  const WeekRule saturday{6, 1};
  EXPECT_EQ(weekOfYear(utcDate(at("2025-01-03")), saturday), 1);  // Friday
  EXPECT_EQ(weekOfYear(utcDate(at("2025-01-04")), saturday), 2);  // Saturday
}

std::vector<std::string> sortedBy(const Culture& culture, std::vector<std::string> texts) {
  // std::sort needs a strict order; less() gives one because texts that compare equal are not less
  // either way.
  std::sort(texts.begin(), texts.end(),
            [&](const std::string& a, const std::string& b) { return culture.less(a, b); });
  return texts;
}

TEST(IcuCulture, RanksByTheCulturesOrderNotByBytes) {
  RecordingLog log;
  auto us = IcuCulture::create("en_US", log);
  auto de = IcuCulture::create("de_DE", log);
  ASSERT_TRUE(us && de);
  const std::vector<std::string> names{"zebra", "Émile", "apple", "Banana", "Apple", "0012 No Players Yet"};
  EXPECT_EQ(sortedBy(*us, names),
            (std::vector<std::string>{"0012 No Players Yet", "apple", "Apple", "Banana", "Émile", "zebra"}));
  // By bytes capitals precede small letters, and É comes last because its first UTF-8 byte, 0xC3,
  // is above all of ASCII.
  EXPECT_EQ(sortedBy(ByteOrderCulture(), names),
            (std::vector<std::string>{"0012 No Players Yet", "Apple", "Banana", "apple", "zebra", "Émile"}));
  EXPECT_LT(de->compare("Äpfel", "Zebra"), 0);
  EXPECT_GT(std::string_view("Äpfel").compare("Zebra"), 0);
  EXPECT_EQ(us->compare("same", "same"), 0);
}

TEST(IcuCulture, AnUnknownLocaleFallsBackToTheRootWithAWarning) {
  RecordingLog log;
  auto culture = IcuCulture::create("xx_QQ", log);
  ASSERT_TRUE(culture);
  EXPECT_TRUE(log.contains("ICU has no data", LogLevel::kWarning));
  // The root data still orders by letter: by bytes "Banana" would come first.
  EXPECT_LT(culture->compare("apple", "Banana"), 0);
  EXPECT_TRUE(IcuCulture::create("", log));
}

TEST(Utf16Length, CountsCodeUnitsNotBytes) {
  EXPECT_EQ(utf16Length(""), 0u);
  EXPECT_EQ(utf16Length("Anon"), 4u);
  EXPECT_EQ(utf16Length("Zoë"), 3u);           // 4 bytes, one BMP character
  // Bytes would give 7 and characters 4, so only UTF-16 units give 5.
  EXPECT_EQ(utf16Length("Kai\xF0\x9F\x90\xA8"), 5u);  // a koala beyond the BMP: a surrogate pair
  EXPECT_EQ(utf16Length("bad\xFF"), 4u);       // a malformed byte counts as one character
}

TEST(EnglishDayName, NamesEveryDayOfAWeek) {
  const char* names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  // Half an hour before midnight UTC, so a day name taken in a time zone further east would
  // already be Tuesday.
  UtcTime monday = at("2026-04-06T23:30:00Z");
  for (int i = 0; i < 7; ++i) EXPECT_EQ(englishDayName(monday + std::chrono::days(i)), names[i]);
}

TEST(DeviceLocaleName, TakesTheFirstSetVariableWithoutCodeset) {
  auto env = [](std::map<std::string, std::string> vars) -> Environment {
    // Captures the map by copy, because the returned function outlives the parameter.
    return [vars](std::string_view name) -> std::optional<std::string> {
      auto it = vars.find(std::string(name));
      if (it == vars.end()) return std::nullopt;
      return it->second;
    };
  };
  EXPECT_EQ(deviceLocaleName(env({{"LANG", "de_DE.UTF-8@euro"}})), "de_DE");
  EXPECT_EQ(deviceLocaleName(env({{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "fr_CA"}})), "fr_CA");
  // An empty LC_ALL counts as unset, so the search goes on to LANG.
  EXPECT_EQ(deviceLocaleName(env({{"LANG", "en_GB"}, {"LC_ALL", ""}})), "en_GB");
  EXPECT_EQ(deviceLocaleName(env({{"LANG", "C.UTF-8"}})), "");
  EXPECT_EQ(deviceLocaleName(env({})), "");
  EXPECT_EQ(gameLocaleName("de_DE", env({{"LANG", "en_GB"}})), "de_DE");
  EXPECT_EQ(gameLocaleName(std::nullopt, env({{"LANG", "en_GB"}})), "en_GB");
}

}  // namespace
}  // namespace quorvalle
