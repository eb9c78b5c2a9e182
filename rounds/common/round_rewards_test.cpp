// The coin rewards of every round, played through the scene objects as a player meets them.
#include <gtest/gtest.h>

#include <string>

#include "rounds/testing/round_test_device.h"
#include "engine/hit_test.h"
#include "engine/scene.h"

namespace quorvalle::rounds {
namespace {

using rounds::testing::RoundTestDevice;

// Shows a notice the round's rules would open (they take a whole round to get there).
void open(RoundTestDevice& g, const char* object) {
  g.driver().find(object)->setActive(true);
}

// Claiming (and doubling) the level-up coins while another count-up still ran replaced the coins
// still to count, and the two count-ups then paid one coin too many: overlapping rewards must end
// with exactly their sum counted and stored.
TEST(RoundRewards, OverlappingRewardsEndWithExactlyTheirSumStoredInEveryRound) {
  for (const char* scene : {"letters", "numbers", "conundrum", "wordmix"}) {
    RoundTestDevice g;
    g.prefs->setString("displayname", "Quinn Harper");
    g.prefs->setInt("totalCoins", 100);
    g.prefs->setInt("dateLastPlayed", 99);  // 10 April 2026 is day 100: 50 coins for coming back
    ASSERT_TRUE(g.boot(scene));
    g.driver().frames(5);  // the returning player's 50 are counting
    ASSERT_TRUE(g.visible("returningCoins")) << scene;
    open(g, "levelUpAlert");
    g.press("claimcoins");  // 50 more
    g.driver().frames(3);
    g.press(
        "doublecoins");  // the advertisement (loaded now: the round was the first scene): 50 more
    g.ads->finishLoading();
    g.ads->earnReward();
    g.driver().frames(400);
    EXPECT_EQ(g.state().totalCoins, 100 + 50 + 50 + 50) << scene;
    EXPECT_EQ(g.prefs->getInt("totalCoins", 0), 100 + 50 + 50 + 50) << scene;
    EXPECT_EQ(g.text("coinsText"), "250") << scene;
  }
}

// The same rewards handed from a round to the menu mid-count: the menu finishes the one count-up
// with an advertisement's coins added to it.
TEST(RoundRewards, ACountUpHandedToTheMenuKeepsEveryCoinWithAnAdvertisementOnTop) {
  RoundTestDevice g;
  g.prefs->setString("displayname", "Quinn Harper");
  g.prefs->setInt("totalCoins", 100);
  g.prefs->setInt("dateLastPlayed", 99);
  ASSERT_TRUE(g.boot("letters"));
  g.driver().frames(5);
  open(g, "levelUpAlert");
  g.press("claimcoins");
  g.driver().frames(3);
  g.device().scenes().load("menu");
  g.driver().frames(3);
  g.ads->finishLoading();
  g.ads->earnReward();  // 20
  g.driver().frames(400);
  EXPECT_EQ(g.state().totalCoins, 100 + 50 + 50 + 20);
  EXPECT_EQ(g.prefs->getInt("totalCoins", 0), 100 + 50 + 50 + 20);
}

// The desktop's rewarded advertisement showed nothing: the round stayed as it was while it ran.
// In every round it covers the screen while it shows, above whatever opens meanwhile (a pairing's
// lobby panel), takes every press, and goes when it closes.
TEST(RoundRewards, TheAdvertisementCoversTheRoundWhileItShows) {
  for (const char* scene : {"letters", "numbers", "conundrum", "wordmix"}) {
    SCOPED_TRACE(scene);
    RoundTestDevice g;
    g.prefs->setString("displayname", "Quinn Harper");
    ASSERT_TRUE(g.boot(scene));
    open(g, "buyCoinsAlert");
    g.press("watchAdButton");  // none loaded yet (the menu loads the first): one starts loading
    g.ads->finishLoading();
    g.driver().frames(1);
    EXPECT_FALSE(g.visible("rewardedAd"));
    g.press("watchAdButton");
    g.driver().frames(1);
    EXPECT_TRUE(g.visible("rewardedAd"));
    EXPECT_EQ(g.text("rewardedAdCountdown"), "1");
    EXPECT_NE(g.driver().whyNotPressable("cancelbuycoins"), "");
    open(g, "lobby");
    g.driver().frames(1);
    EXPECT_EQ(engine::topDialog(g.device().scenes())->name(), "rewardedAd");
    EXPECT_NE(g.driver().whyNotPressable("exitLobbyButton"), "");
    g.ads->close();
    g.driver().frames(1);
    EXPECT_FALSE(g.visible("rewardedAd"));
    EXPECT_EQ(g.driver().whyNotPressable("exitLobbyButton"), "");
  }
}

}  // namespace
}  // namespace quorvalle::rounds
