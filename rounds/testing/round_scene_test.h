// RoundSceneTest: the fixture of the round scenes' tests. A round test device opens the round's
// scene from the menu as a player would, with a name chosen, and the test speaks the round's
// screen: what a tile shows and looks like, whether a button takes a tap, a word typed on the
// tiles. Each round's fixture derives from it with its scene. Main thread.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include <string>
#include <string_view>

#include "engine/scene.h"
#include "rounds/testing/round_test_device.h"

namespace quorvalle::rounds::testing {

// How long the tiles take to show once they are fixed: the first 0.001 s after, then one every
// 0.5 s; the clock starts with the last (and a little more, so it has).
constexpr double revealSeconds(int tiles) { return 0.5 * (tiles - 1) + 0.1; }

// Which round a fixture opens: its scene, the menu button that starts it and its tiles
// (`place0`… on the board, `answer0`… in the slots; the numbers' tiles are `answer0`…).
struct RoundOpening {
  const char* scene;
  const char* menuButton;
  int tiles;
};

template <class Script>
class RoundSceneTest : public ::testing::Test {
 protected:
  // The tiles' and slots' pictures: the one lit and the plain one.
  static constexpr std::string_view kBlue = "bluePlace";
  static constexpr std::string_view kWhite = "whitePlace";

  explicit RoundSceneTest(RoundOpening opening, TestDeviceOptions options = {})
      : g(std::move(options)), opening_(opening) {}

  // Boots to the menu with a name chosen, closes the welcome, runs beforeOpening() and presses
  // the round's button; the scene is loaded and started.
  void openRound() {
    g.prefs->setString("displayname", "Quinn Harper");
    ASSERT_TRUE(g.boot());
    g.press("okLevelButton");
    beforeOpening();
    g.press(opening_.menuButton);
    g.driver().frames(2);  // loaded at the frame's end, then started
    ASSERT_NE(scene(), nullptr);
  }
  // What a fixture changes on the menu before the round opens (a game mode, the profile).
  virtual void beforeOpening() {}

  Script* scene() {
    engine::Scene* s = g.device().scenes().find(opening_.scene);
    return s ? s->template script<Script>() : nullptr;
  }

  bool pressable(const std::string& name) {
    auto* o = g.driver().find(name);
    return o && o->activeInHierarchy() && o->template get<engine::Button>()->tappable();
  }
  std::string look(const std::string& name) { return g.driver().picture(name).value_or(""); }
  double revealSeconds() const { return rounds::testing::revealSeconds(opening_.tiles); }

  // The texts of `prefix`0… of the round's tiles, joined: the board ("place") or the slots ("answer").
  std::string row(const std::string& prefix) {
    std::string t;
    for (int i = 0; i < opening_.tiles; ++i) t += g.text(prefix + std::to_string(i));
    return t;
  }

  // Presses, for each letter, the first pressable tile that carries it.
  void typeOnTiles(const std::string& letters) {
    for (char c : letters) {
      bool typed = false;
      for (int i = 0; i < opening_.tiles && !typed; ++i) {
        const std::string tile = "place" + std::to_string(i);
        if (g.text(tile) == std::string(1, c) && pressable(tile)) {
          g.press(tile);
          typed = true;
        }
      }
      ASSERT_TRUE(typed) << "no free tile for " << c << " of " << letters;
    }
  }

  // How often the rounds handed on `call` ("postGame").
  long handedOn(const std::string& call) {
    return g.posts->count(call);
  }

  // The post button of a scored round (letters, numbers), pressed for the `round`-th time since
  // the scene opened (0 the first): the button goes and the game is posted once more; the notice
  // about posted games shows the first time only, its text holding `notice`, and `alertShown` is
  // stored "true". Then play again: the next round starts without the button.
  void postThenPlayAgain(int round, const char* alertShown, std::initializer_list<const char*> notice) {
    const long posts = handedOn("postGame");
    g.press("postButton");
    EXPECT_FALSE(g.visible("postButton"));
    EXPECT_EQ(handedOn("postGame"), posts + 1);
    EXPECT_EQ(g.visible("postGameNotice"), round == 0) << "round " << round;
    EXPECT_EQ(g.prefs->getString(alertShown, ""), "true");
    if (round == 0) {
      for (const char* fragment : notice) EXPECT_THAT(g.text("postGameNoticeText"), ::testing::HasSubstr(fragment));
      g.press("postNoticeOk");
      EXPECT_FALSE(g.visible("postGameNotice"));
    }
    if (g.visible("levelUpAlert")) g.press("closeLevelUpButton");
    g.press("playAgain");
    EXPECT_FALSE(g.visible("postButton"));
  }

  RoundTestDevice g;

 private:
  RoundOpening opening_;
};

}  // namespace quorvalle::rounds::testing
