/*
 * Pins the exact texts, slots and totals of the formats by comparing them with literal results,
 * mostly through tables of cases run in a loop. The expected strings double as the stored layout:
 * the readers cut and sort these texts by position, so a changed width or blank here also changes
 * how stored entries are read and ranked. The tests share no state, and a ByteOrderCulture stands
 * in where a culture is needed.
 */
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
  const ByteOrderCulture monday(WeekRule{1, 4});
  // 2026-12-30 is a Wednesday (day 364); Monday 2026-12-28 is day 362.
  const UtcTime wednesday = at("2026-12-30T10:00:00Z");
  // On day 364 the week began on day 362, so a last play on 362 keeps the 12 and gives 12 + 7 =
  // 19, while 355 leaves just the 7. On 1 January, day 365 lies after today and so counts as 31
  // December, still in the same Monday week.
  const struct {
    int previous;
    int lastPlayed;
    int score;
    const char* now;
    int total;
  } cases[] = {
      {12, 362, 7, "2026-12-30T10:00:00Z", 19},  // Monday of the same week
      {12, 355, 7, "2026-12-30T10:00:00Z", 7},   // the week before
      {12, 0, 7, "2026-12-30T10:00:00Z", 7},     // never played
      {12, 364, 7, "2026-12-28T10:00:00Z", 7},   // the first day of the week starts again
      {12, 365, 7, "2027-01-01T10:00:00Z",
       19},  // Thursday 31 December, same week as Friday 1 January
      {12, 360, 7, "2027-01-01T10:00:00Z", 7},  // Saturday 26 December: the week before
      {INT_MAX, 362, 10, "2026-12-30T10:00:00Z", INT_MAX},
  };
  (void)wednesday;
  for (const auto& c : cases)
    EXPECT_EQ(weeklyChallengeTotal(c.previous, c.lastPlayed, c.score, monday, at(c.now)), c.total)
        << c.lastPlayed << " " << c.now;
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
  // Five is a minimum width, so a larger total keeps its six digits.
  EXPECT_EQ(badgeValue(100000), "100000 ");
  EXPECT_EQ(comboScoreValue(87), "087 ");
  EXPECT_EQ(comboScoreValue(140), "140 ");
  EXPECT_EQ(weeklyBestText(7, "AnnabelGB"), "07AnnabelGB");
  EXPECT_EQ(weeklyBestText(126, "AnnabelGB"), "126AnnabelGB");
  // This value has no positive counterpart in 64 bits, so the padding can't simply negate it.
  EXPECT_EQ(zeroPadded(INT64_MIN, 3), "-9223372036854775808");
  EXPECT_EQ(weeklyBestTotal("00 player AU"), 0);
  EXPECT_EQ(weeklyBestTotal("126AnnabelGB"), 12);  // only the first two characters count
  EXPECT_EQ(weeklyBestTotal("7"), std::nullopt);
  EXPECT_EQ(weeklyBestTotal("x7AnnGB"), std::nullopt);
  EXPECT_EQ(scoreEntry("00012 ", "AnnabelGB", true), "00012 AnnabelGB");
  // The score's own blank and the separator make two, which puts the key at character 5, where
  // comboEntryKey cuts.
  EXPECT_EQ(scoreEntry("087 ", "AnnabelGB"), "087  AnnabelGB");
  EXPECT_EQ(comboEntryKey("087  AnnabelGB"), "AnnabelGB");
  // The cut goes by position alone: a text that is no entry but is long enough still yields its
  // tail.
  EXPECT_EQ(comboEntryKey("No Players Yet").value_or("?"), "ayers Yet");
  EXPECT_EQ(comboEntryKey("087 "), std::nullopt);  // too short for its cut
}

// A combo percentage against a device score of 0 divided by zero, and a double beyond int was cast.
TEST(Percentages, DefinedForEveryScore) {
  using T = PercentageType;
  // 150 * 100 / 120 is 125, and 2 * 100 / 3 is cut to 66, not rounded. INT64_MAX * 100 would
  // overflow, so the cap has to hold without that product wrapping; -5 against 10 would be -50 and
  // becomes 0.
  const struct {
    T type;
    int64_t your, device, solved;
    const char* value;
  } cases[] = {
      {T::kLetters, 150, 120, 0, "0125%"}, {T::kLetters, 0, 120, 0, "0000%"},
      {T::kLetters, 50, 0, 0, "0000%"},    {T::kNumbers, 50, 0, 0, "00100%"},
      {T::kNumbers, 0, 0, 0, "00100%"},    {T::kConundrum, 30, 0, 0, "00300%"},
      {T::kWordmix, 0, 0, 4, "00400%"},    {T::kLetters, 2, 3, 0, "0066%"},
      {T::kCombo, 40, 0, 0, "0100%"},      {T::kCombo, 0, 0, 0, "0100%"},
      {T::kCombo, 0, 50, 0, "0000%"},      {T::kCombo, INT64_MAX, 1, 0, "99999999%"},
      {T::kCombo, -5, 10, 0, "0000%"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(percentageValue(c.type, percentageAgainstDevice(c.type, c.your, c.device, c.solved)),
              c.value)
        << int(c.type) << " " << c.your << "/" << c.device;
  EXPECT_EQ(percentageLevelSlot(T::kLetters, 5), 4);
  EXPECT_EQ(percentageLevelSlot(T::kNumbers, 0), 0);
  EXPECT_EQ(percentageLevelSlot(T::kWordmix, 3), 0);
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
