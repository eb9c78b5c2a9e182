// The lobby panel drawn offscreen in the menu, a round and a board, in each state it shows, with
// its longest texts (the widest names a player can choose, the largest totals): nothing overflows
// or overlaps, and the panel lies over the scene beneath it. The pictures are written to the
// test's temporary folder for looking at.
// They play the scenes of every layer, so they sit with the composition.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "app/testing/test_game.h"
#include "engine/layout_check.h"
#include "engine/scene.h"
#include "frontend/desktop_front_end.h"
#include "frontend/sdl_system.h"
#include "frontend/ttf_text_measure.h"
#include "online/lobby_overlay.h"

namespace quorvalle::online {
namespace {

using app::testing::TestGame;
using app::testing::TestGameOptions;

constexpr const char* kWidestName = "WWWWWWWWWWWWWW";  // 14 characters, the longest name allowed

class LobbyDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    sdl_ = frontend::SdlSystem::startOffscreenDummy(error);
    ASSERT_TRUE(sdl_) << error;
  }

  std::unique_ptr<TestGame> onScene(const std::string& scene) {
    TestGameOptions o;
    o.config.invitation.marker = "https://acceptinvite/";
    o.config.invitation.linkDomain = "https://quorvalle.example.org/link";
    auto g = std::make_unique<TestGame>(std::move(o));
    g->prefs->setString("displayname", kWidestName);
    EXPECT_TRUE(g->boot(scene));
    if (scene == "menu") g->press("okLevelButton");
    g->state().localeVal = "GB";
    g->state().yourGameScore = g->state().opponentGameScore = INT_MAX;
    return g;
  }

  // Lays the screen out as the window does and draws it.
  void expectLaidOutAndDraw(TestGame& g, const std::string& name) {
    SCOPED_TRACE(name);
    frontend::TtfTextMeasure measure;
    EXPECT_THAT(engine::layoutProblems(g.device().scenes(), &measure), ::testing::IsEmpty());
    frontend::FrontEndOptions o;
    o.offscreen = true;
    std::string error;
    auto fe = frontend::DesktopFrontEnd::open(g.device(), o, error);
    ASSERT_TRUE(fe) << error;
    fe->frame(1.0 / 60);
    const auto file = std::filesystem::path(::testing::TempDir()) / ("lobby_" + name + ".png");
    ASSERT_TRUE(fe->saveScreenshot(file, error)) << error;
    std::printf("drawn: %s\n", file.c_str());
  }

  void matched(TestGame& g, Role role) {
    auto& s = g.state();
    const std::string own = s.playerKey(), other = std::string(kWidestName) + "AU";
    s.playerOneName = role == Role::playerOne ? own : other;
    s.playerTwoName = role == Role::playerOne ? other : own;
    g.device().events().raise(kAcceptingMatch);
    g.driver().frames(1);
    g.device().scenes().scenes().back()->script<LobbyOverlay>()->showMatched(role);
  }

  std::unique_ptr<frontend::SdlSystem> sdl_;
};

TEST_F(LobbyDrawing, TheMenusLobbyInEveryStateItShows) {
  auto g = onScene("menu");
  g->press("multiPlayerButton");
  ASSERT_TRUE(g->visible("lobby"));
  expectLaidOutAndDraw(*g, "menu_opening");
  // Finding a player or inviting one: the longest texts, with the buttons still offered.
  g->press("findPlayerButton");
  for (const auto& [name, text] :
       {std::pair{"menu_finding", kFindingText}, std::pair{"menu_invited", kInvitedText}}) {
    g->driver().find("multiplayerInstructions")->get<engine::Text>()->string = text;
    expectLaidOutAndDraw(*g, name);
  }
  g->press("exitLobbyButton");

  for (const Role role : {Role::playerOne, Role::playerTwo}) {
    matched(*g, role);
    expectLaidOutAndDraw(*g, role == Role::playerOne ? "menu_player_one" : "menu_player_two");
  }
  g->device().events().raise(kExitingGame);
  g->driver().frames(1);
  expectLaidOutAndDraw(*g, "menu_disconnected");
  g->device().events().raise(kPlayerGone);
  g->driver().frames(1);
  expectLaidOutAndDraw(*g, "menu_player_gone");
  g->device().events().raise(kServerRefused);
  g->driver().frames(1);
  expectLaidOutAndDraw(*g, "menu_server_refused");
}

TEST_F(LobbyDrawing, TheMenusWaitAndPickerDuringAMatch) {
  for (const bool one : {true, false}) {
    auto g = onScene("menu");
    g->state().setPlayingMultiplayer(true);
    g->state().playerOne = one;
    g->device().scenes().load("menu");
    g->driver().frames(2);
    expectLaidOutAndDraw(*g, one ? "menu_picker" : "menu_waiting");
  }
}

TEST_F(LobbyDrawing, ARoundAndABoardPulledIntoAMatch) {
  for (const char* scene : {"letters", "numbers", "wordmix", "stats", "leaderboards"}) {
    for (const Role role : {Role::playerOne, Role::playerTwo}) {
      auto g = onScene(scene);
      matched(*g, role);
      expectLaidOutAndDraw(
          *g, std::string(scene) + (role == Role::playerOne ? "_player_one" : "_player_two"));
      if (role == Role::playerTwo) {
        g->device().events().raise(kExitingGame);
        g->driver().frames(1);
        g->device().events().raise(kPlayerGone);
        g->device().events().raise(kGettingDisplayName);
        g->driver().frames(1);
        expectLaidOutAndDraw(*g, std::string(scene) + "_gone_and_name");
      }
    }
  }
}

}  // namespace
}  // namespace quorvalle::online
