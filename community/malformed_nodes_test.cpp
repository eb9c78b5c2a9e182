// Whatever another device (or a hostile one) left in the database, the reads skip what is malformed
// and keep what is well-formed: no crash, no index out of range. Run under the address sanitizer
// too.
#include <gtest/gtest.h>

#include "community/community.h"
#include "community/community_test_support.h"
#include "community/formats.h"

namespace quorvalle::community {
namespace {

using testing::CommunityDevice;
using testing::kTestDay;

// Nine texts are what readSubmitted asks for in a letters game. The row with eight letters fails
// because child "8" is missing.
const TextList kLetters{"S", "T", "R", "E", "A", "M", "I", "N", "G"};
// Six numbers and then the target, 417. readSubmitted asks for all seven, so the row that stores
// just six is refused as a whole day.
const TextList kNumbers{"100", "75", "3", "6", "2", "9", "417"};
// Days are keyed by their plain decimal number. A day's slot in the caches is its distance from
// today, so the row written at kTestDay - 4 is looked for in slot 4.
const std::string kToday = std::to_string(kTestDay);

// Builds a day whose letters are complete. Some rows then spoil one part by calling with again on
// the result, so a refusal can be put down to that part.
TreeValue lettersDay(TreeValue players) {
  return TreeValue()
      .with("LettersToSubmit", TreeValue::textList(kLetters))
      .with("players", std::move(players));
}
// One player with one result line, keyed with a blank between name and country as
// challengePlayerKey does. Rows add further players beside it through with.
TreeValue onePlayer(const char* line = "3  TEA  Ann GB") {
  return TreeValue().with("Ann GB", TreeValue::text(line));
}
// A node with a child, for places where a reader expects a text. The readers test hasChildren to
// skip such an entry or to refuse the list it belongs to.
TreeValue branch() {
  return TreeValue().with("x", TreeValue::text("y"));
}

// Leaves the string untouched, since this backend has no reason to report.
struct Embedded {
  static std::unique_ptr<testing::SharedDatabase> open(std::string&) {
    return testing::SharedDatabase::embedded();
  }
};
// A null result means that this backend can't be used here, with the reason in the string. The
// test is then skipped and not failed.
struct Redis {
  static std::unique_ptr<testing::SharedDatabase> open(std::string& why) {
    return testing::SharedDatabase::redis(why);
  }
};
// The fixture holds nothing and just carries the backend as TypeParam. The test body opens its own
// database and device, so both backends meet the same rows and the same expectations.
template <typename Backend>
class MalformedNodes : public ::testing::Test {};
using Backends = ::testing::Types<Embedded, Redis>;
// GoogleTest asks GetName for a label to use in the test's name in place of the type's index.
// Whatever is not Embedded is labelled Redis, so a further backend needs its own case here.
class BackendNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, Embedded> ? "Embedded" : "Redis";
  }
};
TYPED_TEST_SUITE(MalformedNodes, Backends, BackendNames);

// Reading a node without its letters, a posted game with fewer result lines than players, a key
// that is not a number, or an entry too short for its cut indexed past the end of what was there.
TYPED_TEST(MalformedNodes, EveryReadSkipsThemAndKeepsTheRest) {
  std::string why;
  const std::unique_ptr<testing::SharedDatabase> database = TypeParam::open(why);
  if (!database) GTEST_SKIP() << why;
  // The exact list sizes expected below hold only if no other run's nodes lie under the same base,
  // hence a fresh key for this run.
  const std::string base = quorvalle::testing::uniqueKey("malformed");
  // This player makes the post near the end of the test, which is why the weekly best expected
  // there closes with AnnabelGB.
  CommunityDevice d(*database, base, Player{"Annabel", "GB", kTestDay, Game::numbers},
                    std::string("Annabel"));

  // Well-formed rows stand among the broken ones so that a read which drops everything fails as
  // well. The weekly rows take their key from the device's own culture and clock, so that they
  // land in the week its reads ask for.
  const struct {
    const char* what;
    std::string path;
    TreeValue value;
  } rows[] = {
      // Daily challenges: slot 1 gets a well-formed day; every other day is broken.
      {"a well-formed day", "LettersChallengeNew/" + std::to_string(kTestDay - 1),
       lettersDay(onePlayer())},
      {"no letters", "LettersChallengeNew/" + kToday, TreeValue().with("players", onePlayer())},
      {"eight letters", "LettersChallengeNew/" + std::to_string(kTestDay - 2),
       TreeValue()
           .with("LettersToSubmit", TreeValue::textList({"A", "B", "C", "D", "E", "F", "G", "H"}))
           .with("players", onePlayer())},
      {"a letter holding children", "LettersChallengeNew/" + std::to_string(kTestDay - 3),
       lettersDay(onePlayer())
           .with("LettersToSubmit", TreeValue::textList(kLetters).with("4", branch()))},
      {"a result line holding children", "LettersChallengeNew/" + std::to_string(kTestDay - 4),
       lettersDay(onePlayer().with("Bob GB", branch()))},
      {"a day that is not a number", "LettersChallengeNew/tuesday", lettersDay(onePlayer())},
      {"a day too large for any int", "LettersChallengeNew/99999999999999",
       lettersDay(onePlayer())},
      {"a day of last year", "LettersChallengeNew/365", lettersDay(onePlayer())},
      {"day zero", "LettersChallengeNew/0", lettersDay(onePlayer())},
      {"a numbers day without its target", "NumbersChallengeNew/" + kToday,
       TreeValue()
           .with("NumbersToSubmit", TreeValue::textList({"1", "2", "3", "4", "5", "6"}))
           .with("players", onePlayer())},
      {"a challenge root that is a text", "SupremeNumbersChallengeNew", TreeValue::text("oops")},
      // Posted games.
      {"a well-formed letters game", "LettersAndroid/-good",
       postedGameValue(Game::letters, {"3  TEA  Ann GB"}, kLetters, {"Ann"})},
      {"fewer result lines than players", "LettersAndroid/-fewerlines",
       postedGameValue(Game::letters, {"3  TEA  Ann GB"}, kLetters, {"Ann", "Bob", "Cy"})},
      {"players with a gap", "LettersAndroid/-gap",
       postedGameValue(Game::letters, {"3  TEA  Ann GB", "1  A  Bob GB"}, kLetters, {"Ann"})
           .with("players",
                 TreeValue().with("0", TreeValue::text("Ann")).with("2", TreeValue::text("Bob")))},
      {"a game without players", "LettersAndroid/-noplayers",
       TreeValue().with("LettersToSubmit", TreeValue::textList(kLetters))},
      {"a game that is a text", "LettersAndroid/-text", TreeValue::text("game")},
      {"a numbers game without numbers", "NumbersAndroid/-nonumbers",
       TreeValue()
           .with("players", TreeValue::textList({"Ann"}))
           .with("playercountryandcalculations", TreeValue::textList({"0"}))},
      {"a well-formed numbers game", "NumbersAndroid/-good",
       postedGameValue(Game::numbers, {"0 : Not Found  Ann GB"}, kNumbers, {"Ann"})},
      // Boards.
      {"a badge entry holding children", "BadgesNew/" + kToday + "/BobGB", branch()},
      {"a badge entry", "BadgesNew/" + kToday + "/AnnGB", TreeValue::text("00003 ")},
      // Values without their writer's form sorted above every real entry.
      {"a badge entry of letters", "BadgesNew/" + kToday + "/EveGB", TreeValue::text("zzzzz ")},
      {"a badge entry without its blank", "BadgesNew/" + kToday + "/FayGB",
       TreeValue::text("99999")},
      {"a badge entry with more after", "BadgesNew/" + kToday + "/GusGB",
       TreeValue::text("99999 x")},
      {"a badge entry of a blank alone", "BadgesNew/" + kToday + "/HalGB", TreeValue::text(" ")},
      {"a percentage without its %", "PercentageNew/" + kToday + "/0/0/EveGB",
       TreeValue::text("9999")},
      {"a percentage of letters", "PercentageNew/" + kToday + "/0/0/FayGB",
       TreeValue::text("zz%")},
      {"a percentage with a blank", "PercentageNew/" + kToday + "/0/0/GusGB",
       TreeValue::text("9999 ")},
      {"a combo entry of letters", "ComboChallengeNew/" + std::to_string(kTestDay - 1) + "/EveGB",
       TreeValue::text("zzz ")},
      {"a percentage type that is not a number", "PercentageNew/" + kToday + "/letters/0/AnnGB",
       TreeValue::text("0100%")},
      {"a percentage type beyond combo", "PercentageNew/" + kToday + "/9/0/AnnGB",
       TreeValue::text("0100%")},
      {"a word mix level beyond its one slot", "PercentageNew/" + kToday + "/3/4/AnnGB",
       TreeValue::text("00100%")},
      {"a percentage level that is a text", "PercentageNew/" + kToday + "/0/1",
       TreeValue::text("0100%")},
      {"a percentage entry", "PercentageNew/" + kToday + "/0/0/AnnGB", TreeValue::text("0100%")},
      {"a combo day that is not a number", "ComboChallengeNew/today/AnnGB",
       TreeValue::text("087 ")},
      {"a combo entry too short for its cut",
       "ComboChallengeNew/" + std::to_string(kTestDay - 1) + "/B", TreeValue::text("")},
      {"a combo entry holding children",
       "ComboChallengeNew/" + std::to_string(kTestDay - 1) + "/CyGB", branch()},
      {"a combo day of last year", "AdvancedComboChallengeNew/366/AnnGB", TreeValue::text("087 ")},
      {"a weekly best holding children",
       "BestLettersChallengeAndroid/" + weekOfYearKey(d.culture, d.clock.now()), branch()},
      {"a weekly best too short",
       "BestNumbersChallengeAndroid/" + weekOfYearKey(d.culture, d.clock.now()),
       TreeValue::text("7")},
      {"a hall of fame that is a text", "halloffamenewest/letters", TreeValue::text("AnnGB")},
      {"a today's combo entry holding children", "ComboChallengeNew/" + kToday + "/DeeGB",
       branch()},
  };
  for (const auto& row : rows) d.raw(row.path).setValue(row.value);
  ASSERT_TRUE(d.deliver());

  // Every read and the listener, before the arrays exist and after.
  d.community->getCurrentAdvancedLetterChallengeGames();
  // This answer has to arrive while the arrays are still missing. Delivered after
  // writePlaceholders, it would no longer exercise that case.
  ASSERT_TRUE(d.deliver());
  EXPECT_FALSE(d.caches.advancedLetterChallengeData);  // arrived before the arrays: nothing made up
  // Has to come before the reads that follow, because their results go into these arrays. Slots
  // that get no accepted day keep the kNoPlayersYet entry checked below.
  d.community->writePlaceholders();
  d.community->startUpFetch();
  // Takes in the supreme numbers kind, whose root holds a text where days are expected.
  for (Challenge kind : kDayGameChallenges) d.community->readChallengeDays(kind);
  d.community->getYesterdaysComboChallengeGames();
  d.community->getYesterdaysAdvancedComboChallengeGames();
  d.community->attachComboListener(false);
  // The callback sets this flag by reference, so it has to outlive the delivery that runs the
  // callback.
  bool tableOpened = false;
  d.community->readPostedGamesForTable(Game::numbers, [&] { tableOpened = true; });
  // Asks for one refused and one accepted game by id. The list must still end up with "-good" once
  // and without "-fewerlines".
  d.community->readPostedGame(Game::letters, "-fewerlines");
  d.community->readPostedGame(Game::letters, "-good");
  ASSERT_TRUE(d.deliver());

  const auto& letters = *d.caches.letterChallengeData;
  EXPECT_EQ(letters[1].words, (TextList{"3  TEA  Ann GB"}));
  // Slot 0 has no letters, slot 2 has eight, and slot 3 has a letter with children. Nothing was
  // written for slots 5 and 6. All five keep the placeholder.
  for (size_t slot : {0u, 2u, 3u, 5u, 6u})
    EXPECT_EQ(letters[slot].players, (TextList{kNoPlayersYet})) << slot;
  EXPECT_EQ(letters[4].players, (TextList{"Ann GB"}));  // the line holding children is left out
  // Today's numbers stop after six texts, so the look for child "6" fails and the day is dropped
  // although its player is well-formed.
  EXPECT_EQ(d.caches.numberChallengeData->at(0).players, (TextList{kNoPlayersYet}));
  EXPECT_EQ(d.caches.supremeNumberChallengeData->at(0).players, (TextList{kNoPlayersYet}));

  // An assertion that stops the test, because the lines below dereference both lists and take
  // their front.
  ASSERT_TRUE(d.caches.letterData && d.caches.numberData);
  // One of five letters games survives. "-fewerlines" has three players and one line, "-gap" has
  // two players but no child "1", "-noplayers" has a count of 0, and "-text" has no letters to
  // read.
  ASSERT_EQ(d.caches.letterData->size(), 1u);
  EXPECT_EQ(d.caches.letterData->front().gameid, "-good");
  ASSERT_EQ(d.caches.numberData->size(), 1u);
  EXPECT_EQ(d.caches.numberData->front().gameid, "-good");
  EXPECT_TRUE(tableOpened);

  // The stored "00003 " already ends in a blank, so a badge entry joins value and key without
  // adding another.
  EXPECT_EQ(d.caches.badgesData, (TextList{"00003 AnnGB"}));
  // A percentage has no blank of its own, so "0100%" and "AnnGB" are joined with one.
  EXPECT_EQ(*d.caches.letterspercentageData[0], (TextList{"0100% AnnGB"}));
  // Level slot 1 was stored as a text with no players below it, so no list is made for it.
  EXPECT_FALSE(d.caches.letterspercentageData[1]);
  // Word mix has a single slot, so the stored level 4 must not make the list grow.
  EXPECT_EQ(d.caches.wordmixpercentageData.size(), 1u);
  EXPECT_TRUE(d.caches.comboData[1]->empty());  // an empty value is no combo score either
  // Works on the caches just checked: with nobody on yesterday's board there is no place to
  // reward.
  EXPECT_EQ(comboTopFiveReward(false, d.caches, "AnnabelGB", 0, 0, kTestDay).step,
            TopFiveOutcome::Step::kNoReward);
  EXPECT_TRUE(d.caches.comboData[0]->empty());  // today's only entry holds children
  // A node with children has no text to show, so the placeholder stays. The short "7" below is a
  // text and is shown as stored, although it can't be parsed as a best.
  EXPECT_EQ(d.caches.bestWeeklyLetterChallengePlayer, kWeeklyBestPlaceholder);
  EXPECT_EQ(d.caches.bestWeeklyNumberChallengePlayer, "7");
  EXPECT_TRUE(d.caches.hallOfFameLetters.empty());

  // A post against the short weekly best still works, and replaces it.
  d.community->postChallengeResult(Challenge::numbers, kNumbers, "5  1+2 = 3  Annabel GB", 5,
                                   0, 0);
  ASSERT_TRUE(d.deliver());  // the comparison is made with the stored best, on its answer
  // "7" holds no total to compare with, so any posted total replaces it. Totals are padded to two
  // digits, which turns 5 into "05".
  EXPECT_EQ(d.caches.bestWeeklyNumberChallengePlayer, "05AnnabelGB");

  // The administrator's read removed last year's days and left the odd keys alone.
  TextList days;
  for (const auto& day : d.readRaw("LettersChallengeNew")->children()) days.push_back(day.key());
  // 365 lies after kTestDay, so placeDay counts it as a day of last year. "tuesday" is malformed
  // and not old, which is why it must still be there once.
  EXPECT_EQ(std::count(days.begin(), days.end(), "365"), 0);
  EXPECT_EQ(std::count(days.begin(), days.end(), "tuesday"), 1);
}

}  // namespace
}  // namespace quorvalle::community
