// The board screens drawn offscreen with the widest content players can post: names of fourteen
// W's, the longest result lines and three-digit scores. Every text fits its box and no two
// buttons a tap could reach overlap; each screen is kept as a PNG to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "boards/testing/boards_test_device.h"
#include "community/caches.h"
#include "community/community.h"
#include "community/formats.h"
#include "engine/layout_check.h"
#include "frontend/desktop_front_end.h"
#include "frontend/sdl_system.h"
#include "frontend/ttf_text_measure.h"

namespace quorvalle::boards {
namespace {

using boards::testing::BoardsTestDevice;
using community::TextList;

const std::string kWide = "WWWWWWWWWWWWWW";  // the longest display name, in the widest letter

class BoardDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    sdl_ = frontend::SdlSystem::startOffscreenDummy(error);
    ASSERT_TRUE(sdl_) << error;
    named_.prefs->setString("displayname", kWide);
    ASSERT_TRUE(named_.boot());
    fill(named_.device().get<community::Caches>());
    frontend::FrontEndOptions o;
    o.offscreen = true;
    fe_ = frontend::DesktopFrontEnd::open(named_.device(), o, error);
    ASSERT_TRUE(fe_) << error;
  }

  static void fill(community::Caches& c) {
    TextList board, percentages, combo, players, lines, halls;
    for (int i = 0; i < 14; ++i) {
      const std::string name = kWide.substr(0, size_t(14 - i % 3));
      board.push_back(community::scoreEntry(community::badgeValue(99999 - i), name + "GB", true));
      percentages.push_back(community::scoreEntry(
          community::percentageValue(Game::numbers, 99999 - i), name + "GB"));
      combo.push_back(community::scoreEntry(community::comboScoreValue(140 - i), name + "GB"));
      players.push_back(name);
      lines.push_back(community::numbersResultLine(10, "(100+75)*3-(9*6)+2", "473", false, name, "GB"));
      halls.push_back(name + "GB");
    }
    c.badgesData = board;
    c.numberspercentageData[0] = percentages;
    c.comboData.assign(7, combo);
    c.hallOfFameLetters = halls;
    c.bestWeeklyAdvancedSupremeNumberChallengePlayer = "99" + kWide + "GB";
    c.bestWeeklyLetterChallengePlayer = "99" + kWide + "GB";
    std::vector<community::numbersModel> games;
    for (int g = 0; g < 12; ++g) {
      community::numbersModel m;
      m.gameid = "g" + std::to_string(g);
      m.numbersSubmitted = TextList{"100", "75", "50", "25", "10", "9", "999"};
      m.players = players;
      m.words = g % 2 ? lines : TextList{"0 : Not Found  " + kWide + " GB"};
      if (g % 2 == 0) m.players = {"M" + kWide.substr(1)};  // posted by another, not played yet
      if (g % 3 == 0) m.players.push_back(kWide + "x");
      if (m.words.size() < m.players.size()) m.words.resize(m.players.size(), m.words.front());
      games.push_back(m);
    }
    c.numberData = games;
  }

  // Draws what is loaded now, keeps it as NAME.png and checks the layout.
  void look(const std::string& name) {
    fe_->frame(1.0 / 60);
    fe_->frame(1.0 / 60);
    std::string error;
    const auto file = std::filesystem::path(::testing::TempDir()) / ("boards_" + name + ".png");
    ASSERT_TRUE(fe_->saveScreenshot(file, error)) << error;
    std::printf("drawn: %s\n", file.c_str());
    frontend::TtfTextMeasure measure;
    const auto problems = engine::layoutProblems(named_.device().scenes(), &measure);
    for (const auto& p : problems) ADD_FAILURE() << name << ": " << p;
  }

  void go(const std::string& button) {
    named_.press(button);
    fe_->frame(1.0 / 60);
    fe_->frame(1.0 / 60);
  }

  std::unique_ptr<frontend::SdlSystem> sdl_;
  BoardsTestDevice named_;
  std::unique_ptr<frontend::DesktopFrontEnd> fe_;
};

TEST_F(BoardDrawing, EveryBoardScreenFitsTheWidestContent) {
  auto& g = named_;
  g.press("okLevelButton");
  go("leaderboardsButton");
  // The hub's own reads of the empty database replace the widest content: put it back.
  fill(g.device().get<community::Caches>());
  look("hub");

  go("badgesBoardButton");
  look("badges");
  go("backButton");

  go("comboChallengeBoardButton");
  look("dayMenu");
  fill(g.device().get<community::Caches>());
  go("1");
  look("comboBoard");
  go("backButton");
  go("backButton");

  go("percentageBoardButton");
  go("1");
  look("levelMenu");
  go("0");
  look("percentageBoard");
  go("backButton");
  go("backButton");

  go("hallOfFameButton");
  fill(g.device().get<community::Caches>());
  go("lettersButton");
  look("hallOfFame");
  go("closeButton");
  go("backButton");

  fill(g.device().get<community::Caches>());
  g.state().setPostedGame(Game::numbers);
  g.device().scenes().load("postedGames");
  fe_->frame(1.0 / 60);
  fe_->frame(1.0 / 60);
  look("postedUnplayed");
  // The menu's fetch of the (empty) database may have delivered since: the widest games again.
  fill(g.device().get<community::Caches>());
  go("playedButton");
  look("postedPlayed");
  go("1");
  fill(g.device().get<community::Caches>());
  fe_->frame(1.0 / 60);
  look("results");
}

}  // namespace
}  // namespace quorvalle::boards
