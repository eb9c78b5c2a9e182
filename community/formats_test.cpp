#include "community/formats.h"

#include <gtest/gtest.h>

#include <climits>

namespace quorvalle::community {
namespace {

// Dereferences the parse result unchecked, so the text has to be a valid time.
UtcTime at(const char* text) {
  return *parseUtcTime(text);
}

// A December key read in January gave a negative slot, and an index out of the seven-day window.
TEST(DayPlace, OnlySlotsZeroToSixAndLastYearIsOld) {
  using Age = DayPlace::Age;
  // The slot is today minus the key: 100 - 94 = 6 is the last one inside, 100 - 93 = 7 is old. For
  // today 3 and key 365 the difference is negative, which means last year and not a slot.
  const struct {
    int today;
    const char* key;
    Age age;
    int slot;
  } cases[] = {
      {100, "100", Age::kInWindow, 0},
      {100, "94", Age::kInWindow, 6},
      {100, "93", Age::kOld, -1},
      {3, "365", Age::kOld, -1},
      {1, "366", Age::kOld, -1},
      {100, "101", Age::kOld, -1},
      {100, "099", Age::kInWindow, 1},
      {100, "x9", Age::kMalformed, -1},
      {100, "", Age::kMalformed, -1},
      {100, "-1", Age::kMalformed, -1},
      {100, "99999999999999999999", Age::kMalformed, -1},
      {100, " 99", Age::kMalformed, -1},
  };
  for (const auto& c : cases) {
    const DayPlace p = placeDay(c.today, c.key);
    EXPECT_EQ(p.age, c.age) << c.today << " / " << c.key;
    EXPECT_EQ(p.slot, c.slot) << c.today << " / " << c.key;
    // The short form has to agree with placeDay: a slot exactly when in the window, and empty for
    // old and malformed alike.
    EXPECT_EQ(challengeDaySlot(c.today, c.key).has_value(), c.age == Age::kInWindow);
  }
}

TEST(WeeklyTotal, AddsWithinTheWeekAndStartsAgainOtherwise) {
  // Monday first; week 1 holds four days of the new year, or (first rule) 1 January itself.
  const WeekRule fourDays{1, 4};
  const WeekRule firstOfJanuary{1, 1};
  // 2026-12-30 is a Wednesday (day 364); Monday 2026-12-28 is day 362.
  const struct {
    WeekRule rule;
    int previous;
    int lastPlayed;
    int score;
    const char* now;
    int total;
    int lastPlayedYear = 0;
  } cases[] = {
      {fourDays, 12, 362, 7, "2026-12-30T10:00:00Z", 19},  // Monday of the same week
      {fourDays, 12, 355, 7, "2026-12-30T10:00:00Z", 7},   // the week before
      {fourDays, 12, 0, 7, "2026-12-30T10:00:00Z", 7},     // never played
      {fourDays, 12, 364, 7, "2026-12-28T10:00:00Z", 7},   // the first day of the week starts again
      // Thursday 31 December and Friday 1 January are both in week 53 of 2026.
      {fourDays, 12, 365, 7, "2027-01-01T10:00:00Z", 19},
      {fourDays, 12, 360, 7, "2027-01-01T10:00:00Z", 7},  // Saturday 26 December: the week before
      {fourDays, INT_MAX, 362, 10, "2026-12-30T10:00:00Z", INT_MAX},
      // The total of week 53 was carried into week 1, whose board starts on 1 January.
      {firstOfJanuary, 12, 365, 7, "2027-01-01T10:00:00Z", 7},
      {firstOfJanuary, 12, 1, 7, "2027-01-03T10:00:00Z", 19},  // Friday to Sunday of week 1
      {firstOfJanuary, 12, 362, 7, "2026-12-31T10:00:00Z", 19},
      // Day 100 of last year is no day of this week; without its year it reads as today.
      {fourDays, 12, 100, 7, "2027-04-10T10:00:00Z", 7, 2026},
      {fourDays, 12, 100, 7, "2027-04-10T10:00:00Z", 19, 0},
  };
  for (const auto& c : cases) {
    const ByteOrderCulture culture(c.rule);
    EXPECT_EQ(weeklyChallengeTotal(c.previous, c.lastPlayed, c.score, culture, at(c.now), c.lastPlayedYear),
              c.total)
        << c.rule.minimalDays << " " << c.lastPlayed << " " << c.now;
  }
}

// A weekly best of 100 or more was read by its first two characters, so 13 replaced 126.
TEST(WeeklyBest, TheWholeLeadingTotalIsBeaten) {
  const struct {
    const char* stored;
    int total;
    const char* after;  // nullptr: the stored best stays
  } cases[] = {
      {"126AnnabelGB", 13, nullptr},
      {"126AnnabelGB", 126, nullptr},
      {"126AnnabelGB", 127, "127BertramGB"},
      {"99AnnabelGB", 100, "100BertramGB"},
      {"07AnnabelGB", 7, nullptr},
      {"07AnnabelGB", 8, "08BertramGB"},
      {"00 player AU", 1, "01BertramGB"},
      {"00 player AU", 0, nullptr},
      // A name that opens with digits: a total below 10 still reads as its two digits; a larger
      // one may read larger than it was ("12" then "99ers"), never smaller.
      {"0799ersGB", 8, "08BertramGB"},
      {"1299ersGB", 50, nullptr},
      // Whatever else the node holds is no total to keep.
      {"x7AnnGB", 1, "01BertramGB"},
      {"7", 1, "01BertramGB"},
      {"", 1, "01BertramGB"},
      {"99999999999999999999999AnnGB", INT_MAX, nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> after = beatenWeeklyBest(c.stored, c.total, "BertramGB");
    EXPECT_EQ(after.value_or("(stays)"), c.after ? c.after : "(stays)") << c.stored << " " << c.total;
  }
  const std::optional<WeeklyBest> best = parseWeeklyBest("126AnnabelGB");
  ASSERT_TRUE(best);
  EXPECT_EQ(best->total, 126);
  EXPECT_EQ(best->playerKey, "AnnabelGB");
}

TEST(ResultLines, LettersAndNumbers) {
  EXPECT_EQ(lettersResultLine("BRACKETS", "Annabel", "GB"), "8  BRACKETS  Annabel GB");
  // Four blanks: the two before the empty word and the two after it.
  EXPECT_EQ(lettersResultLine("", "Annabel", "GB"), "0    Annabel GB");
  EXPECT_EQ(numbersResultLine(10, "75*4", "300", false, "Annabel", "GB"),
            "10  75*4 = 300  Annabel GB");
  EXPECT_EQ(numbersResultLine(0, "", "", false, "Annabel", "GB"), "0 : Not Found  Annabel GB");
  EXPECT_EQ(numbersResultLine(0, "", "", true, "Annabel", "GB"), "0  Not Found  Annabel GB");
}

TEST(BoardValues, PaddingAndTotals) {
  EXPECT_EQ(badgeValue(7), "00007 ");
  EXPECT_EQ(badgeValue(100000), "100000 ");
  EXPECT_EQ(comboScoreValue(87), "087 ");
  EXPECT_EQ(comboScoreValue(140), "140 ");
  EXPECT_EQ(comboScoreValue(5), "005 ");
  EXPECT_EQ(comboScoreValue(0), "000 ");
  EXPECT_EQ(weeklyBestText(7, "AnnabelGB"), "07AnnabelGB");
  EXPECT_EQ(weeklyBestText(126, "AnnabelGB"), "126AnnabelGB");
  EXPECT_EQ(zeroPadded(INT64_MIN, 3), "-9223372036854775808");
  EXPECT_EQ(scoreEntry("00012 ", "AnnabelGB", true), "00012 AnnabelGB");
  EXPECT_EQ(scoreEntry("087 ", "AnnabelGB"), "087  AnnabelGB");
  EXPECT_EQ(comboEntryKey("087  AnnabelGB"), "AnnabelGB");
  EXPECT_EQ(comboEntryKey("No Players Yet").value_or("?"), "ayers Yet");
  EXPECT_EQ(comboEntryKey("087 "), std::nullopt);  // too short for its cut
}

// A combo percentage against a device score of 0 divided by zero, and a double beyond int was cast.
TEST(Percentages, DefinedForEveryScore) {
  using T = Game;
  const struct {
    T type;
    int64_t your, device, solved;
    const char* value;
  } cases[] = {
      {T::letters, 150, 120, 0, "0125%"}, {T::letters, 0, 120, 0, "0000%"},
      {T::letters, 50, 0, 0, "0000%"},    {T::numbers, 50, 0, 0, "00100%"},
      {T::numbers, 0, 0, 0, "00100%"},    {T::conundrum, 30, 0, 0, "00300%"},
      {T::wordMix, 0, 0, 4, "00400%"},    {T::letters, 2, 3, 0, "0066%"},
      {T::combo, 40, 0, 0, "0100%"},      {T::combo, 0, 0, 0, "0100%"},
      {T::combo, 0, 50, 0, "0000%"},      {T::combo, INT64_MAX, 1, 0, "99999999%"},
      {T::combo, -5, 10, 0, "0000%"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(percentageValue(c.type, percentageAgainstDevice(c.type, c.your, c.device, c.solved)),
              c.value)
        << int(c.type) << " " << c.your << "/" << c.device;
  EXPECT_EQ(percentageLevelSlot(T::letters, 5), 4);
  EXPECT_EQ(percentageLevelSlot(T::numbers, 0), 0);
  EXPECT_EQ(percentageLevelSlot(T::wordMix, 3), 0);
}

TEST(Ranking, BoardsAndResultLines) {
  const ByteOrderCulture bytes;
  TextList badges{"00007 AnnGB", "00012 BobUS", "00003 CyFR"};
  rankByCulture(badges, bytes);
  EXPECT_EQ(badges, (TextList{"00012 BobUS", "00007 AnnGB", "00003 CyFR"}));
  TextList letters{"7  STEWING  AnnGB", "9  BRACKETED  BobUS", "8  ABSENTEE  CyFR"};
  rankByCulture(letters, bytes);
  EXPECT_EQ(letters.front(), "9  BRACKETED  BobUS");
  // As plain text "10" would sort below "7", because '1' comes before '7'; natural order compares
  // the whole numbers.
  TextList numbers{"10  75*4 = 300  A GB", "7  3+4 = 7  B GB", "0 : Not Found  C GB",
                   "5  9*9 = 81  D GB"};
  rankNaturally(numbers, bytes);
  EXPECT_EQ(numbers, (TextList{"10  75*4 = 300  A GB", "7  3+4 = 7  B GB", "5  9*9 = 81  D GB",
                               "0 : Not Found  C GB"}));
}

TEST(Names, ForbiddenAndUnnamed) {
  // One name for each forbidden character, so a failure shows which one was let through.
  for (const char* name : {"Ann.Bee", "a$b", "a#b", "[ab", "ab]", "a/b"})
    EXPECT_TRUE(hasForbiddenCharacter(name)) << name;
  EXPECT_FALSE(hasForbiddenCharacter("Annabel Lee"));
  EXPECT_FALSE(isNamedPlayer("Anon"));
  EXPECT_FALSE(isNamedPlayer("notoleaderboards"));
  EXPECT_TRUE(isNamedPlayer("Annabel"));
  EXPECT_EQ(playerKey("Annabel", "GB"), "AnnabelGB");
  EXPECT_EQ(challengePlayerKey("Annabel", "GB"), "Annabel GB");
}

}  // namespace
}  // namespace quorvalle::community
