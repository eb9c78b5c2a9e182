// The notices a round can open at once, drawn offscreen as the window draws them: the top one
// whole, everything beneath it dimmed, and only its buttons pressable; answered, the next comes
// forward. The pictures are written to the test's temporary folder for looking at.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "rounds/testing/round_test_device.h"
#include "engine/hit_test.h"
#include "engine/scene.h"
#include "frontend/desktop_front_end.h"
#include "frontend/sdl_system.h"
#include "rounds/anagrams/conundrum_scene.h"

namespace quorvalle::rounds {
namespace {

using rounds::testing::RoundTestDevice;

// The brightest channel of any pixel outside `box` (a canvas rect), and inside it.
struct Brightness {
  int outside = 0, inside = 0;
};

Brightness brightness(const std::vector<uint8_t>& png, engine::Rect box) {
  Brightness b;
  SDL_Surface* loaded = IMG_Load_RW(SDL_RWFromConstMem(png.data(), int(png.size())), 1);
  if (!loaded) return b;
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(loaded);
  if (!rgb) return b;
  const float kx = float(rgb->w) / engine::kCanvasWidth, ky = float(rgb->h) / engine::kCanvasHeight;
  // A pixel's width of margin: the box's edge is blended with what lies beside it.
  const int x0 = int(box.x * kx) - 1, x1 = int((box.x + box.w) * kx) + 1;
  const int y0 = int(box.y * ky) - 1, y1 = int((box.y + box.h) * ky) + 1;
  for (int y = 0; y < rgb->h; ++y)
    for (int x = 0; x < rgb->w; ++x) {
      const uint8_t* p = static_cast<uint8_t*>(rgb->pixels) + y * rgb->pitch + x * 3;
      const int v = std::max({p[0], p[1], p[2]});
      int& into = (x >= x0 && x < x1 && y >= y0 && y < y1) ? b.inside : b.outside;
      into = std::max(into, v);
    }
  SDL_FreeSurface(rgb);
  return b;
}

class StackedNotices : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    sdl_ = frontend::SdlSystem::startOffscreenDummy(error);
    ASSERT_TRUE(sdl_) << error;
  }

  // Draws the screen; checks that the top dialog is whole over a dimmed rest and that only its
  // buttons take presses; then presses `answer`, the top one's button.
  void expectOnTopAndAnswer(RoundTestDevice& g, const std::string& top, const std::string& answer,
                            const std::vector<std::string>& beneath) {
    SCOPED_TRACE(top);
    auto& scenes = g.device().scenes();
    ASSERT_NE(engine::topDialog(scenes), nullptr);
    ASSERT_EQ(engine::topDialog(scenes)->name(), top);
    for (const auto& b : beneath) EXPECT_TRUE(g.visible(b)) << b << " is shown beneath";
    frontend::FrontEndOptions o;
    o.offscreen = true;
    std::string error;
    auto fe = frontend::DesktopFrontEnd::open(g.device(), o, error);
    ASSERT_TRUE(fe) << error;
    fe->frame(1.0 / 60);
    const auto png = fe->capturePng();
    const auto file = std::filesystem::path(::testing::TempDir()) / ("stacked_" + top + ".png");
    ASSERT_TRUE(fe->saveScreenshot(file, error)) << error;
    std::printf("drawn: %s\n", file.c_str());
    const Brightness b = brightness(png, g.driver().find(top)->worldRect());
    // The veil halves every colour beneath; the top one keeps its white text.
    EXPECT_LE(b.outside, 130) << "something beneath the top notice is drawn whole";
    EXPECT_GE(b.inside, 200) << "the top notice is dimmed";
    for (const char* button : {"badgeOk", "coinsAlertOK", "closeComboScoreButton", "playAgain",
                               "menuButton", "leaderboardsButton"}) {
      auto* o = g.driver().find(button);
      if (!o || !o->activeInHierarchy()) continue;
      const bool onTop = engine::reachable(scenes, *o);
      EXPECT_EQ(g.driver().whyNotPressable(button).empty(), onTop && o->get<engine::Button>()->tappable())
          << button;
    }
    ASSERT_EQ(g.driver().press(answer), "");
    g.driver().frames(1);
    EXPECT_FALSE(g.visible(top));
  }

 private:
  std::unique_ptr<frontend::SdlSystem> sdl_;
};

// A combo match's end showed three layers at once — the match's badges, the third win in a row's
// coin notice and the combo score — each as bright as the others. They read one at a time, the
// one shown last on top, and each answered brings the next forward.
TEST_F(StackedNotices, AComboMatchsEndShowsItsThreeNoticesOneAtATime) {
  RoundTestDevice g;
  g.prefs->setString("displayname", "Quinn Harper");
  ASSERT_TRUE(g.boot());
  g.press("okLevelButton");
  auto& s = g.state();
  s.comboMatch = true;
  s.comboRound = 10;
  s.yourComboScore = 130;
  s.deviceComboScore = 0;
  s.streak = 2;  // this win is the third in a row
  g.press("conundrumButton");
  g.driver().frames(2);
  engine::Scene* scene = g.device().scenes().find("conundrum");
  ASSERT_NE(scene, nullptr);
  const std::string word = scene->script<anagrams::ConundrumScene>()->word();
  g.driver().advance(4.1);
  // The first two letters are placed for the player at level 1: the rest, on the first free tiles.
  for (char c : word.substr(2))
    for (int i = 0; i < 9; ++i) {
      const std::string tile = "place" + std::to_string(i);
      if (g.text(tile) == std::string(1, c) && g.driver().whyNotPressable(tile).empty()) {
        g.press(tile);
        break;
      }
    }
  g.press("submit");
  g.driver().frames(1);
  expectOnTopAndAnswer(g, "definitionAlert", "closeComboScoreButton", {"badgeNotice", "coinsAlert"});
  expectOnTopAndAnswer(g, "coinsAlert", "coinsAlertOK", {"badgeNotice"});
  expectOnTopAndAnswer(g, "badgeNotice", "badgeOk", {});
  EXPECT_EQ(engine::topDialog(g.device().scenes()), nullptr);
  EXPECT_TRUE(g.driver().whyNotPressable("menuButton").empty());
}

}  // namespace
}  // namespace quorvalle::rounds
