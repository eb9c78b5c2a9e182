// Two devices sharing one database, on the embedded backend and on Redis (skipped unless
// QUORVALLE_TEST_REDIS names a server; scripts/ci-redis.sh starts one): posted games travel from
// one player to another and back, two players' daily challenges meet in the records and the weekly
// bests, the combo boards' top five are rewarded once a day, and the administrator's maintenance
// keeps the newest 50 posted games and the last seven days.
#include "community/community.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <sstream>

#include "community/community_test_support.h"
#include "community/formats.h"
#include "platform/treedb/redis_connection.h"
#include "platform/treedb/redis_wire.h"

namespace quorvalle::community {
namespace {

using testing::CommunityDevice;
using testing::kTestDay;
using testing::SharedDatabase;

// Test backend running in the process. Its open() needs no server and leaves the reason string
// untouched, so the parameter has no name.
struct Embedded {
  static std::unique_ptr<SharedDatabase> open(std::string&) { return SharedDatabase::embedded(); }
};
// Test backend on a Redis server. A null result tells SetUp to skip the test, with the text left
// in `why` as the reason shown.
struct Redis {
  static std::unique_ptr<SharedDatabase> open(std::string& why) {
    return SharedDatabase::redis(why);
  }
};

// Nine tiles, compared whole with what the other device reads back. Unqualified kLetters is this
// list; GameKind::kLetters and ChallengeKind::kLetters are enumerators.
const TextList kLetters{"S", "T", "R", "E", "A", "M", "I", "N", "G"};
// Six numbers followed by the target, 417, which the result lines below repeat.
const TextList kNumbers{"100", "75", "3", "6", "2", "9", "417"};

Player named(const std::string& name, int day = kTestDay) {
  return Player{name, "GB", day, std::nullopt};
}

// Runs each test below once per backend. The devices of a test share one database and one base
// key, so what one posts the others can read, while each keeps its own Caches.
template <typename Backend>
class CommunityTwoDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    database_ = Backend::open(why);
    // GTEST_SKIP returns from SetUp and gtest then leaves the test body out, so add() is not
    // reached with a null database_.
    if (!database_) GTEST_SKIP() << why;
    // A Redis server outlives a single test, so each test works below its own key; leftovers from
    // another test would upset exact counts such as the 53 posted games.
    base_ = quorvalle::testing::uniqueKey("community");
  }

  // `admin` is the administrator name configured on the device, not a role given to this player:
  // maintenance is on only where it equals the player's display name. The returned reference stays
  // valid when more devices are added, because the vector holds pointers and only those move.
  CommunityDevice& add(Player player, std::optional<std::string> admin = std::nullopt) {
    devices_.push_back(
        std::make_unique<CommunityDevice>(*database_, base_, std::move(player), std::move(admin)));
    return *devices_.back();
  }

  // Declared before devices_ and therefore destroyed after them: every device is built on a
  // reference to this database.
  std::unique_ptr<SharedDatabase> database_;
  std::string base_;
  std::vector<std::unique_ptr<CommunityDevice>> devices_;
};

using Backends = ::testing::Types<Embedded, Redis>;
class BackendNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    // Any type other than Embedded is labelled Redis, so a third backend needs a branch of its own
    // here.
    return std::is_same_v<T, Embedded> ? "Embedded" : "Redis";
  }
};
TYPED_TEST_SUITE(CommunityTwoDevices, Backends, BackendNames);

TYPED_TEST(CommunityTwoDevices, PostedGamesArePlayedByAnotherPlayerAndRankedForBoth) {
  CommunityDevice& a = this->add(named("Annabel"));
  CommunityDevice& b = this->add(named("Bertram", kTestDay));
  b.player.localeVal = "US";

  const std::string lettersId = a.community->postGame(Game::letters, kLetters,
                                                      lettersResultLine("STREAM", "Annabel", "GB"));
  const std::string numbersId =
      a.community->postGame(Game::numbers, kNumbers,
                            numbersResultLine(7, "75*4+100+9+6+2", "417", true, "Annabel", "GB"));
  ASSERT_FALSE(lettersId.empty());
  ASSERT_TRUE(a.deliver());

  // B opens the posted letters games: the list arrives whole and the table may open.
  b.player.postedGamePlayed = Game::letters;
  int tablesOpened = 0;
  b.community->readPostedGamesForTable(Game::letters, [&] { ++tablesOpened; });
  EXPECT_EQ(tablesOpened, 0);
  b.community->getCurrentNumberGames();
  ASSERT_TRUE(b.deliver());
  EXPECT_EQ(tablesOpened, 1);
  ASSERT_TRUE(b.caches.letterData && b.caches.numberData);
  ASSERT_EQ(b.caches.letterData->size(), 1u);
  const lettersModel& game = b.caches.letterData->front();
  EXPECT_EQ(game.gameid, lettersId);
  EXPECT_EQ(game.lettersSubmitted, kLetters);
  EXPECT_EQ(game.players, (TextList{"Annabel"}));
  ASSERT_EQ(b.caches.numberData->size(), 1u);
  EXPECT_EQ(b.caches.numberData->front().numbersSubmitted, kNumbers);

  // B finds a longer word and a better calculation (10 beats 7: natural order, not text order).
  ASSERT_TRUE(b.community->postGameResult(Game::letters, lettersId, kLetters,
                                          lettersResultLine("STREAMING", "Bertram", "US")));
  ASSERT_TRUE(b.community->postGameResult(
      Game::numbers, numbersId, kNumbers,
      numbersResultLine(10, "75*4+100+9+6+2", "417", false, "Bertram", "US")));
  EXPECT_FALSE(
      b.community->postGameResult(Game::letters, "-nosuchgame", kLetters, "1  A  Bertram US"));
  ASSERT_TRUE(b.deliver());

  a.community->readPostedGamesForTable(Game::letters, [&] { ++tablesOpened; });
  a.community->getCurrentNumberGames();
  ASSERT_TRUE(a.deliver());
  EXPECT_EQ(tablesOpened, 1);  // A is not in the posted-games mode
  ASSERT_TRUE(a.caches.letterData && a.caches.letterData->size() == 1u);
  EXPECT_EQ(a.caches.letterData->front().players, (TextList{"Annabel", "Bertram"}));
  EXPECT_EQ(a.caches.letterData->front().words,
            (TextList{"9  STREAMING  Bertram US", "6  STREAM  Annabel GB"}));
  ASSERT_TRUE(a.caches.numberData && a.caches.numberData->size() == 1u);
  EXPECT_EQ(a.caches.numberData->front().players, (TextList{"Annabel", "Bertram"}));
  EXPECT_EQ(a.caches.numberData->front().words, (TextList{"10  75*4+100+9+6+2 = 417  Bertram US",
                                                          "7  75*4+100+9+6+2 = 417  Annabel GB"}));
}

// A replay's result overwrote the game from the copy read when the table opened, so a result that
// another player posted meanwhile was lost; and a replay of a game removed meanwhile wrote a new,
// partial game node.
TYPED_TEST(CommunityTwoDevices, ResultsPostedMeanwhileStayAndRemovedGamesStayRemoved) {
  CommunityDevice& a = this->add(named("Annabel"));
  CommunityDevice& b = this->add(named("Bertram"));
  CommunityDevice& c = this->add(named("Cyrille"));
  const std::string kept = a.community->postGame(Game::letters, kLetters,
                                                 lettersResultLine("TEA", "Annabel", "GB"));
  const std::string removed = a.community->postGame(Game::letters, kLetters,
                                                    lettersResultLine("SEA", "Annabel", "GB"));
  ASSERT_TRUE(a.deliver());
  for (CommunityDevice* d : {&b, &c}) {
    d->community->getCurrentLetterGames();
    ASSERT_TRUE(d->deliver());
  }
  ASSERT_TRUE(c.community->postGameResult(Game::letters, kept, kLetters,
                                          lettersResultLine("STEAM", "Cyrille", "GB")));
  ASSERT_TRUE(c.deliver());
  a.raw("LettersAndroid/" + removed).removeValue();
  ASSERT_TRUE(a.deliver());
  // B's list still holds both games as they were when B opened the table.
  ASSERT_TRUE(b.community->postGameResult(Game::letters, kept, kLetters,
                                          lettersResultLine("MEATS", "Bertram", "GB")));
  ASSERT_TRUE(b.community->postGameResult(Game::letters, removed, kLetters,
                                          lettersResultLine("SEAT", "Bertram", "GB")));
  ASSERT_TRUE(b.deliver());
  // B's own record already shows the game as it now is.
  EXPECT_EQ(b.caches.letterData->at(0).players, (TextList{"Annabel", "Cyrille", "Bertram"}));

  a.community->getCurrentLetterGames();
  ASSERT_TRUE(a.deliver());
  ASSERT_EQ(a.caches.letterData->size(), 1u);
  EXPECT_EQ(a.caches.letterData->front().gameid, kept);
  EXPECT_EQ(a.caches.letterData->front().players, (TextList{"Annabel", "Cyrille", "Bertram"}));
  EXPECT_EQ(a.caches.letterData->front().words,
            (TextList{"5  STEAM  Cyrille GB", "5  MEATS  Bertram GB", "3  TEA  Annabel GB"}));
}

// Ten players finishing a replay of one posted game at about the same moment overwrote each
// other's results: each read the game, added its line and wrote the whole game back.
TYPED_TEST(CommunityTwoDevices, ResultsPostedToOneGameAtOnceAreAllKept) {
  CommunityDevice& poster = this->add(named("Annabel"));
  const std::string game = poster.community->postGame(Game::letters, kLetters,
                                                      lettersResultLine("TEA", "Annabel", "GB"));
  ASSERT_TRUE(poster.deliver());
  constexpr int kPlayers = 10;
  std::vector<CommunityDevice*> players;
  for (int i = 0; i < kPlayers; ++i) {
    CommunityDevice& d = this->add(named("Player" + std::to_string(i)));
    d.community->getCurrentLetterGames();
    ASSERT_TRUE(d.deliver());
    players.push_back(&d);
  }
  for (int i = 0; i < kPlayers; ++i)
    ASSERT_TRUE(players[i]->community->postGameResult(
        Game::letters, game, kLetters, lettersResultLine("STEAM", "Player" + std::to_string(i), "GB")));
  for (CommunityDevice* d : players) ASSERT_TRUE(d->deliver());

  poster.community->getCurrentLetterGames();
  ASSERT_TRUE(poster.deliver());
  ASSERT_EQ(poster.caches.letterData->size(), 1u);
  const lettersModel& kept = poster.caches.letterData->front();
  TextList expected{"Annabel"};
  for (int i = 0; i < kPlayers; ++i) expected.push_back("Player" + std::to_string(i));
  TextList stored = kept.players;
  std::sort(stored.begin() + 1, stored.end());  // the poster first, then in the order they landed
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(kept.words.size(), size_t(kPlayers + 1));
  EXPECT_EQ(kept.words.back(), "3  TEA  Annabel GB");
}

// A weekly total was compared with the best this device had read earlier, so a lower total
// replaced a best another player had set since.
TYPED_TEST(CommunityTwoDevices, TheWeeklyBestIsComparedWithTheStoredOne) {
  CommunityDevice& a = this->add(named("Annabel"));
  CommunityDevice& b = this->add(named("Bertram"));
  for (CommunityDevice* d : {&a, &b}) {
    d->community->getCurrentNumberChallengeGames();
    ASSERT_TRUE(d->deliver());
  }
  EXPECT_EQ(a.caches.bestWeeklyNumberChallengePlayer, kWeeklyBestPlaceholder);
  b.community->postChallengeResult(Challenge::numbers, kNumbers,
                                   numbersResultLine(10, "100*3+75+9*6-2", "417", false, "Bertram", "GB"), 10, 0, 0);
  ASSERT_TRUE(b.deliver());
  // A still holds the week's best as it read it (none), and scores less.
  a.community->postChallengeResult(Challenge::numbers, kNumbers,
                                   numbersResultLine(7, "75*4+100+9+6+2", "417", false, "Annabel", "GB"), 7, 0, 0);
  ASSERT_TRUE(a.deliver());
  const std::string week = weekOfYearKey(a.culture, a.clock.now());
  EXPECT_EQ(a.readRaw("BestNumbersChallengeAndroid/" + week)->text(), "10BertramGB");
  EXPECT_EQ(a.caches.bestWeeklyNumberChallengePlayer, "10BertramGB");
}

// The re-read of one posted game put its record at the index chosen before the read, in a list that
// another read had replaced meanwhile: the wrong game's slot was overwritten.
TYPED_TEST(CommunityTwoDevices, OneGameReReadLandsOnTheGameWithTheSameId) {
  CommunityDevice& a = this->add(named("Annabel"));
  CommunityDevice& b = this->add(named("Bertram"));
  const std::string first = a.community->postGame(Game::letters, kLetters,
                                                  lettersResultLine("TEA", "Annabel", "GB"));
  const std::string second = a.community->postGame(Game::letters, kLetters,
                                                   lettersResultLine("MEAT", "Annabel", "GB"));
  ASSERT_TRUE(a.deliver());
  b.community->getCurrentLetterGames();
  ASSERT_TRUE(b.deliver());
  ASSERT_TRUE(b.community->postGameResult(Game::letters, second, kLetters,
                                          lettersResultLine("STEAMING", "Bertram", "GB")));
  ASSERT_TRUE(b.deliver());

  b.community->readPostedGame(Game::letters, second);
  // Before it delivers, the list is replaced by one in another order.
  lettersModel placeholderOfSecond = b.caches.letterData->at(1);
  lettersModel firstRecord = b.caches.letterData->at(0);
  b.caches.letterData = std::vector<lettersModel>{placeholderOfSecond, firstRecord};
  ASSERT_TRUE(b.deliver());
  EXPECT_EQ(b.caches.letterData->at(0).gameid, second);
  EXPECT_EQ(b.caches.letterData->at(0).players, (TextList{"Annabel", "Bertram"}));
  EXPECT_EQ(b.caches.letterData->at(1), firstRecord);
  (void)first;
}

TYPED_TEST(CommunityTwoDevices, TwoPlayersDailyChallengesMeetInTheRecordsAndWeeklyBests) {
  CommunityDevice& a = this->add(named("Annabel"));
  CommunityDevice& b = this->add(named("Bertram"));
  for (CommunityDevice* d : {&a, &b}) {
    d->community->writePlaceholders();
    d->community->startUpFetch();
    ASSERT_TRUE(d->deliver());
  }
  EXPECT_EQ(a.caches.letterChallengeData->at(0).players, (TextList{kNoPlayersYet}));
  EXPECT_EQ(a.caches.bestWeeklyLetterChallengePlayer, kWeeklyBestPlaceholder);

  // A plays first: 7 letters and 7 points in numbers. Earlier this week A had 5 letters points.
  const int aLetters = a.community->postChallengeResult(
      Challenge::letters, kLetters, lettersResultLine("STEAMIN", "Annabel", "GB"), 7, 5,
      kTestDay - 2);
  const int aNumbers = a.community->postChallengeResult(
      Challenge::numbers, kNumbers,
      numbersResultLine(7, "75*4+100+9+6+2", "417", false, "Annabel", "GB"), 7, 0, 0);
  EXPECT_EQ(aLetters, 12);
  EXPECT_EQ(aNumbers, 7);
  ASSERT_TRUE(a.deliver());

  // B chooses the challenges (which reads them, and the week's best), then beats A in numbers only.
  b.community->getCurrentLetterChallengeGames();
  b.community->getCurrentNumberChallengeGames();
  ASSERT_TRUE(b.deliver());
  EXPECT_EQ(b.caches.bestWeeklyLetterChallengePlayer, "12AnnabelGB");
  EXPECT_EQ(b.community->postChallengeResult(Challenge::letters, kLetters,
                                             lettersResultLine("MEANS", "Bertram", "GB"), 5, 0, 0),
            5);
  EXPECT_EQ(b.community->postChallengeResult(
                Challenge::numbers, kNumbers,
                numbersResultLine(10, "100*3+75+9*6-2", "417", false, "Bertram", "GB"), 10, 0, 0),
            10);
  ASSERT_TRUE(b.deliver());

  a.community->getCurrentLetterChallengeGames();
  a.community->getCurrentNumberChallengeGames();
  ASSERT_TRUE(a.deliver());
  for (CommunityDevice* d : {&a, &b}) {
    const lettersModel& letters = d->caches.letterChallengeData->at(0);
    EXPECT_EQ(letters.gameid, std::to_string(kTestDay));
    EXPECT_EQ(letters.lettersSubmitted, kLetters);
    EXPECT_EQ(letters.players, (TextList{"Annabel GB", "Bertram GB"}));
    EXPECT_EQ(letters.words, (TextList{"7  STEAMIN  Annabel GB", "5  MEANS  Bertram GB"}));
    const numbersModel& numbers = d->caches.numberChallengeData->at(0);
    EXPECT_EQ(numbers.words, (TextList{"10  100*3+75+9*6-2 = 417  Bertram GB",
                                       "7  75*4+100+9+6+2 = 417  Annabel GB"}));
    EXPECT_EQ(d->caches.bestWeeklyLetterChallengePlayer, "12AnnabelGB");
    EXPECT_EQ(d->caches.bestWeeklyNumberChallengePlayer, "10BertramGB");
    EXPECT_EQ(d->caches.letterChallengeData->at(1).players,
              (TextList{kNoPlayersYet}));  // no node yesterday
  }
  const std::string week = weekOfYearKey(a.culture, a.clock.now());
  EXPECT_EQ(a.readRaw("BestNumbersChallengeAndroid/" + week)->text(), "10BertramGB");
  EXPECT_EQ(
      a.readRaw("LettersChallengeNew/" + std::to_string(kTestDay) + "/players/Bertram GB")->text(),
      "5  MEANS  Bertram GB");
}

// The weekly best was set to its placeholder when its read was issued, so after a failed read the
// next post replaced the real champion with a lower total.
TYPED_TEST(CommunityTwoDevices, WeeklyBestKeepsItsValueUntilTheReadDelivers) {
  CommunityDevice& a = this->add(named("Annabel"));
  const std::string week = weekOfYearKey(a.culture, a.clock.now());
  a.raw("BestLettersChallengeAndroid/" + week).setValue("30ChampionFR");
  ASSERT_TRUE(a.deliver());
  // Never read (as after a failed read): the post leaves the stored best alone.
  a.community->writePlaceholders();
  a.community->postChallengeResult(Challenge::letters, kLetters,
                                   lettersResultLine("TEA", "Annabel", "GB"), 3, 0, 0);
  EXPECT_EQ(a.caches.bestWeeklyLetterChallengePlayer, kWeeklyBestPlaceholder);
  ASSERT_TRUE(a.deliver());  // the post's own re-read delivers the real best
  EXPECT_EQ(a.caches.bestWeeklyLetterChallengePlayer, "30ChampionFR");
  EXPECT_EQ(a.readRaw("BestLettersChallengeAndroid/" + week)->text(), "30ChampionFR");
  // A second read keeps the value in place until it delivers.
  a.community->readWeeklyBest(Challenge::letters);
  EXPECT_EQ(a.caches.bestWeeklyLetterChallengePlayer, "30ChampionFR");
  ASSERT_TRUE(a.deliver());
  EXPECT_EQ(a.caches.bestWeeklyLetterChallengePlayer, "30ChampionFR");
}

TYPED_TEST(CommunityTwoDevices, TopFiveOfYesterdaysComboIsRewardedOncePerDayPerKind) {
  // Yesterday six players finished both combo challenges; Annabel GB came third, Fay sixth, and
  // an Annabel of another region first.
  const struct {
    const char* name;
    const char* region;
    int score;
  } yesterday[] = {
      {"Annabel", "US", 150}, {"Bertram", "GB", 140}, {"Annabel", "GB", 120},
      {"Cyrille", "GB", 110}, {"Dorothy", "GB", 100}, {"Fayette", "GB", 90},
  };
  // Each score comes from a device whose day is kTestDay - 1, which files it under yesterday's
  // node. Name and region together form the key, so the two Annabels get separate entries.
  for (const auto& y : yesterday) {
    CommunityDevice& d = this->add(named(y.name, kTestDay - 1));
    d.player.localeVal = y.region;
    d.community->postComboScore(false, y.score);
    d.community->postComboScore(true, y.score);
    ASSERT_TRUE(d.deliver());
  }
  CommunityDevice& a = this->add(named("Annabel"));
  CommunityDevice& f = this->add(named("Fayette"));

  // Pressed before yesterday's board arrived: nothing happens.
  EXPECT_EQ(comboTopFiveReward(false, a.caches, "AnnabelGB", 0, 0, kTestDay).step,
            TopFiveOutcome::Step::kWaiting);
  // The reward rule works on slot 1 only, and the updated flag is what tells it that yesterday's
  // board has arrived.
  for (CommunityDevice* d : {&a, &f}) {
    d->community->getYesterdaysComboChallengeGames();
    d->community->getYesterdaysAdvancedComboChallengeGames();
    ASSERT_TRUE(d->deliver());
    ASSERT_TRUE(d->caches.updatedYesterdaysPlayers && d->caches.updatedYesterdaysAdvancedPlayers);
  }
  EXPECT_EQ(a.caches.comboData[1]->front(), "150  AnnabelUS");

  int rewardDay = 0, advancedRewardDay = 0, coins = 0;
  // Plays the caller's part: it adds the coins and stores the returned reward day. Storing it
  // every time is harmless, since the day comes back unchanged unless a reward was paid.
  const auto press = [&](bool advanced, int lastPlayed) {
    // Each kind keeps its own reward day, so being paid for one does not use up the other.
    int& day = advanced ? advancedRewardDay : rewardDay;
    TopFiveOutcome out =
        comboTopFiveReward(advanced, a.caches, "AnnabelGB", lastPlayed, day, kTestDay);
    coins += out.coins;
    day = out.rewardDay;
    return out;
  };
  // Annabel GB stands third with 120, behind 150 and 140, and her stored reward day is still 0, so
  // the 50 coins are due.
  TopFiveOutcome first = press(false, 0);
  EXPECT_EQ(first.step, TopFiveOutcome::Step::kRewarded);
  EXPECT_EQ(first.message,
            "Congratulations you ranked in the top 5 for yesterdays combo challenge and have "
            "received 50 coins!");
  EXPECT_EQ(rewardDay, kTestDay);
  const char* info =
      "If you rank in the top 5 for the previous days' combo challenge you will receive 50 coins "
      "when you play the "
      "following day!";
  // The first press stored kTestDay as the reward day, so the same place on the board pays nothing
  // now and only the explanation comes back.
  TopFiveOutcome again = press(false, 0);
  EXPECT_EQ(again.step, TopFiveOutcome::Step::kNoReward);
  EXPECT_EQ(again.message, info);
  TopFiveOutcome advanced = press(true, 0);
  EXPECT_EQ(advanced.step, TopFiveOutcome::Step::kRewarded);
  EXPECT_EQ(advanced.message,
            "Congratulations you ranked in the top 5 for yesterdays advanced combo challenge and "
            "have received 50 "
            "coins!");
  EXPECT_EQ(press(true, 0).coins, 0);
  // 50 for each kind; the two repeated presses added nothing.
  EXPECT_EQ(coins, 100);
  // Played today already: the played message comes first, even for the top five.
  EXPECT_EQ(comboTopFiveReward(false, a.caches, "AnnabelGB", kTestDay, 0, kTestDay).message,
            "You have already played today's combo challenge. Game resets at 00:00 GMT.");

  // Sixth place gets the information only.
  TopFiveOutcome sixth = comboTopFiveReward(false, f.caches, "FayetteGB", 0, 0, kTestDay);
  // FayetteGB's 90 comes after 150, 140, 120, 110 and 100, one place too low.
  EXPECT_EQ(sixth.step, TopFiveOutcome::Step::kNoReward);
  EXPECT_EQ(sixth.coins, 0);
}

// The combo board's entry is today's day under the player key, the score in three digits and a
// blank. A key the database can't hold (a control character in the name, a refused character in
// the region code) wrote the day's year before its entry was refused: nothing is written for it.
TYPED_TEST(CommunityTwoDevices, AComboScoreIsEnteredUnderThePlayerKeyOnlyWhenTheKeyCanBeHeld) {
  CommunityDevice& w = this->add(Player{"Wordsmith", "AU", kTestDay, std::nullopt});
  w.community->postComboScore(false, 87);
  w.community->postComboScore(true, 5);
  ASSERT_TRUE(w.deliver());
  const std::string day = std::to_string(kTestDay);
  EXPECT_EQ(w.readRaw("ComboChallengeNew/" + day + "/WordsmithAU")->text(), "087 ");
  EXPECT_EQ(w.readRaw("AdvancedComboChallengeNew/" + day + "/WordsmithAU")->text(), "005 ");

  const struct {
    const char* name;
    const char* region;
  } refused[] = {{"Word.smith", "AU"}, {"Word$", "AU"}, {"#tag", "AU"}, {"[x]", "AU"}, {"a/b", "AU"},
                 {"tab\tname", "AU"}, {"", "AU"}, {"Wordsmith", "A.U"}, {"Wordsmith", "A\nU"}};
  for (const auto& r : refused) {
    CommunityDevice& d = this->add(Player{r.name, r.region, kTestDay + 1, std::nullopt});
    d.community->postComboScore(false, 87);
    ASSERT_TRUE(d.deliver()) << r.name << r.region;
    EXPECT_FALSE(d.readRaw("ComboChallengeNew/" + std::to_string(kTestDay + 1))->exists()) << r.name << r.region;
    EXPECT_FALSE(d.readRaw("ComboChallengeNewYears/" + std::to_string(kTestDay + 1))->exists())
        << r.name << r.region;
  }
}

TYPED_TEST(CommunityTwoDevices, ComboListenerAttachesOnceAndDetachesThroughItsHandle) {
  CommunityDevice& a = this->add(named("Annabel"));
  CommunityDevice& b = this->add(named("Bertram"));
  a.community->writePlaceholders();
  b.community->postComboScore(false, 87);
  ASSERT_TRUE(b.deliver());

  // A presses the combo challenge twice.
  a.community->attachComboListener(false);
  a.community->attachComboListener(false);
  ASSERT_TRUE(a.deliver());
  // The placeholder stayed in the list, ranked above the real scores: it leaves with the first.
  EXPECT_EQ(*a.caches.comboData[0], (TextList{"087  BertramGB"}));
  a.community->postComboScore(false, 120);
  // Another player's entry that lacks the writer's form is left out of the running board.
  b.raw("ComboChallengeNew/" + std::to_string(kTestDay) + "/MalloryGB").setValue("999");
  b.raw("ComboChallengeNew/" + std::to_string(kTestDay) + "/TrudyGB").setValue("zz ");
  ASSERT_TRUE(b.deliver());
  ASSERT_TRUE(a.deliver());
  EXPECT_EQ(*a.caches.comboData[0], (TextList{"120  AnnabelGB", "087  BertramGB"}));

  // Midnight passes while A plays; the results scene's back step detaches what was attached.
  a.player.dayOfYear = kTestDay + 1;
  a.community->detachComboListener(false);
  EXPECT_FALSE(a.community->comboListenerAttached(false));
  CommunityDevice& c = this->add(named("Cyrille"));
  c.community->postComboScore(false, 99);
  ASSERT_TRUE(c.deliver());
  ASSERT_TRUE(a.deliver());
  EXPECT_EQ(a.caches.comboData[0]->size(), 2u);
}

// Day keys carry no year: last year's day 100 showed as today's boards. A day whose year marker
// names another year is last year's: left out of the boards and the running combo board, and the
// day's first entry of this year replaces it. A day without a marker reads as this year's.
TYPED_TEST(CommunityTwoDevices, LastYearsDaysOfTheSameNumberAreNotToday) {
  CommunityDevice& a = this->add(named("Annabel"));
  CommunityDevice& b = this->add(named("Bertram"));
  const std::string today = std::to_string(kTestDay), yesterday = std::to_string(kTestDay - 1);
  a.raw("ComboChallengeNew/" + today + "/OldieGB").setValue("150 ");
  a.raw("ComboChallengeNewYears/" + today).setValue("2025");
  a.raw("ComboChallengeNew/" + yesterday + "/OldieGB").setValue("140 ");
  a.raw("ComboChallengeNewYears/" + yesterday).setValue("2025");
  a.raw("AdvancedComboChallengeNew/" + yesterday + "/KeptGB").setValue("090 ");  // no marker
  a.raw("BadgesNew/" + today + "/OldieGB").setValue("00099 ");
  a.raw("BadgesNewYears/" + today).setValue("2025");
  a.raw("PercentageNew/" + today + "/0/0/OldieGB").setValue("0999%");
  a.raw("PercentageNewYears/" + today).setValue("2025");
  ASSERT_TRUE(a.deliver());

  a.community->writePlaceholders();
  a.community->startUpFetch();
  a.community->getYesterdaysComboChallengeGames();
  a.community->getYesterdaysAdvancedComboChallengeGames();
  a.community->attachComboListener(false);
  ASSERT_TRUE(a.deliver());
  EXPECT_EQ(*a.caches.comboData[0], (TextList{kNoPlayersYet}));
  EXPECT_TRUE(a.caches.comboData[1]->empty());
  EXPECT_EQ(*a.caches.advancedComboData[1], (TextList{"090  KeptGB"}));
  EXPECT_TRUE(a.caches.badgesData.empty());
  EXPECT_FALSE(a.caches.letterspercentageData[0]);

  // Bertram's is the day's first entry of this year: the day is his alone, and Annabel's running
  // board follows it.
  b.community->postComboScore(false, 87);
  b.community->postBadges(3);
  ASSERT_TRUE(b.deliver());
  ASSERT_TRUE(a.deliver());
  EXPECT_EQ(*a.caches.comboData[0], (TextList{"087  BertramGB"}));
  EXPECT_EQ(b.readRaw("ComboChallengeNewYears/" + today)->text(), "2026");
  EXPECT_FALSE(b.readRaw("ComboChallengeNew/" + today + "/OldieGB")->exists());
  a.community->getCurrentBadges();
  a.community->readComboBoards(false);
  ASSERT_TRUE(a.deliver());
  EXPECT_EQ(a.caches.badgesData, (TextList{"00003 BertramGB"}));
  EXPECT_EQ(*a.caches.comboData[0], (TextList{"087  BertramGB"}));
}

// A window that reaches back over 1 January holds this year's days only: last year's last days
// (365, 366) are old days, never this week's, and a leap year's day 366 sees back to day 360. The
// same for the daily challenges and the combo boards.
TYPED_TEST(CommunityTwoDevices, TheWindowAtTheYearsTurnHoldsThisYearsDaysOnly) {
  const struct {
    const char* now;
    int today;
    std::vector<int> seeded;
    std::vector<std::string> slots;  // the gameid of slots 0..6 ("0": the placeholder)
  } cases[] = {
      {"2027-01-02T09:00:00Z", 2, {1, 2, 360, 365}, {"2", "1", "0", "0", "0", "0", "0"}},
      {"2027-01-01T09:00:00Z", 1, {1, 366, 365}, {"1", "0", "0", "0", "0", "0", "0"}},
      {"2024-12-31T09:00:00Z", 366, {359, 360, 361, 366}, {"366", "0", "0", "0", "0", "361", "360"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    this->base_ = quorvalle::testing::uniqueKey("community");
    CommunityDevice& a = this->add(named("Annabel", c.today));
    a.clock.set(*parseUtcTime(c.now));
    for (int day : c.seeded) {
      a.raw("LettersChallengeNew/" + std::to_string(day) + "/LettersToSubmit").setValue(TreeValue::textList(kLetters));
      a.raw("LettersChallengeNew/" + std::to_string(day) + "/players/Oldie GB").setValue("3  TEA  Oldie GB");
      a.raw("ComboChallengeNew/" + std::to_string(day) + "/OldieGB").setValue(comboScoreValue(day));
    }
    ASSERT_TRUE(a.deliver());
    a.community->writePlaceholders();
    a.community->getCurrentLetterChallengeGames();
    a.community->getCurrentComboChallengeGames();
    ASSERT_TRUE(a.deliver());
    std::vector<std::string> slots, comboSlots;
    for (size_t slot = 0; slot < 7; ++slot) {
      slots.push_back(a.caches.letterChallengeData->at(slot).gameid);
      const TextList& board = *a.caches.comboData[slot];
      comboSlots.push_back(board == TextList{kNoPlayersYet} ? "0" : std::to_string(std::stoi(board.front())));
    }
    EXPECT_EQ(slots, c.slots);
    EXPECT_EQ(comboSlots, c.slots);
  }
}

// Two first entries of the year posted to the same day at the same moment replaced one another:
// each found last year's marker and wrote the day with its own entry only. Both land now, last
// year's entries go, and a player's entry of last year gives way to the same player's of this year.
TYPED_TEST(CommunityTwoDevices, TwoFirstEntriesOfTheYearPostedAtOnceBothLand) {
  CommunityDevice& a = this->add(named("Annabel"));
  CommunityDevice& b = this->add(named("Oldie"));
  const std::string today = std::to_string(kTestDay);
  const int slot = percentageLevelSlot(Game::letters, 1);
  const std::string percentages = "PercentageNew/" + today + "/0/" + std::to_string(slot) + "/";
  struct Day {
    std::string entries, marker;  // below the base; entries end in '/'
    std::string annabel, oldie;   // this year's values
  };
  const Day days[] = {
      {"ComboChallengeNew/" + today + "/", "ComboChallengeNewYears/" + today, comboScoreValue(87),
       comboScoreValue(42)},
      {"BadgesNew/" + today + "/", "BadgesNewYears/" + today, badgeValue(3), badgeValue(5)},
      {percentages, "PercentageNewYears/" + today,
       percentageValue(Game::letters, percentageAgainstDevice(Game::letters, 40, 50)),
       percentageValue(Game::letters, percentageAgainstDevice(Game::letters, 30, 50))},
  };
  for (const Day& d : days) {
    a.raw(d.entries + "GoneGB").setValue("0120 ");
    a.raw(d.entries + "OldieGB").setValue("0150 ");
    a.raw(d.marker).setValue("2025");
  }
  ASSERT_TRUE(a.deliver());

  for (CommunityDevice* d : {&a, &b}) {
    d->community->postComboScore(false, d == &a ? 87 : 42);
    d->community->postBadges(d == &a ? 3 : 5);
    d->community->postPercentage(Game::letters, 1, d == &a ? 40 : 30, 50);
  }
  // A step of each in turn: each reads the markers before the other writes them.
  for (int step = 0; step < 200 && a.community->pendingReads() + b.community->pendingReads() > 0; ++step)
    for (CommunityDevice* d : {&a, &b}) {
      ASSERT_TRUE(d->device.settle());
      d->device.queue.drain();
    }
  ASSERT_TRUE(a.deliver() && b.deliver());

  for (const Day& d : days) {
    SCOPED_TRACE(d.entries);
    EXPECT_EQ(a.readRaw(d.marker)->text(), "2026");
    EXPECT_FALSE(a.readRaw(d.entries + "GoneGB")->exists());
    EXPECT_EQ(a.readRaw(d.entries + "AnnabelGB")->text(), d.annabel);
    EXPECT_EQ(a.readRaw(d.entries + "OldieGB")->text(), d.oldie);
  }
}

TYPED_TEST(CommunityTwoDevices, MaintenanceKeepsTheNewestFiftyGamesAndTheLastSevenDays) {
  CommunityDevice& poster = this->add(named("Bertram"));
  std::vector<std::string> letters, numbers;
  for (int g = 0; g < 53; ++g)
    letters.push_back(poster.community->postGame(Game::letters, kLetters,
                                                 lettersResultLine("TEA", "Bertram", "GB")));
  for (int g = 0; g < 51; ++g)
    numbers.push_back(poster.community->postGame(
        Game::numbers, kNumbers, numbersResultLine(0, "", "", true, "Bertram", "GB")));
  for (int back : {0, 6, 7, 8}) {
    const std::string day = "LettersChallengeNew/" + std::to_string(kTestDay - back);
    poster.raw(day + "/players/Bertram GB").setValue("3  TEA  Bertram GB");
    poster.raw(day + "/LettersToSubmit").setValue(TreeValue::textList(kLetters));
  }
  poster.raw("LettersChallengeNew/360/players/Bertram GB")
      .setValue("3  TEA  Bertram GB");  // last year's
  poster.raw("LettersChallengeNew/someday/players/Bertram GB").setValue("3  TEA  Bertram GB");
  poster.community->postComboScore(false, 10);
  poster.raw("ComboChallengeNew/" + std::to_string(kTestDay - 9) + "/BertramGB").setValue("010 ");
  poster.raw("BadgesNew/" + std::to_string(kTestDay - 1) + "/BertramGB").setValue("00004 ");
  poster.community->postBadges(5);
  ASSERT_TRUE(poster.deliver());

  // Not the administrator (or none configured): nothing to delete, nothing removed.
  CommunityDevice& player = this->add(named("Annabel"), std::string("Maintainer"));
  player.community->writePlaceholders();
  player.community->startUpFetch();
  ASSERT_TRUE(player.deliver());
  EXPECT_TRUE(player.caches.gamestoDelete && player.caches.gamestoDelete->empty());
  EXPECT_EQ(player.community->removeOldPostedGames(), 0);
  EXPECT_EQ(player.caches.letterData->size(), 53u);

  CommunityDevice& admin = this->add(named("Maintainer"), std::string("Maintainer"));
  admin.community->writePlaceholders();
  admin.community->startUpFetch();
  ASSERT_TRUE(admin.deliver());
  EXPECT_EQ(*admin.caches.gamestoDelete, (TextList(letters.begin(), letters.begin() + 3)));
  EXPECT_EQ(*admin.caches.numbergamestoDelete, (TextList{numbers.front()}));
  EXPECT_EQ(admin.community->removeOldPostedGames(), 4);
  ASSERT_TRUE(admin.deliver());

  admin.community->getCurrentLetterGames();
  admin.community->getCurrentNumberGames();
  ASSERT_TRUE(admin.deliver());
  TextList keptLetters, keptNumbers;
  for (const auto& g : *admin.caches.letterData) keptLetters.push_back(g.gameid);
  for (const auto& g : *admin.caches.numberData) keptNumbers.push_back(g.gameid);
  EXPECT_EQ(keptLetters, (TextList(letters.begin() + 3, letters.end())));
  EXPECT_EQ(keptNumbers, (TextList(numbers.begin() + 1, numbers.end())));
  EXPECT_TRUE(admin.caches.gamestoDelete->empty());

  // Days seven or more back and last year's are gone; the window and the odd key stay.
  TextList days;
  for (const auto& day : admin.readRaw("LettersChallengeNew")->children())
    days.push_back(day.key());
  EXPECT_EQ(days, (TextList{std::to_string(kTestDay - 6), std::to_string(kTestDay), "someday"}));
  TextList comboDays;
  for (const auto& day : admin.readRaw("ComboChallengeNew")->children())
    comboDays.push_back(day.key());
  EXPECT_EQ(comboDays, (TextList{std::to_string(kTestDay)}));
  TextList badgeDays;
  for (const auto& day : admin.readRaw("BadgesNew")->children()) badgeDays.push_back(day.key());
  EXPECT_EQ(badgeDays, (TextList{std::to_string(kTestDay)}));
  EXPECT_EQ(admin.caches.letterChallengeData->at(6).gameid, std::to_string(kTestDay - 6));
}

TYPED_TEST(CommunityTwoDevices, StartUpFetchFillsTheCachesOrNothingForAnOptedOutPlayer) {
  CommunityDevice& seed = this->add(named("Seeder"));
  ASSERT_TRUE(testing::seedFullWeek(seed, 12, 3, 4));
  CommunityDevice& out = this->add(named("notoleaderboards"));
  out.community->writePlaceholders();
  out.community->startUpFetch();
  EXPECT_EQ(out.community->pendingReads(), 0);

  CommunityDevice& a = this->add(named("Annabel"));
  a.community->writePlaceholders();
  a.community->startUpFetch();
  // The twelve reads, and the years of today's badges and percentages days beside them.
  EXPECT_EQ(a.community->pendingReads(), 14);
  ASSERT_TRUE(a.deliver());
  for (int slot = 0; slot < 7; ++slot) {
    EXPECT_EQ(a.caches.letterChallengeData->at(size_t(slot)).players.size(), 12u) << slot;
    EXPECT_EQ(a.caches.supremeNumberChallengeData->at(size_t(slot)).words.size(), 12u) << slot;
    EXPECT_EQ(a.caches.comboData[size_t(slot)]->size(), 12u) << slot;
  }
  EXPECT_EQ(a.caches.letterChallengeData->at(7).players, (TextList{kNoPlayersYet}));
  EXPECT_EQ(a.caches.advancedLetterChallengeData->at(0).players,
            (TextList{kNoPlayersYet}));  // read on choice
  EXPECT_EQ(a.caches.letterChallengeData->at(0).words.front().front(), '9');
  EXPECT_EQ(a.caches.numberChallengeData->at(0).words.front().substr(0, 2), "10");
  EXPECT_EQ(a.caches.badgesData.front(), "00011 Player11GB");
  for (auto* slots : {&a.caches.letterspercentageData, &a.caches.numberspercentageData,
                      &a.caches.combopercentageData})
    EXPECT_EQ((*slots)[0]->size(), 12u);
  EXPECT_FALSE(a.caches.letterspercentageData[1]);
  EXPECT_EQ(a.caches.hallOfFameNumbers.size(), 20u);
  EXPECT_EQ(a.caches.letterData->size(), 3u);
  EXPECT_EQ(a.caches.numberData->front().players.size(), 4u);
}

// Every entry posted to today's day dropped the server's copy of the whole challenge (or combo
// board), so the next menu start read the closed days value by value again. After today's
// entries, the closed days are still served from the copies the server keeps of them, and the
// reads show the new entry.
TEST(ChallengeDaysOnRedis, TodaysEntriesLeaveTheClosedDaysKept) {
  std::string why;
  const auto database = SharedDatabase::redis(why);
  const auto server = quorvalle::testing::redisTestServer(why);
  if (!database || !server) GTEST_SKIP() << why;
  std::string error;
  const auto redis = RedisConnection::open(server->endpoint, server->game, std::chrono::milliseconds(2000),
                                           std::chrono::milliseconds(5000), error);
  ASSERT_TRUE(redis) << error;
  const std::string base = quorvalle::testing::uniqueKey("keptdays");
  const RedisNodeNames names = redisNamesFor(base);
  CommunityDevice seeder(*database, base, named("Seeder"));
  ASSERT_TRUE(testing::seedFullWeek(seeder, 3, 0, 0));
  // The places the server lists as kept with a copy ("<bytes>\t<place>" lines after the revision).
  const auto keptPlaces = [&] {
    std::set<std::string> places;
    const std::optional<RedisReply> list = redis->command({"HGET", names.values, "#kept"}, error);
    if (!list || list->type != RedisReply::Type::kString) return places;
    std::istringstream lines(list->text);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
      const size_t tab = line.find('\t');
      if (tab != std::string::npos && line.substr(0, tab) != "0") places.insert(line.substr(tab + 1));
    }
    return places;
  };
  struct Case {
    const char* root;
    std::function<void(Community&)> read, post;
    std::function<size_t(const Caches&, size_t slot)> lines;  // the lines a slot shows
  };
  const Case cases[] = {
      {"LettersChallengeNew", [](Community& c) { c.getCurrentLetterChallengeGames(); },
       [](Community& c) {
         c.postChallengeResult(Challenge::letters, kLetters, lettersResultLine("MEANS", "Bertram", "GB"), 5, 0, 0);
       },
       [](const Caches& caches, size_t slot) { return caches.letterChallengeData->at(slot).players.size(); }},
      {"ComboChallengeNew", [](Community& c) { c.getCurrentComboChallengeGames(); },
       [](Community& c) { c.postComboScore(false, 87); },
       [](const Caches& caches, size_t slot) { return caches.comboData[slot]->size(); }},
  };
  CommunityDevice reader(*database, base, named("Annabel"));
  CommunityDevice poster(*database, base, named("Bertram"));
  reader.community->writePlaceholders();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    const auto place = [&](int back) { return "/" + std::string(c.root) + "/" + std::to_string(kTestDay - back); };
    for (int menuStart = 0; menuStart < 2; ++menuStart) {  // the second read keeps the copies
      c.read(*reader.community);
      ASSERT_TRUE(reader.deliver());
    }
    c.post(*poster.community);
    ASSERT_TRUE(poster.deliver());

    const std::set<std::string> kept = keptPlaces();
    for (int back = 1; back < 7; ++back) {
      EXPECT_TRUE(kept.count(place(back))) << place(back) << " lost its copy to today's entry";
      const std::optional<RedisReply> copy = redis->command({"HGET", names.copies, place(back)}, error);
      EXPECT_TRUE(copy && copy->type == RedisReply::Type::kString) << place(back);
    }
    EXPECT_FALSE(kept.count(place(0))) << "today's copy goes with today's entry";
    c.read(*reader.community);
    ASSERT_TRUE(reader.deliver());
    EXPECT_EQ(c.lines(reader.caches, 0), 4u);
    for (size_t slot = 1; slot < 7; ++slot) EXPECT_EQ(c.lines(reader.caches, slot), 3u) << slot;
  }
  seeder.device.db->reference(base).removeValue();
  EXPECT_TRUE(seeder.device.settle());
}

TEST(DailyChallenges, AlreadyPlayedMessagesOncePerUtcDay) {
  const struct {
    Challenge kind;
    const char* message;
  } cases[] = {
      {Challenge::letters,
       "You have already played today's letters challenge. Game resets at 00:00 GMT."},
      {Challenge::advancedLetters,
       "You have already played today's advanced letters challenge. Game resets at 00:00 GMT."},
      {Challenge::numbers,
       "You have already played today's number challenge. Game resets at 00:00 GMT."},
      {Challenge::advancedNumbers,
       "You have already played today's advanced number challenge. Game resets at 00:00 GMT."},
      {Challenge::supremeNumbers,
       "You have already played today's Supreme number challenge. Game resets at 00:00 GMT."},
      {Challenge::advancedSupremeNumbers,
       "You have already played today's advanced Supreme number challenge. Game resets at 00:00 "
       "GMT."},
      {Challenge::combo,
       "You have already played today's combo challenge. Game resets at 00:00 GMT."},
      {Challenge::advancedCombo,
       "You have already played today's advanced combo challenge. Game resets at 00:00 GMT."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(alreadyPlayedMessage(c.kind, kTestDay, kTestDay), c.message);
    EXPECT_EQ(alreadyPlayedMessage(c.kind, kTestDay - 1, kTestDay),
              std::nullopt);  // yesterday: play again
    EXPECT_EQ(alreadyPlayedMessage(c.kind, 0, kTestDay), std::nullopt);
  }
  for (Challenge kind : kDayGameChallenges)
    EXPECT_EQ(alreadyPlayedMessage(kind, 7, 7), cases[size_t(kind)].message);
}

// A kind finished on day 100 of last year was refused on day 100 of this year.
TEST(AlreadyPlayed, OnlyTodayOfThisYearRefusesAKind) {
  const struct {
    int lastPlayedDay, lastPlayedYear;
    bool refused;
  } cases[] = {
      {100, 2026, true},
      {100, 2025, false},
      {100, 0, true},  // a profile from before the years were kept
      {99, 2026, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(alreadyPlayedMessage(Challenge::letters, c.lastPlayedDay, 100, c.lastPlayedYear, 2026).has_value(),
              c.refused)
        << c.lastPlayedDay << " " << c.lastPlayedYear;
}

}  // namespace
}  // namespace quorvalle::community
