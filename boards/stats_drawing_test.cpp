// The statistics screen drawn offscreen with the longest figures a profile can reach: every text
// fits its box, and the reset question hides the screen beneath it.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "boards/testing/boards_test_device.h"
#include "engine/scene.h"
#include "frontend/desktop_front_end.h"
#include "frontend/sdl_system.h"
#include "frontend/text_layout.h"

namespace quorvalle::boards {
namespace {

using boards::testing::BoardsTestDevice;

// The widest statistics a real profile can show: levels end at 5, badge counts stay below seven
// digits, scores may run to the int range, and a device's 1 makes the largest percentages.
void seedWidestProfile(MemoryPreferenceStore& p) {
  for (const char* k : {"letterLevel", "numberLevel", "conundrumLevel"}) p.setInt(k, 5);
  for (const char* k : {"letterBadges", "numberBadges", "conundrumBadges", "wordmixBadges", "comboBadges"})
    p.setInt(k, 1999999);  // totalBadges: 9999995
  for (const char* k : {"yourLetterScore", "yourNumberScore", "yourConundrumScore", "yourScore", "freePlayYourScore",
                        "yourTotalComboScore", "wordmixSolved", "numbersSolved", "conundrumsSolved",
                        "noOfPerfectScores", "bestComboMatchScore", "computerScore", "freePlayComputerScore",
                        "wordmixFastestTime"})
    p.setInt(k, 2147483647);
  for (const char* k : {"deviceLetterScore", "deviceNumberScore", "deviceConundrumScore", "deviceTotalComboScore",
                        "wordmixNotSolved"})
    p.setInt(k, 1);
  p.setString("longestWordSoFar", "WWWWWWWWW");  // the widest nine letters
  p.setString("wordmixFastestWord", "WWWWWWWW");
}

class StatsDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    sdl_ = frontend::SdlSystem::startOffscreenDummy(error);
    ASSERT_TRUE(sdl_) << error;
  }
  std::unique_ptr<frontend::SdlSystem> sdl_;
};

TEST_F(StatsDrawing, TheWidestFiguresFitTheirBoxesAndTheResetQuestionIsOpaqueOnTop) {
  BoardsTestDevice g;
  seedWidestProfile(*g.prefs);
  ASSERT_TRUE(g.boot());
  g.press("okLevelButton");
  g.press("statsButton");
  g.driver().frames(2);
  engine::Scene* stats = g.device().scenes().find("stats");
  ASSERT_TRUE(stats);
  g.press("levelInfoButton");  // so the level panel's text is filled in too
  g.press("okLevelButton");
  ASSERT_EQ(g.text("percentageAgainstDeviceLetters"), "% against device 214748364700%");

  // Laid out as the window of the game lays it out, at its default size and at twice that.
  for (const float scale : {0.5f, 1.0f}) {
    for (auto& root : stats->roots()) {
      engine::forEachObject(*root, [&](engine::SceneObject& o) {
        const engine::Text* t = o.get<engine::Text>();
        if (!t || o.get<engine::InputField>() || t->string.empty()) return;
        const int px = std::max(1, int(std::lround(t->size * scale)));
        TTF_Font* font = TTF_OpenFont(std::string(frontend::kDefaultFont).c_str(), px);
        ASSERT_TRUE(font) << TTF_GetError();
        auto measure = [&](std::string_view s) {
          int w = 0, h = 0;
          TTF_SizeUTF8(font, std::string(s).c_str(), &w, &h);
          return float(w) / scale;
        };
        const float lineHeight = float(TTF_FontLineSkip(font)) / scale;
        const auto layout = frontend::layoutText(t->string, o.rect.w, lineHeight, t->align, t->wrap, measure);
        EXPECT_LE(layout.height, o.rect.h + 1) << o.name() << " at scale " << scale << ": " << layout.lines << " lines";
        for (const auto& run : layout.runs)
          EXPECT_LE(run.x + measure(run.text), o.rect.w + 1) << o.name() << " at scale " << scale << ": " << run.text;
        TTF_CloseFont(font);
      });
    }
  }

  frontend::FrontEndOptions o;
  o.offscreen = true;
  std::string error;
  auto fe = frontend::DesktopFrontEnd::open(g.device(), o, error);
  ASSERT_TRUE(fe) << error;
  // Each panel over the screen, opened by its button. A strip inside each panel's left margin,
  // below and above its rounded corners, lies over the start of the statistics lines; only the
  // panel's own colour may show there.
  const struct {
    const char* button;
    const char* panel;
    const char* close;
  } panels[] = {{"resetScoresButton", "resetAlert", "noButton"},
                {"infoButton", "badgesinfoimage", "badgesOkButton"},
                {"levelInfoButton", "levelInfoAlert", "okLevelButton"}};
  for (const auto& p : panels) {
    g.press(p.button);
    fe->frame(1.0 / 60);
    const auto file = std::filesystem::path(::testing::TempDir()) / (std::string("stats_") + p.panel + ".png");
    ASSERT_TRUE(fe->saveScreenshot(file, error)) << error;
    std::printf("drawn: %s\n", file.c_str());
    const engine::SceneObject* panel = stats->find(p.panel);
    const engine::Rect r = panel->worldRect();
    const engine::Colour c = panel->get<engine::Image>()->colour;
    ASSERT_EQ(c.a, 255) << p.panel;

    SDL_Surface* loaded = IMG_Load(file.c_str());
    ASSERT_TRUE(loaded) << IMG_GetError();
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    ASSERT_TRUE(rgb);
    const float k = float(rgb->w) / 1080.f;
    int bleeding = 0, looked = 0;
    for (int y = int((r.y + 40) * k); y < int((r.y + r.h - 40) * k); ++y) {
      for (int x = int((r.x + 5) * k); x < int((r.x + 35) * k); ++x) {
        const auto* px = static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch + x * 3;
        ++looked;
        bleeding += std::abs(px[0] - c.r) + std::abs(px[1] - c.g) + std::abs(px[2] - c.b) > 6;
      }
    }
    SDL_FreeSurface(rgb);
    EXPECT_GT(looked, 1000) << p.panel;
    EXPECT_EQ(bleeding, 0) << p.panel;
    g.press(p.close);
  }
}

}  // namespace
}  // namespace quorvalle::boards
