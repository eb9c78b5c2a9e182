#include "core/menu_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/testing/test_device.h"
#include "community/caches.h"
#include "community/community.h"
#include "community/formats.h"
#include "platform/treedb/tree_database.h"
#include "core/coins.h"
#include "core/display_name.h"
#include "core/name_prompt.h"
#include "engine/scene.h"

namespace quorvalle::core {
namespace {

using core::testing::TestDevice;
using core::testing::TestDeviceOptions;
using ::testing::HasSubstr;

// Back to the menu as a round's menu button would send the player.
void revisitMenu(TestDevice& g) {
  g.device().scenes().load("menu");
  g.driver().frames(3);  // loaded at the frame's end, started, readiness answered
}

TEST(MenuStart, FirstVisitShowsLevelsAndLoadsTheListsOnceLaterVisitsDoNot) {
  TestDevice g;
  g.prefs->setInt("letterLevel", 3);
  ASSERT_TRUE(g.boot());
  EXPECT_TRUE(g.visible("levelPanel"));
  EXPECT_THAT(g.text("levelText"),
              HasSubstr(" \n \n Current Letter Level 3 \n Current Number Level 1 \n Current Conundrum Level 1"));
  EXPECT_EQ(g.text("coinsText"), "50");
  EXPECT_EQ(g.ads->loadCalls(), 1);
  EXPECT_FALSE(g.device().screen().multiTouchEnabled);
  const auto lists = g.state().wordLists;
  ASSERT_TRUE(lists);

  g.press("okLevelButton");
  revisitMenu(g);
  EXPECT_FALSE(g.visible("levelPanel"));
  EXPECT_EQ(g.state().wordLists, lists);  // the same lists: not loaded again
  EXPECT_EQ(g.ads->loadCalls(), 1);
  EXPECT_EQ(g.online->readinessChecks(), 2);
}

TEST(MenuStart, StoredNameWithAFullStopPromptsOnLaterVisitsOnly) {
  TestDevice g;
  g.prefs->setString("displayname", "Dr.Quinn");
  ASSERT_TRUE(g.boot());
  EXPECT_FALSE(g.visible("signIn"));  // the first visit leaves it to the level panel's OK
  g.press("okLevelButton");
  EXPECT_FALSE(g.visible("signIn"));  // OK does not test the full stop
  revisitMenu(g);
  EXPECT_TRUE(g.visible("signIn"));
  EXPECT_EQ(g.text("signInInstructions"), kNameMessageStoredNameMenu);
  EXPECT_EQ(g.device().focusedField(), g.driver().find("nameInput")->get<engine::InputField>());
}

TEST(MenuStart, LevelPanelOkPromptsForAStoredNameWithAnotherForbiddenSymbol) {
  TestDevice g;
  g.prefs->setString("displayname", "Cash$Money");
  ASSERT_TRUE(g.boot());
  g.press("okLevelButton");
  EXPECT_TRUE(g.visible("signIn"));
  EXPECT_EQ(g.text("signInInstructions"), kNameMessageLevelPanel);
}

TEST(MenuStart, UsPlayersSeePractiseModeAndTheClockIsThirtyOutsideFreePlay) {
  TestDeviceOptions o;
  o.region = "US";
  TestDevice g(o);
  ASSERT_TRUE(g.boot());
  EXPECT_EQ(g.state().localeVal, "US");
  EXPECT_EQ(g.text("freePlayButton"), "Practise Mode");

  g.press("okLevelButton");  // the welcome panel holds the menu's buttons until its OK
  g.press("freePlayButton");
  g.press("sixtySecondsButton");
  revisitMenu(g);
  EXPECT_EQ(g.state().timeLimit, 60);  // free play keeps its clock
  EXPECT_EQ(g.driver().colour("freePlayButton"), (engine::Colour{223, 230, 233, 255}));
  EXPECT_EQ(g.driver().find("freePlayButton")->get<engine::Text>()->colour, (engine::Colour{255, 0, 0, 255}));
  g.press("playDeviceButton");
  EXPECT_EQ(g.state().timeLimit, 30);
  g.state().timeLimit = 99;
  revisitMenu(g);
  EXPECT_EQ(g.state().timeLimit, 30);
  EXPECT_EQ(g.state().timerText, "30");
}

TEST(MenuChoices, TimePanelTagsSetTheClock) {
  struct Case {
    const char* button;
    bool noLimit;
    float limit;
  } cases[] = {{"sixtySecondsButton", false, 60}, {"threeMinutesButton", false, 180}, {"noLimitButton", true, 180}};
  TestDevice g;
  ASSERT_TRUE(g.boot());
  g.press("okLevelButton");
  for (const auto& c : cases) {  // in order: "no limit" keeps the 180 chosen before it
    g.press("freePlayButton");
    EXPECT_TRUE(g.visible("timePanel"));
    g.press(c.button);
    EXPECT_FALSE(g.visible("timePanel"));
    EXPECT_TRUE(g.state().freePlay());
    EXPECT_EQ(g.state().noTimeLimits, c.noLimit) << c.button;
    EXPECT_EQ(g.state().timeLimit, c.limit) << c.button;
  }
  g.press("freePlayButton");
  g.press("cancelTimeButton");
  EXPECT_FALSE(g.state().freePlay());
  EXPECT_EQ(g.state().timeLimit, 30);  // cancel restores the device's clock
}

TEST(MenuOnline, ReadinessMakesPlaceholdersOnceAndFreshComboBoardsEveryVisit) {
  TestDevice g;
  ASSERT_TRUE(g.boot());
  EXPECT_EQ(g.state().onlineServicesReady, "true");
  auto& s = g.device().get<community::Caches>();
  ASSERT_TRUE(s.letterChallengeData);
  EXPECT_EQ(s.letterChallengeData->size(), 14u);
  EXPECT_EQ((*s.letterChallengeData)[13].words, (TextList{"0 No Players Yet"}));
  EXPECT_EQ(s.comboData[6], (TextList{"No Players Yet"}));
  (*s.letterChallengeData)[0].gameid = "100";
  s.comboData[0] = TextList{"09 Quinn GB"};
  revisitMenu(g);
  g.driver().frames(3);  // the start-up reads of the second visit deliver
  EXPECT_EQ((*s.letterChallengeData)[0].gameid, "100");  // arrays that exist are kept
  EXPECT_EQ(s.comboData[0], (TextList{"No Players Yet"}));
  EXPECT_EQ(g.links->subscriptions(), 1);  // one received-link handler for the process
}

TEST(MenuOnline, OfflineLeavesTheCachesAsTheyWereAndLogsWhy) {
  TestDevice g;
  g.online->setStatus(ReadinessStatus::kUnreachable);
  ASSERT_TRUE(g.boot());
  EXPECT_EQ(g.state().onlineServicesReady, "false");
  EXPECT_FALSE(g.device().get<community::Caches>().letterChallengeData);
  EXPECT_FALSE(g.device().get<community::Caches>().comboData[0]);
  EXPECT_TRUE(g.log->contains("unreachable", LogLevel::kError));
  g.press("okLevelButton");
  g.press("postedGamesButton");
  EXPECT_TRUE(g.visible("noConnectionPanel"));
}

// The top-five reward said "have received 50 coins!" although storing them had failed.
TEST(MenuCoins, ATopFiveRewardThatCannotBeStoredShowsNothingAndPaysNothing) {
  TestDeviceOptions o;
  o.refusablePreferences = true;
  TestDevice g(o);
  g.fakePrefs->setString("displayname", "Annabel");
  // Yesterday (day 99) Annabel came second on the combo board.
  auto& db = g.device().get<TreeDatabase>();
  db.reference("ComboChallengeNew/99/KestrelAU").setValue(community::comboScoreValue(120));
  db.reference("ComboChallengeNew/99/AnnabelGB").setValue(community::comboScoreValue(90));
  ASSERT_TRUE(g.boot());
  g.press("okLevelButton");
  g.press("challengeGamesButton");
  g.driver().frames(3);  // yesterday's board arrives
  const int coins = g.state().totalCoins;
  g.fakePrefs->refuseWrites(true);  // the disk is full
  g.press("challengeComboButton");
  EXPECT_EQ(g.text("challengeText"), "");
  EXPECT_EQ(g.state().received50Coins, 0);
  EXPECT_FALSE(g.state().gettingCoins);
  g.driver().frames(60);
  EXPECT_EQ(g.state().totalCoins, coins);
  EXPECT_EQ(g.fakePrefs->getInt("totalCoins", 50), 50);
  EXPECT_EQ(g.fakePrefs->getInt("received50Coins", 0), 0);
  // The challenge itself goes on.
  EXPECT_TRUE(g.visible("continueComboButton"));
}

// The posted-games choices were recorded only while the online services were ready; they are
// recorded always (unlike the other choices).
TEST(MenuAnalytics, ThePostedGamesChoicesAreRecordedEvenWhenServicesAreNotReady) {
  TestDevice g;
  g.prefs->setString("displayname", "Quinn Harper");
  g.online->holdAnswers(true);  // the readiness check has not answered yet; the network is there
  ASSERT_TRUE(g.boot());
  ASSERT_EQ(g.state().onlineServicesReady, "false");
  g.press("okLevelButton");
  g.press("postedGamesButton");
  g.press("postedLettersButton");
  EXPECT_THAT(g.analytics->contents(), ::testing::Contains("posted Letter Games"));
  g.press("postedNumbersButton");
  EXPECT_THAT(g.analytics->contents(), ::testing::Contains("posted Number Games"));
}

TEST(MenuCoins, AnEarnedRewardCountsTwentyCoinsOverTwentyFramesAndStoresOnce) {
  TestDevice g;
  ASSERT_TRUE(g.boot());
  g.ads->finishLoading();
  g.ads->earnReward();
  const int writesBefore = g.prefs->writes();
  g.driver().frames(1);  // the reward arrives through the queue and the count begins
  for (int i = 0; i < 19; ++i) g.driver().frames(1);
  EXPECT_EQ(g.state().totalCoins, 70);
  EXPECT_EQ(g.text("coinsText"), "70");
  EXPECT_EQ(g.prefs->writes(), writesBefore);  // nothing stored while counting
  g.driver().frames(1);
  EXPECT_FALSE(g.state().gettingCoins);
  EXPECT_EQ(g.prefs->writes(), writesBefore + 1);
  EXPECT_EQ(g.prefs->getInt("totalCoins", 0), 70);
  EXPECT_TRUE(g.log->contains("HandleRewardedAdRewarded event received for 1 coins"));
}

// A second reward mid-count used to replace the coins still to count, and quitting mid-count
// lost them: the player keeps every coin earned.
TEST(MenuCoins, CoinsStillToCountSurviveASecondRewardAQuitAndAReload) {
  TestDevice g;
  ASSERT_TRUE(g.boot());
  auto& s = g.state();
  startCountUp(s, 20);
  g.driver().frames(5);  // 5 counted, 15 to go
  startCountUp(s, 50);
  EXPECT_EQ(s.coinCounter, 65);
  g.device().quit();
  EXPECT_EQ(g.prefs->getInt("totalCoins", 0), 50 + 70);

  TestDevice h;
  ASSERT_TRUE(h.boot());
  startCountUp(h.state(), 20);
  h.driver().frames(3);
  revisitMenu(h);  // the profile reload does not drop the counted coins
  EXPECT_EQ(h.state().totalCoins, 70);
}

TEST(MenuCoins, DoublingPaysFiftyOnce) {
  SharedState s;
  s.doublingCoins = true;
  rewardEarned(s);
  EXPECT_EQ(s.coinCounter, 50);
  EXPECT_FALSE(s.doublingCoins);
  rewardEarned(s);  // still counting: the ordinary 20 adds to what is left
  EXPECT_EQ(s.coinCounter, 70);
}

TEST(MenuChoices, TheSettingsAndBackAreTheSceneSwitchThenQuitEndsTheGame) {
  TestDevice g;
  ASSERT_TRUE(g.boot());
  g.press("okLevelButton");
  g.press("settingsButton");
  g.driver().frames(2);
  EXPECT_THAT(g.driver().loadedScenes(), ::testing::ElementsAre("settings"));
  g.press("backButton");
  g.driver().frames(3);
  EXPECT_THAT(g.driver().loadedScenes(), ::testing::ElementsAre("menu"));
  g.press("quitButton");
  EXPECT_TRUE(g.device().quitRequested());
}

TEST(NamePrompt, MenuPromptAcceptsStoresAndOptsOut) {
  TestDevice g;
  ASSERT_TRUE(g.boot());
  g.press("okLevelButton");
  g.press("challengeGamesButton");  // a daily challenge needs a name
  ASSERT_TRUE(g.visible("signIn"));
  ASSERT_EQ(g.driver().type("nameInput", "Dr.Who"), "");
  g.press("submitNameButton");
  EXPECT_TRUE(g.visible("signIn"));
  EXPECT_EQ(g.text("signInInstructions"), kNameMessageMenu);
  EXPECT_EQ(g.text("nameInput"), "");
  ASSERT_EQ(g.driver().type("nameInput", "Quinn Z"), "");
  ASSERT_EQ(g.driver().submit("nameInput"), "");  // enter submits too
  EXPECT_FALSE(g.visible("signIn"));
  EXPECT_EQ(g.prefs->getString("displayname", ""), "Quinn Z");
  g.press("challengeGamesButton");
  EXPECT_TRUE(g.visible("challengePanel"));

  // Another part of the game asks for a name (the match session does, through the lobby): the
  // prompt opens with its opt-out.
  g.device().scenes().find("menu")->script<NamePrompt>()->show();
  g.press("optOutButton");
  EXPECT_EQ(g.prefs->getString("displayname", ""), "notoleaderboards");
}

}  // namespace
}  // namespace quorvalle::core
