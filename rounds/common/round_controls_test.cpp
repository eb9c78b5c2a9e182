// The rounds' small shared controls — rating prompt, sound and clock switches, boards button and
// page buttons — played through the game's own scenes.
#include "rounds/common/round_controls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rounds/testing/letters_play.h"
#include "rounds/testing/round_test_device.h"
#include "engine/scene.h"
#include "rounds/common/testing/recording_round_posts.h"

namespace quorvalle::rounds {
namespace {

using rounds::testing::RoundTestDevice;
using core::testing::TestDeviceOptions;
using ::testing::ElementsAre;

constexpr const char* kStorePage = "https://store.example.org/quorvalle";
constexpr const char* kFeedbackMail =
    "mailto:feedback@quorvalle.example.org?subject=Quorvalle%20Android%20Feedback";

TestDeviceOptions withPages() {
  TestDeviceOptions o;
  auto& p = o.config.pages;
  p.feedbackEmail = "feedback@quorvalle.example.org";
  p.gameStore = kStorePage;
  p.playingTips = "https://q.example.org/tips";
  p.vocabularyAppStore = "https://store.example.org/vocabulary";
  p.algebraGameStore = "https://store.example.org/algebra";
  p.hexagonPuzzleStore = "https://store.example.org/hexagons";
  p.numberSelectionChanges = "https://q.example.org/changes";
  p.orderOfOperations = "https://q.example.org/order";
  return o;
}

// Shows an object the round's rules would show (they take a whole round to get there).
void open(RoundTestDevice& g, const char* object) {
  g.driver().find(object)->setActive(true);
}

std::string prefOrAbsent(RoundTestDevice& g, const char* key) {
  return g.prefs->getString(key, "(absent)");
}

// Closes the badge and streak notices a round may end with, whichever lies on top, until none of
// them can be pressed (a level-up notice stays).
void closeRoundNotices(RoundTestDevice& g) {
  for (bool closed = true; closed;) {
    closed = false;
    for (const char* ok : {"badgeOk", "coinsAlertOK"})
      if (g.driver().whyNotPressable(ok).empty()) {
        g.press(ok);
        closed = true;
      }
  }
}

// A letters round played to its end with the word the tiles spell best, its notices closed.
void playLettersRound(RoundTestDevice& g) {
  g.press("fourfive");
  g.driver().advance(4.1);
  rounds::testing::typeOnTiles(g, rounds::testing::wordOnTheTiles(g));
  g.press("submit");
  g.driver().frames(1);
  closeRoundNotices(g);
}

// ---- The rating prompt ----

// A letters round that ends in a level-up: the level's points are one word short of 200 at 100 %.
class RatingAfterLevelUp : public ::testing::Test {
 protected:
  void playToALevelUp() {
    auto& s = g.state();
    s.yourLetterScore = 197;
    s.deviceLetterScore = 100;
    playLettersRound(g);
    ASSERT_TRUE(g.visible("levelUpAlert"));
  }
  void toTheMenuAndBack() {
    g.device().scenes().load("menu");
    g.driver().frames(3);
    g.press("lettersButton");
    g.driver().frames(2);
  }
  RoundTestDevice g{withPages()};
};

TEST_F(RatingAfterLevelUp, NotRightNowHoldsUntilTheMenuReadsTheProfileAgain) {
  g.prefs->setString("displayname", "Quinn Harper");
  ASSERT_TRUE(g.boot());
  g.press("okLevelButton");
  g.press("lettersButton");
  g.driver().frames(2);
  playToALevelUp();
  // The notice's OK opens the prompt over it; the notice stays.
  g.press("closeLevelUpButton");
  EXPECT_TRUE(g.visible("rateAlert"));
  EXPECT_TRUE(g.visible("levelUpAlert"));
  g.press("notRightNowButton");
  EXPECT_FALSE(g.visible("rateAlert"));
  EXPECT_EQ(prefOrAbsent(g, "apphasbeenrated"), "(absent)");  // not stored
  g.press("closeLevelUpButton");
  EXPECT_FALSE(g.visible("levelUpAlert"));

  // Another level-up before the menu: no prompt.
  closeRoundNotices(g);  // the badges the first round earned lay under the level-up notice
  g.press("playAgain");
  playToALevelUp();
  g.press("closeLevelUpButton");
  EXPECT_FALSE(g.visible("rateAlert"));
  EXPECT_FALSE(g.visible("levelUpAlert"));

  // After a menu visit it is offered again; rating it ends the offers for good.
  toTheMenuAndBack();
  playToALevelUp();
  g.press("closeLevelUpButton");
  ASSERT_TRUE(g.visible("rateAlert"));
  g.press("rateAppButton");
  EXPECT_FALSE(g.visible("rateAlert"));
  EXPECT_EQ(prefOrAbsent(g, "apphasbeenrated"), "true");
  EXPECT_THAT(g.urls->opened(), ElementsAre(kStorePage));
  toTheMenuAndBack();
  playToALevelUp();
  g.press("closeLevelUpButton");
  EXPECT_FALSE(g.visible("rateAlert"));
  EXPECT_FALSE(g.visible("levelUpAlert"));
}

// Each answer of the prompt, in each round that offers it, online and offline.
TEST(RatingPrompt, EachAnswerHidesThePromptAndStoresOrNotAsItShould) {
  struct Case {
    const char* button;
    bool reachable;
    const char* stored;  // "apphasbeenrated" afterwards
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {"rateAppButton", true, "true", {kStorePage}},
      {"rateEmailButton", true, "true", {kFeedbackMail}},
      {"rateEmailButton", false, "true", {}},  // offline: rated all the same, no e-mail
      {"notRightNowButton", true, "(absent)", {}},
  };
  for (const char* scene : {"letters", "numbers", "conundrum"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(scene) + " " + c.button + (c.reachable ? " online" : " offline"));
      RoundTestDevice g(withPages());
      ASSERT_TRUE(g.boot(scene));
      if (!c.reachable) g.online->setStatus(ReadinessStatus::kOffline);
      open(g, "rateAlert");
      g.press(c.button);
      EXPECT_FALSE(g.visible("rateAlert"));
      EXPECT_EQ(prefOrAbsent(g, "apphasbeenrated"), c.stored);
      EXPECT_EQ(g.urls->opened(), c.opened);
      EXPECT_EQ(g.state().apphasbeenrated, "true");
    }
  }
}

// ---- The switches ----

TEST(SoundSwitches, EachSwitchFlipsItsStoredFlagAndPictureInEveryRound) {
  for (const char* scene : {"letters", "numbers", "conundrum", "wordmix"}) {
    SCOPED_TRACE(scene);
    RoundTestDevice g;
    ASSERT_TRUE(g.boot(scene));
    EXPECT_EQ(g.driver().picture("muteSoundsButtonImage"), "muteSoundsImage");
    g.press("muteSoundsButtonImage");
    EXPECT_EQ(g.driver().picture("muteSoundsButtonImage"), "unmuteSoundsImage");
    EXPECT_EQ(prefOrAbsent(g, "soundsMuted"), "true");
    g.press("muteclockButtonImage");
    EXPECT_EQ(g.driver().picture("muteclockButtonImage"), "unmuteMusicImage");
    EXPECT_EQ(prefOrAbsent(g, "clockMuted"), "true");
    g.press("muteSoundsButtonImage");
    g.press("muteclockButtonImage");
    EXPECT_EQ(g.driver().picture("muteSoundsButtonImage"), "muteSoundsImage");
    EXPECT_EQ(g.driver().picture("muteclockButtonImage"), "muteMusicImage");
    EXPECT_EQ(prefOrAbsent(g, "soundsMuted"), "false");
    EXPECT_EQ(prefOrAbsent(g, "clockMuted"), "false");
  }
}

// The clock's tick goes silent at once and comes back only with a running clock.
TEST(SoundSwitches, TheClockSwitchSilencesTheRunningTickAndWakesOnlyARunningOne) {
  RoundTestDevice g;
  g.prefs->setString("displayname", "Quinn Harper");
  ASSERT_TRUE(g.boot("letters"));
  auto* tick = g.driver().find("videoPlay")->get<engine::AudioSource>();
  g.press("fourfive");
  g.driver().advance(4.1);
  ASSERT_TRUE(tick->isPlaying());
  g.press("muteclockButtonImage");
  EXPECT_EQ(tick->volume, 0.f);
  g.press("muteclockButtonImage");
  EXPECT_TRUE(tick->isPlaying());
  EXPECT_EQ(tick->volume, 1.f);
  // A round started while the clock is muted never starts the tick; after the round a switch
  // back on leaves the stopped clock silent.
  g.press("muteclockButtonImage");
  g.press("submit");
  g.driver().frames(1);
  closeRoundNotices(g);
  g.press("playAgain");
  g.press("fourfive");
  g.driver().advance(4.1);
  EXPECT_FALSE(tick->isPlaying());
  g.press("submit");
  g.driver().frames(1);
  closeRoundNotices(g);
  g.press("muteclockButtonImage");
  EXPECT_FALSE(tick->isPlaying());
}

// ---- Page buttons ----

TEST(RoundLinks, EachRoundsPageButtonsOpenTheirConfiguredPages) {
  struct Case {
    const char* scene;
    const char* button;
    const char* opens;
  };
  const Case cases[] = {
      {"letters", "wordLoverButton", "https://store.example.org/vocabulary"},
      {"letters", "tipsButton", "https://q.example.org/tips"},
      {"numbers", "tipsButton", "https://q.example.org/tips"},
      {"numbers", "numberPuzzleButton", "https://store.example.org/hexagons"},
      {"numbers", "ChangesButton", "https://q.example.org/changes"},
      {"numbers", "BodmasButton", "https://q.example.org/order"},
      {"conundrum", "wordLoverButton", "https://store.example.org/vocabulary"},
      {"conundrum", "rateButton", kStorePage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.button);
    RoundTestDevice g(withPages());
    ASSERT_TRUE(g.boot(c.scene));
    if (std::string_view(c.button) != "ChangesButton" &&
        std::string_view(c.button) != "BodmasButton") {
      open(g, "levelPanel");
      open(g, c.button);
    }
    g.press(c.button);
    EXPECT_THAT(g.urls->opened(), ElementsAre(c.opens));
  }
}

// The numbers instructions' two page buttons come and go with the panel.
TEST(RoundLinks, TheNumbersPageButtonsShowOnlyWithTheInstructions) {
  RoundTestDevice g(withPages());
  ASSERT_TRUE(g.boot("numbers"));
  EXPECT_TRUE(g.visible("ChangesButton"));
  EXPECT_TRUE(g.visible("BodmasButton"));
  g.press("pickMyOwnButton");
  EXPECT_FALSE(g.visible("ChangesButton"));
  EXPECT_FALSE(g.visible("BodmasButton"));
  g.press("showInstructionsButton");
  EXPECT_TRUE(g.visible("instructionsPanel"));
  EXPECT_FALSE(g.visible("showInstructionsButton"));
  EXPECT_TRUE(g.visible("ChangesButton"));
  EXPECT_TRUE(g.visible("BodmasButton"));
}

}  // namespace
}  // namespace quorvalle::rounds
