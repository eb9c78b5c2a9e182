// Two players on two game devices sharing one embedded database: what one posts from a round, the
// other reads and plays from the menu; the daily challenges, their once-a-day rule, the combo
// top-five reward and the hall-of-fame entry, played through the game's own scenes.
#include "community/round_poster.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/testing/test_game.h"
#include "community/caches.h"
#include "community/community.h"
#include "community/formats.h"
#include "rounds/testing/letters_play.h"
#include "platform/treedb/embedded_tree_database.h"
#include "rounds/letters/letters_scene.h"
#include "words/word_lists.h"

namespace quorvalle::app {
namespace {

using rounds::testing::selectedLetters;
using testing::TestGame;
using rounds::testing::typeOnTiles;
using rounds::testing::wordOnTheTiles;
using testing::TestGameOptions;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr double kLettersReveal = 4.1;  // nine tiles half a second apart, then the clock
constexpr double kNumbersReveal = 2.6;  // six tiles

// A player with a name on the boards, on the game's own posts, in the menu.
std::unique_ptr<TestGame> player(const std::string& name, const std::string& region,
                                 std::shared_ptr<EmbeddedTreeStore> store, const std::string& time) {
  TestGameOptions o;
  o.region = region;
  o.time = time;
  o.communityPosts = true;
  auto g = std::make_unique<TestGame>(o, std::move(store));
  g->prefs->setString("displayname", name);
  EXPECT_TRUE(g->boot());
  g->press("okLevelButton");
  g->driver().frames(3);  // the start-up reads deliver
  return g;
}

class TwoPlayers : public ::testing::Test {
 protected:
  std::shared_ptr<EmbeddedTreeStore> store = std::make_shared<EmbeddedTreeStore>();
  const std::string time = "2026-04-10T12:00:00Z";  // a Friday, day 100
  std::unique_ptr<TestGame> a = player("Annabel", "GB", store, time);
  std::unique_ptr<TestGame> b = player("Bertrand", "FR", store, time);

  static community::Caches& caches(TestGame& g) { return g.device().get<community::Caches>(); }
  static community::Community& community(TestGame& g) { return g.device().get<community::Community>(); }
  static community::RoundPoster& posts(TestGame& g) { return *g.poster; }
  static std::string db(TestGame& g, const std::string& path) {
    std::string value;
    g.device().get<TreeDatabase>().reference(path).read([&](const ReadResult& r) {
      value = r && r->exists() && !r->hasChildren() ? r->text() : "";
    });
    g.driver().frames(1);
    return value;
  }
  static void settle(TestGame& g) { g.driver().frames(3); }

  // Plays the letters round that is loaded: `word` is typed and submitted when given, else the
  // clock runs out.
  static void playLetters(TestGame& g, bool withWord) {
    g.driver().advance(kLettersReveal);
    if (withWord) {
      typeOnTiles(g, wordOnTheTiles(g));
      g.press("submit");
    } else {
      g.driver().advance(31);
    }
    g.driver().frames(2);
  }
  static void backToMenu(TestGame& g) {
    g.device().scenes().load("menu");
    g.driver().frames(3);
  }
};

// ---- the online dictionary ----

// A word the online dictionary credited in a round is pushed under wordsToAdd as the round
// handed it on (the letters round's challenge hands on the word as on its tiles).
TEST_F(TwoPlayers, ACreditedWordIsPushedUnderTheWordsToAdd) {
  posts(*a).addWordToDictionary("QUORV");
  settle(*a);
  std::vector<std::string> words;
  b->device().get<TreeDatabase>().reference("wordsToAdd").read([&](const ReadResult& r) {
    if (r)
      for (const auto& child : r->children()) words.push_back(child.text());
  });
  settle(*b);
  EXPECT_THAT(words, ElementsAre("QUORV"));
}

// ---- posted games ----

// The posted game carried the previous round's answer: the round offered it before scoring.
TEST_F(TwoPlayers, AGamePostedFromARoundIsReplayedByAnotherPlayerAndBothLinesAreSeen) {
  // Annabel plays a letters round against the device and posts it.
  a->press("lettersButton");
  a->driver().frames(2);
  a->press("fourfive");
  const std::string letters = selectedLetters(*a);
  playLetters(*a, /*withWord=*/true);
  ASSERT_TRUE(posts(*a).offeredGame());
  EXPECT_TRUE(a->visible("postButton"));
  const std::string id = posts(*a).postOfferedGame();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(posts(*a).postOfferedGame(), "");  // posted once
  settle(*a);

  // Bertrand chooses posted letters games in the menu: they are read, then the table opens.
  b->press("postedGamesButton");
  b->press("postedLettersButton");
  settle(*b);
  EXPECT_TRUE(b->state().postedGamePlayed() == Game::letters);
  ASSERT_TRUE(caches(*b).letterData);
  ASSERT_EQ(caches(*b).letterData->size(), 1u);
  const community::lettersModel game = caches(*b).letterData->front();
  EXPECT_EQ(game.gameid, id);
  EXPECT_THAT(game.players, ElementsAre("Annabel"));
  std::string shown;
  for (const auto& l : *game.lettersSubmitted) shown += l;
  EXPECT_EQ(shown, letters);
  EXPECT_TRUE(b->device().scenes().isLoaded("postedGames"));

  // ... chooses Annabel's game as the table does and lets the clock run out: no word.
  b->state().postedLettersGame = game;
  b->state().gameNumber = 0;
  b->device().scenes().load("letters");
  b->driver().frames(2);
  EXPECT_EQ(selectedLetters(*b), letters);
  playLetters(*b, /*withWord=*/false);
  settle(*b);

  // Annabel reads the games again: her line (a word) above Bertrand's (none), in that order.
  community(*a).getCurrentLetterGames();
  settle(*a);
  const community::lettersModel after = caches(*a).letterData->front();
  EXPECT_THAT(after.players, ElementsAre("Annabel", "Bertrand"));
  ASSERT_EQ(after.words.size(), 2u);
  EXPECT_THAT(after.words[0], HasSubstr("  Annabel GB"));
  EXPECT_EQ(after.words[1], "0    Bertrand FR");
  EXPECT_EQ(b->state().timeLimit, 30);
}

// The post button of the round posts through the game's own posts: the other player's posted
// games, read afresh, hold the game with the poster's line; a second press cannot post again.
TEST_F(TwoPlayers, ThePostButtonOfALettersRoundPostsTheGameTheOtherPlayerSees) {
  a->press("lettersButton");
  a->driver().frames(2);
  a->press("threesix");
  const std::string letters = selectedLetters(*a);
  const std::string word = wordOnTheTiles(*a);
  playLetters(*a, /*withWord=*/true);
  if (a->visible("badgeNotice")) a->press("badgeOk");
  a->press("postButton");
  EXPECT_TRUE(a->visible("postGameNotice"));
  a->press("postNoticeOk");
  EXPECT_FALSE(a->visible("postButton"));
  EXPECT_FALSE(posts(*a).offeredGame());
  EXPECT_EQ(posts(*a).postOfferedGame(), "");  // nothing left to post
  settle(*a);

  b->press("postedGamesButton");
  b->press("postedLettersButton");
  settle(*b);
  ASSERT_TRUE(caches(*b).letterData);
  ASSERT_EQ(caches(*b).letterData->size(), 1u);
  const community::lettersModel game = caches(*b).letterData->front();
  EXPECT_THAT(game.players, ElementsAre("Annabel"));
  EXPECT_THAT(game.words, ElementsAre(std::to_string(word.size()) + "  " + word + "  Annabel GB"));
  std::string shown;
  for (const auto& l : *game.lettersSubmitted) shown += l;
  EXPECT_EQ(shown, letters);
}

TEST_F(TwoPlayers, ANumbersGameIsPostedReplayedAndRankedNaturally) {
  a->press("numbersButton");
  a->driver().frames(2);
  a->press("onefive");
  a->driver().advance(kNumbersReveal + 31);
  a->driver().frames(2);
  ASSERT_TRUE(posts(*a).offeredGame());
  const std::vector<std::string> tiles = posts(*a).offeredGame()->tiles;
  ASSERT_EQ(tiles.size(), 7u);  // six numbers and the target
  ASSERT_FALSE(posts(*a).postOfferedGame().empty());
  settle(*a);

  b->press("postedGamesButton");
  b->press("postedNumbersButton");
  settle(*b);
  ASSERT_TRUE(caches(*b).numberData);
  ASSERT_EQ(caches(*b).numberData->size(), 1u);
  EXPECT_EQ(*caches(*b).numberData->front().numbersSubmitted, tiles);
  EXPECT_THAT(caches(*b).numberData->front().words, ElementsAre("0  Not Found  Annabel GB"));

  b->state().postedNumbersGame = caches(*b).numberData->front();
  b->state().gameNumber = 0;
  b->device().scenes().load("numbers");
  b->driver().frames(2);
  b->driver().advance(kNumbersReveal + 31);
  b->driver().frames(2);
  settle(*b);

  community(*a).getCurrentNumberGames();
  settle(*a);
  const auto& after = caches(*a).numberData->front();
  EXPECT_THAT(after.players, ElementsAre("Annabel", "Bertrand"));
  EXPECT_EQ(after.words.size(), 2u);
  EXPECT_EQ(after.words.back().substr(0, 13), "0  Not Found ");
}

// ---- daily challenges ----

TEST_F(TwoPlayers, BothPlayersOfTheDayAppearWithTheirWeeklyTotalsAndTheDayIsPlayedOnce) {
  struct Kind {
    const char* button;
    const char* root;
    const char* totalKey;
    const char* message;
    bool letters;
  };
  const Kind kinds[] = {
      {"challengeLettersButton", "LettersChallengeNew", "totalWeeklyLetterChallengeScore",
       "You have already played today's letters challenge. Game resets at 00:00 GMT.", true},
      {"challengeNumbersButton", "NumbersChallengeNew", "totalWeeklyNumberChallengeScore",
       "You have already played today's number challenge. Game resets at 00:00 GMT.", false},
  };
  for (const Kind& k : kinds) {
    std::string tiles[2];
    int i = 0;
    for (TestGame* g : {a.get(), b.get()}) {
      g->press("challengeGamesButton");
      g->driver().frames(2);
      g->press(k.button);
      g->driver().frames(2);
      ASSERT_TRUE(g->device().scenes().isLoaded(k.letters ? "letters" : "numbers")) << k.button;
      if (k.letters) {
        tiles[i++] = selectedLetters(*g);
        playLetters(*g, /*withWord=*/g == a.get());
      } else {
        g->driver().advance(kNumbersReveal + 31);
        g->driver().frames(2);
      }
      settle(*g);
      backToMenu(*g);
    }
    if (k.letters) {
      EXPECT_EQ(tiles[0], tiles[1]);  // the day's draw is everyone's
    }

    const std::string day = std::string(k.root) + "/100/players/";
    EXPECT_NE(db(*a, day + "Annabel GB"), "") << k.root;
    EXPECT_NE(db(*a, day + "Bertrand FR"), "") << k.root;
    // Both in the records, once the day is read again.
    community(*a).readChallengeDays(k.letters ? Challenge::letters : Challenge::numbers);
    settle(*a);
    const std::vector<std::string> players =
        k.letters ? (*caches(*a).letterChallengeData)[0].players : (*caches(*a).numberChallengeData)[0].players;
    EXPECT_THAT(players, ElementsAre("Annabel GB", "Bertrand FR")) << k.root;
    // Annabel found a word in the letters round; nobody reached the target in the numbers round.
    EXPECT_EQ(a->prefs->getInt(k.totalKey, -1) > 0, k.letters) << k.totalKey;
    EXPECT_EQ(b->prefs->getInt(k.totalKey, -1), 0) << k.totalKey;

    // The same day again: the kind's message, and nothing starts.
    for (TestGame* g : {a.get(), b.get()}) {
      g->press("challengeGamesButton");
      g->driver().frames(2);
      g->press(k.button);
      g->driver().frames(2);
      EXPECT_EQ(g->text("challengeText"), k.message);
      EXPECT_TRUE(g->device().scenes().isLoaded("menu"));
      g->press("cancelChallengeButton");
    }
  }
}

TEST_F(TwoPlayers, TheWeeklyBestIsTheLetterPlayersTotalWithTheirKey) {
  a->press("challengeGamesButton");
  a->driver().frames(2);
  a->press("challengeLettersButton");
  a->driver().frames(2);
  playLetters(*a, /*withWord=*/true);
  settle(*a);
  const int total = a->prefs->getInt("totalWeeklyLetterChallengeScore", -1);
  ASSERT_GT(total, 0);
  const std::string week = community::weekOfYearKey(a->device().get<Culture>(), a->clock->now());
  EXPECT_EQ(db(*a, "BestLettersChallengeAndroid/" + week), community::zeroPadded(total, 2) + "AnnabelGB");
  EXPECT_EQ(a->prefs->getInt("lastPlayedLetterChallenge", 0), 100);
  EXPECT_EQ(a->state().timeLimit, 30);
}

TEST_F(TwoPlayers, TheAdvancedKindsPlayOnAFifteenSecondClockInBothRounds) {
  struct Case {
    const char* button;
    const char* scene;
    double reveal;
  };
  for (const Case& c : {Case{"challengeAdvancedLettersButton", "letters", kLettersReveal},
                        Case{"challengeAdvancedNumbersButton", "numbers", kNumbersReveal},
                        Case{"challengeAdvancedSupremeButton", "numbers", kNumbersReveal}}) {
    auto g = player("Cordelia", "GB", store, time);
    g->press("challengeGamesButton");
    g->driver().frames(2);
    g->press(c.button);
    g->driver().frames(2);
    ASSERT_TRUE(g->device().scenes().isLoaded(c.scene)) << c.button;
    EXPECT_EQ(g->state().timerText, "15");
    g->driver().advance(c.reveal);
    EXPECT_EQ(g->text("Timer"), "14") << c.button;
    g->driver().advance(15);
    // Submitted when the short clock ran out: the day's results replace the round.
    EXPECT_TRUE(g->device().scenes().isLoaded("results")) << c.button;
    EXPECT_FALSE(g->device().scenes().isLoaded(c.scene)) << c.button;
    EXPECT_EQ(g->state().timeLimit, 30) << c.button << ": the result's post sets it back";
  }
}

// ---- the combo top-five reward ----

TEST_F(TwoPlayers, TheTopFiveRewardIsPaidOncePerUtcDayPerKindAndStoredWithItsDay) {
  // Yesterday (day 99) Annabel was among the first five of both boards; Bertrand sixth.
  auto& dbA = a->device().get<TreeDatabase>();
  for (const char* root : {"ComboChallengeNew", "AdvancedComboChallengeNew"}) {
    for (int i = 0; i < 5; ++i)
      dbA.reference(std::string(root) + "/99/Player" + std::to_string(i) + "XX").setValue(community::comboScoreValue(90 + i));
    dbA.reference(std::string(root) + "/99/AnnabelGB").setValue(community::comboScoreValue(91));
    dbA.reference(std::string(root) + "/99/BertrandFR").setValue(community::comboScoreValue(10));
  }
  settle(*a);
  const int coins = a->state().totalCoins;
  const std::string paid = "Congratulations you ranked in the top 5 for yesterdays combo challenge and have received 50 coins!";
  const std::string info =
      "If you rank in the top 5 for the previous days' combo challenge you will receive 50 coins when you play the "
      "following day!";
  a->press("challengeGamesButton");
  settle(*a);
  a->press("challengeComboButton");
  EXPECT_EQ(a->text("challengeText"), paid);
  // Stored at once with the day it pays for, before the count-up has shown a coin.
  EXPECT_EQ(a->prefs->getInt("totalCoins", 0), coins + 50);
  EXPECT_EQ(a->prefs->getInt("received50Coins", 0), 100);
  EXPECT_TRUE(a->visible("continueComboButton"));
  EXPECT_TRUE(a->state().dailyChallenge() == Challenge::combo);
  EXPECT_TRUE(community(*a).comboListenerAttached(false));
  a->driver().frames(60);
  EXPECT_EQ(a->state().totalCoins, coins + 50);

  // The same day again, after leaving the combo at once: it counts as played, no coins. The
  // advanced kind pays on its own.
  a->press("continueComboButton");  // into the combo ...
  a->driver().frames(2);
  backToMenu(*a);  // ... and straight back
  a->press("challengeGamesButton");
  settle(*a);
  a->press("challengeComboButton");
  EXPECT_EQ(a->text("challengeText"), "You have already played today's combo challenge. Game resets at 00:00 GMT.");
  EXPECT_EQ(a->prefs->getInt("totalCoins", 0), coins + 50);
  backToMenu(*a);
  a->press("challengeGamesButton");
  settle(*a);
  a->press("challengeAdvancedComboButton");
  EXPECT_EQ(a->text("challengeText"),
            "Congratulations you ranked in the top 5 for yesterdays advanced combo challenge and have received 50 coins!");
  EXPECT_EQ(a->prefs->getInt("received50AdvancedCoins", 0), 100);
  EXPECT_EQ(a->state().timerText, "15");
  a->driver().frames(60);
  EXPECT_EQ(a->prefs->getInt("totalCoins", 0), coins + 100);

  // Sixth place pays nothing.
  b->press("challengeGamesButton");
  settle(*b);
  b->press("challengeComboButton");
  EXPECT_EQ(b->text("challengeText"), info);
  EXPECT_EQ(b->prefs->getInt("received50Coins", 0), 0);
}

TEST_F(TwoPlayers, AComboKindPressedBeforeYesterdaysBoardArrivesDoesNothing) {
  a->press("challengeGamesButton");  // yesterday's boards are being read: no frame yet
  const std::string before = a->text("challengeText");
  a->press("challengeComboButton");
  EXPECT_EQ(a->text("challengeText"), before);
  EXPECT_FALSE(a->visible("continueComboButton"));
  settle(*a);
  a->press("challengeComboButton");
  EXPECT_TRUE(a->visible("continueComboButton"));
}

// Closing a daily combo challenge's score opens today's combo board in the results scene.
TEST_F(TwoPlayers, ADailyComboChallengesCloseOpensTheResults) {
  a->state().setDailyChallenge(Challenge::combo);
  posts(*a).showComboChallengeResults();
  a->driver().frames(2);
  EXPECT_TRUE(a->device().scenes().isLoaded("results"));
  EXPECT_FALSE(a->device().scenes().isLoaded("menu"));
}

// ---- the hall of fame ----

TEST_F(TwoPlayers, TheHallOfFameEntryOpensTheHallOnceThePlayersKeyArrives) {
  auto& off = posts(*a);
  // Bertrand is already in it, and the cached list knows him: his key opens nothing.
  caches(*a).hallOfFameLetters = {"BertrandFR"};
  b->device().get<community::Community>().postHallOfFame(Game::letters);
  settle(*b);
  off.postHallOfFame(Game::letters, /*repair=*/false);
  EXPECT_TRUE(off.watchingHallOfFame(Game::letters));
  settle(*a);
  EXPECT_EQ(db(*a, "halloffamenewest/letters/AnnabelGB"), "");
  EXPECT_THAT(caches(*a).hallOfFameLetters, ElementsAre("BertrandFR", "AnnabelGB"));
  EXPECT_FALSE(off.watchingHallOfFame(Game::letters));  // it watched until she arrived
  EXPECT_EQ(a->state().leaderboardToView, "letters");
  EXPECT_TRUE(a->device().scenes().isLoaded("hallOfFame"));
  EXPECT_TRUE(a->device().scenes().isLoaded("menu"));  // over the scene, never instead of it
  a->press("closeButton");
  a->driver().frames(1);
  EXPECT_FALSE(a->device().scenes().isLoaded("hallOfFame"));
  EXPECT_TRUE(a->device().scenes().isLoaded("menu"));

  // The repair writes again and watches nothing.
  a->device().get<TreeDatabase>().reference("halloffamenewest/numbers/AnnabelGB").removeValue();
  off.postHallOfFame(Game::numbers, /*repair=*/true);
  EXPECT_FALSE(off.watchingHallOfFame(Game::numbers));
  settle(*a);
  community(*a).readHallOfFame(Game::numbers);
  settle(*a);
  EXPECT_THAT(caches(*a).hallOfFameNumbers, ElementsAre("AnnabelGB"));
}

TEST_F(TwoPlayers, AnEmptyCachedHallOpensAtTheFirstKeyReported) {
  b->device().get<community::Community>().postHallOfFame(Game::conundrum);
  settle(*b);
  ASSERT_TRUE(caches(*a).hallOfFameConundrum.empty());  // read before Bertrand's entry
  posts(*a).postHallOfFame(Game::conundrum, /*repair=*/false);
  settle(*a);
  EXPECT_EQ(a->state().leaderboardToView, "conundrum");
  EXPECT_THAT(caches(*a).hallOfFameConundrum, ElementsAre("BertrandFR"));
  EXPECT_FALSE(posts(*a).watchingHallOfFame(Game::conundrum));
}

TEST_F(TwoPlayers, ARoundStartRepairsALostEntryOnlyForANamedPlayerWhoReachedIt) {
  struct Case {
    const char* name;
    const char* reached;
    bool listed;
    bool repaired;
  };
  const Case cases[] = {
      {"Annabel", "true", false, true},   // reached, lost: written again
      {"Annabel", "true", true, false},   // reached and listed
      {"Annabel", "false", false, false}, // never reached
      {"Anon", "true", false, false},     // no name on the boards
  };
  for (const Case& c : cases) {
    auto fresh = std::make_shared<EmbeddedTreeStore>();
    TestGameOptions o;
    o.communityPosts = true;
    TestGame g(o, fresh);
    g.prefs->setString("displayname", c.name);
    g.prefs->setString("lettersHallOfFameReached", c.reached);
    ASSERT_TRUE(g.boot());
    g.press("okLevelButton");
    g.driver().frames(3);
    if (c.listed) g.device().get<community::Caches>().hallOfFameLetters = {std::string(c.name) + "GB"};
    g.press("lettersButton");
    g.driver().frames(3);
    std::string value = "absent";
    g.device().get<TreeDatabase>().reference("halloffamenewest/letters/" + std::string(c.name) + "GB")
        .read([&](const ReadResult& r) { value = r && r->exists() ? "written" : "absent"; });
    g.driver().frames(1);
    EXPECT_EQ(value, c.repaired ? "written" : "absent") << c.name << " " << c.reached << " " << c.listed;
    EXPECT_FALSE(g.poster->watchingHallOfFame(Game::letters));
  }
}

// ---- percentages and badges ----

TEST_F(TwoPlayers, PercentagesAndBadgesArePostedOnlyWhileTheOnlineServicesAreReady) {
  auto& off = posts(*a);
  off.postBadges({.totalBadges = 7, .dayOfYear = 100});
  off.postPercentage({.game = Game::numbers, .level = 2, .yourScore = 50, .deviceScore = 0, .solved = 0,
                      .dayOfYear = 100});
  settle(*a);
  EXPECT_EQ(db(*a, "BadgesNew/100/AnnabelGB"), "00007 ");
  EXPECT_EQ(db(*a, "PercentageNew/100/1/1/AnnabelGB"), "00100%");

  a->state().onlineServicesReady = "false";
  off.postBadges({.totalBadges = 9, .dayOfYear = 100});
  settle(*a);
  EXPECT_EQ(db(*a, "BadgesNew/100/AnnabelGB"), "00007 ");
}

}  // namespace
}  // namespace quorvalle::app

namespace quorvalle::app {
namespace {

// ---- the administrator's maintenance ----

TEST(Administrator, FreePlayRemovesThePostedGamesBeyondTheNewestFiftyOnlyForTheConfiguredName) {
  struct Case {
    const char* administrator;  // configured; "" for none
    int games;
    int left;
  };
  for (const Case& c : {Case{"Annabel", 51, 50}, Case{"Annabel", 50, 50}, Case{"", 51, 51}, Case{"Someone", 51, 51}}) {
    auto store = std::make_shared<EmbeddedTreeStore>();
    {
      TestGameOptions o;
      o.communityPosts = true;
      TestGame poster(o, store);
      poster.prefs->setString("displayname", "Bertrand");
      ASSERT_TRUE(poster.boot());
      for (int i = 0; i < c.games; ++i)
        poster.device().get<community::Community>().postGame(Game::letters,
                                                              {"A", "B", "C", "D", "E", "F", "G", "H", "I"},
                                                              "0    Bertrand GB");
      poster.driver().frames(3);
    }
    TestGameOptions o;
    o.communityPosts = true;
    if (*c.administrator) o.config.game.administratorName = c.administrator;
    TestGame g(o, store);
    g.prefs->setString("displayname", "Annabel");
    ASSERT_TRUE(g.boot());
    g.press("okLevelButton");
    g.driver().frames(3);  // the start-up fetch lists the posted games
    const std::string oldest = g.device().get<community::Caches>().letterData->front().gameid;
    g.press("freePlayButton");
    g.driver().frames(2);
    int left = -1;
    bool oldestThere = false;
    g.device().get<TreeDatabase>().reference("LettersAndroid").read([&](const ReadResult& r) {
      left = r ? int(r->children().size()) : -1;
      oldestThere = r && r->child(oldest).exists();
    });
    g.driver().frames(1);
    EXPECT_EQ(left, c.left) << c.administrator << " " << c.games;
    EXPECT_EQ(oldestThere, c.left == c.games) << c.administrator << " " << c.games;
  }
}

}  // namespace
}  // namespace quorvalle::app

namespace quorvalle::app {
namespace {

// ---- the hall-of-fame entry from a round ----

// A letters round at level 5 whose word brings the level score to `reached` (the device far
// behind, so the percentage is well above 100): the entry is made at 200 and not at 199, and only
// once per profile.
TEST(HallOfFameFromARound, TheEntryIsMadeAtExactlyTheLevelFiveConditionOncePerProfile) {
  for (const int reached : {199, 200}) {
    auto store = std::make_shared<EmbeddedTreeStore>();
    TestGameOptions o;
    o.communityPosts = true;
    TestGame g(o, store);
    g.prefs->setString("displayname", "Annabel");
    g.prefs->setInt("letterLevel", 5);
    g.prefs->setString("longestWordSoFar", "STREAMING");  // no longest-word badge in the way
    ASSERT_TRUE(g.boot());
    g.press("okLevelButton");
    g.driver().frames(3);
    for (int round = 0; round < 2; ++round) {
      if (round == 0) {
        g.press("lettersButton");
        g.driver().frames(2);
      } else {
        g.press("playAgain");
      }
      g.press("fourfive");
      g.driver().advance(kLettersReveal);
      engine::Scene* scene = g.device().scenes().find("letters");
      ASSERT_TRUE(scene);
      const std::string letters = rounds::testing::selectedLetters(g);
      const std::string best = rounds::testing::wordOnTheTiles(g, 8);  // short of nine: no level-up bonus in the way
      ASSERT_GE(best.size(), 3u) << letters;
      g.state().yourLetterScore = reached - int(best.size());
      g.state().deviceLetterScore = 10;
      rounds::testing::typeOnTiles(g, best);
      g.press("submit");
      g.driver().frames(3);
      if (g.visible("badgeNotice")) g.press("badgeOk");
      g.driver().frames(3);
      ASSERT_EQ(g.state().yourLetterScore, reached) << best;
      const bool entered = reached >= 200;
      EXPECT_EQ(g.prefs->getString("lettersHallOfFameReached", "false"), entered ? "true" : "false") << reached;
      bool written = false;
      g.device().get<TreeDatabase>().reference("halloffamenewest/letters/AnnabelGB").read([&](const ReadResult& r) {
        written = r && r->exists();
      });
      g.driver().frames(1);
      EXPECT_EQ(written, entered && round == 0) << reached << " round " << round;
      if (entered && round == 0) {
        // The player's own key arrived: the watch ended and the hall of fame was asked for.
        EXPECT_FALSE(g.poster->watchingHallOfFame(Game::letters));
        EXPECT_EQ(g.state().leaderboardToView, "letters");
        // ... and opened over the round, which goes on once it is closed.
        EXPECT_TRUE(g.device().scenes().isLoaded("hallOfFame"));
        EXPECT_TRUE(g.device().scenes().isLoaded("letters"));
        g.press("closeButton");
        g.driver().frames(1);
        EXPECT_FALSE(g.device().scenes().isLoaded("hallOfFame"));
        // A second pass of the condition makes no second entry: nothing is watched again.
        g.device().get<TreeDatabase>().reference("halloffamenewest/letters/AnnabelGB").removeValue();
        g.driver().frames(1);
      }
      if (g.visible("levelUpAlert")) g.press("closeLevelUpButton");
      for (const char* notice : {"badgeNotice"})
        if (g.visible(notice)) g.press("badgeOk");
    }
  }
}

}  // namespace
}  // namespace quorvalle::app

namespace quorvalle::app {
namespace {

// ---- a posted numbers game as the database holds it ----

// The numbers round could not replay a posted game at all; now it plays the stored numbers, and a
// record that is short or holds something else than numbers is refused instead of read blindly.
TEST(PostedNumbersGame, TheRoundPlaysTheStoredNumbersAndRefusesAMalformedRecord) {
  struct Case {
    std::vector<std::string> numbers;
    bool plays;
  };
  const Case cases[] = {
      {{"100", "75", "3", "6", "2", "9", "417"}, true},
      {{"100", "75", "3", "6", "2", "9"}, false},           // no target
      {{"100", "75", "x", "6", "2", "9", "417"}, false},    // not a number
      {{"100", "75", "3", "6", "2", "9", "-5"}, false},     // no target below 1
      {{"100", "75", "3", "6", "2", "9", "99999999999"}, false},  // out of range
  };
  for (const Case& c : cases) {
    TestGameOptions o;
    o.communityPosts = true;
    TestGame g(o);
    g.prefs->setString("displayname", "Annabel");
    ASSERT_TRUE(g.boot());
    g.press("okLevelButton");
    community::numbersModel game;
    game.gameid = "g1";
    game.numbersSubmitted = c.numbers;
    game.players = {"Bertrand"};
    game.words = {"0  Not Found  Bertrand FR"};
    g.state().setPostedGame(Game::numbers);
    g.state().postedNumbersGame = game;
    g.device().scenes().load("numbers");
    g.driver().frames(2);
    g.driver().advance(3);
    ASSERT_TRUE(g.device().scenes().isLoaded("numbers"));
    if (c.plays) {
      for (int i = 0; i < 6; ++i) EXPECT_EQ(g.text("answer" + std::to_string(i)), c.numbers[size_t(i)]);
      EXPECT_EQ(g.text("targetText"), "417");
      EXPECT_FALSE(g.visible("onefive"));
    } else {
      EXPECT_TRUE(g.log->contains("the posted numbers game cannot be played", LogLevel::kError)) << c.numbers.size();
    }
  }
}

}  // namespace
}  // namespace quorvalle::app
