// The share offer after a fine letters win, played through the game's scenes: the name prompt for
// a player without a name, the picture captured and uploaded under its name, never asking again.
#include "rounds/common/result_share.h"

#include <SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "rounds/testing/letters_play.h"
#include "rounds/testing/round_test_device.h"
#include "frontend/desktop_front_end.h"
#include "frontend/sdl_system.h"

namespace quorvalle::rounds {
namespace {

using rounds::testing::RoundTestDevice;
using core::testing::TestDeviceOptions;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Seed 11: the "4 vowels 5 consonants" tiles spell FEATURED, eight letters: a fine win.
TestDeviceOptions withStorage() {
  TestDeviceOptions o;
  o.seed = 11;
  o.config.storage.bucket = "results";
  return o;
}

struct Win {
  explicit Win(TestDeviceOptions o = withStorage()) : g(std::move(o)) {}

  void playFineWin(const std::string& name = "Quinn Harper") {
    g.prefs->setString("displayname", name);
    ASSERT_TRUE(g.boot());
    g.press("okLevelButton");
    g.press("lettersButton");
    g.driver().frames(2);
    g.press("fourfive");
    g.driver().advance(4.1);
    const std::string word = rounds::testing::wordOnTheTiles(g);
    ASSERT_GE(word.size(), 8u) << rounds::testing::selectedLetters(g);
    rounds::testing::typeOnTiles(g, word);
    g.press("submit");
    g.driver().frames(1);
    ASSERT_GT(g.state().yourScore, g.state().deviceScore);
  }

  bool logged(const std::string& fragment) {
    for (const auto& line : g.log->lines())
      if (line.text.find(fragment) != std::string::npos) return true;
    return false;
  }

  RoundTestDevice g;
};

class Share : public ::testing::Test, public Win {};

TEST(SharedPictureName, IsTheFolderTheDayAndTheNameAndRefusesNamesThatCouldLeaveTheFolder) {
  const auto letters = resultShareSettings(Game::letters, {}, {});
  const auto numbers = resultShareSettings(Game::numbers, {}, {});
  EXPECT_EQ(sharedPictureName(letters, 100, "Quinn Harper"),
            "letterGameImages/100Quinn Harper.png");
  EXPECT_EQ(sharedPictureName(numbers, 7, "Zoë Ångström"), "numberGameImages/7Zoë Ångström.png");
  for (const char* name : {"../../../etc/passwd", "a/b/c/d/e", "..\\..\\evil", "tab\there", "Anon",
                           "notoleaderboards", "", "name.png"})
    EXPECT_FALSE(sharedPictureName(letters, 100, name)) << name;
}

TEST_F(Share, AFineWinOffersTheShareAndTheBadgesWaitForIt) {
  playFineWin();
  EXPECT_TRUE(g.visible("sharealert"));
  EXPECT_FALSE(g.visible("badgeNotice"));
  EXPECT_EQ(g.state().streak, 0);  // the win is not counted yet
  g.press("notNowButton");
  EXPECT_FALSE(g.visible("sharealert"));
  EXPECT_TRUE(g.visible("badgeNotice"));  // FEATURED is the profile's longest word: a badge
  EXPECT_TRUE(g.visible("playAgain"));
  EXPECT_EQ(g.state().streak, 1);  // the badge step counts the win toward the streak's coins
  EXPECT_THAT(g.storage->uploads(), IsEmpty());
}

TEST_F(Share, SharingUploadsThePictureUnderTheDayAndNameThenTheRoundGoesOn) {
  playFineWin();
  g.press("shareButton");
  EXPECT_FALSE(g.visible("sharealert"));
  EXPECT_EQ(g.text("greatJobLabel"), "Posted By Quinn Harper");
  EXPECT_EQ(g.driver().picture("greatJobLabelImage"), "flag:GB");
  EXPECT_TRUE(g.visible("bestWordObject"));  // the device's best word is in the picture
  EXPECT_FALSE(g.visible("levelPanel"));
  g.driver().advance(0.5);
  EXPECT_THAT(g.storage->uploads(), IsEmpty());  // not before 0.8 s
  g.driver().advance(0.5);
  ASSERT_EQ(g.storage->uploads().size(), 1u);
  const auto& upload = g.storage->uploads()[0];
  EXPECT_EQ(upload.path, "letterGameImages/100Quinn Harper.png");
  EXPECT_EQ(upload.bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_FALSE(g.visible("greatJobLabel"));
  EXPECT_FALSE(g.visible("bestWordObject"));
  EXPECT_TRUE(g.visible("levelPanel"));
  EXPECT_TRUE(g.visible("badgeNotice"));
  EXPECT_FALSE(logged("not uploaded"));
}

TEST_F(Share, AFailedUploadIsOnlyLogged) {
  g.storage->failWith("bucket full");
  playFineWin();
  g.press("shareButton");
  g.driver().advance(1.2);
  EXPECT_TRUE(logged("the result picture was not uploaded: bucket full"));
  EXPECT_TRUE(g.visible("badgeNotice"));
}

TEST_F(Share, APlayerWithoutANameSeesTheNamePromptAndNothingIsCaptured) {
  playFineWin("Anon");
  g.press("shareButton");
  EXPECT_TRUE(g.visible("signIn"));
  g.driver().advance(2);
  EXPECT_THAT(g.storage->uploads(), IsEmpty());
  EXPECT_FALSE(g.visible("greatJobLabel"));
}

TEST_F(Share, OfflineTheShareButtonDoesNothing) {
  playFineWin();
  g.online->setStatus(ReadinessStatus::kOffline);
  g.press("shareButton");
  g.driver().advance(2);
  EXPECT_TRUE(g.visible("sharealert"));
  EXPECT_THAT(g.storage->uploads(), IsEmpty());
}

TEST_F(Share, NeverAskStoresFalseAndLaterWinsGoStraightToTheBadgeStep) {
  playFineWin();
  g.press("neverAskButton");
  EXPECT_EQ(g.prefs->getString("asktoshare", ""), "false");
  EXPECT_TRUE(g.visible("badgeNotice"));

  Win later;  // the same profile, another day's fine win
  later.g.prefs->setString("asktoshare", g.prefs->getString("asktoshare", ""));
  later.playFineWin();
  EXPECT_FALSE(later.g.visible("sharealert"));
  EXPECT_TRUE(later.g.visible("badgeNotice"));
}

TEST(ShareWithoutStorage, AGameWithoutABucketNeverOffersTheShare) {
  TestDeviceOptions o = withStorage();
  o.config.storage.bucket.reset();
  Win w(o);
  w.playFineWin();
  EXPECT_FALSE(w.g.visible("sharealert"));
  EXPECT_TRUE(w.g.visible("badgeNotice"));
}

// With the window's own drawing the upload is the screen itself: a PNG of the drawn frame's size
// in 24-bit RGB, showing the result with the player's name.
TEST_F(Share, TheUploadIsAPngOfTheDrawnScreen) {
  std::string error;
  auto sdl = frontend::SdlSystem::startOffscreenDummy(error);
  ASSERT_TRUE(sdl) << error;
  frontend::FrontEndOptions view;
  view.offscreen = true;
  auto fe = frontend::DesktopFrontEnd::open(g.device(), view, error);
  ASSERT_TRUE(fe) << error;

  playFineWin();
  g.press("shareButton");
  for (int i = 0; i < 120 && g.storage->uploads().empty(); ++i) fe->frame(1.0 / 60);
  ASSERT_EQ(g.storage->uploads().size(), 1u);
  const std::string& png = g.storage->uploads()[0].bytes;
  SDL_Surface* picture = IMG_Load_RW(SDL_RWFromConstMem(png.data(), int(png.size())), 1);
  ASSERT_NE(picture, nullptr) << IMG_GetError();
  EXPECT_EQ(picture->w, g.device().screen().width);
  EXPECT_EQ(picture->h, g.device().screen().height);
  EXPECT_EQ(picture->w, 540);
  EXPECT_EQ(picture->format->BytesPerPixel, 3);
  SDL_FreeSurface(picture);
  fe.reset();
}

// The numbers copy: seed 10's "2 large 4 small" draw reaches its target with 3*(9+(50*(10-6))),
// seventeen characters long, while the level-1 device stays further away.
struct NumbersWin : Win {
  NumbersWin()
      : Win([] {
          TestDeviceOptions o = withStorage();
          o.seed = 10;
          return o;
        }()) {}

  void playFineWin() {
    g.prefs->setString("displayname", "Quinn Harper");
    ASSERT_TRUE(g.boot());
    g.press("okLevelButton");
    g.press("numbersButton");
    g.driver().frames(2);
    g.press("twofour");
    g.driver().advance(2.6);
    for (char c : std::string("3*(9+(50*(10-6)))")) g.driver().key(std::string(1, c));
    g.driver().advance(1.2);  // a last digit that begins a longer number is pressed after a second
    g.press("submit");
    g.driver().frames(1);
    ASSERT_EQ(g.state().yourScore, 10);
    ASSERT_LT(g.state().deviceScore, 10);
  }
};

class NumbersShare : public ::testing::Test, public NumbersWin {};

TEST_F(NumbersShare, ThePictureGoesToTheNumbersFolderEvenWhileOffline) {
  playFineWin();
  ASSERT_TRUE(g.visible("sharealert"));
  g.online->setStatus(ReadinessStatus::kOffline);  // the numbers round does not test the network
  g.press("shareButton");
  EXPECT_TRUE(g.visible("bestCalculation"));
  g.driver().advance(1.2);
  ASSERT_EQ(g.storage->uploads().size(), 1u);
  EXPECT_EQ(g.storage->uploads()[0].path, "numberGameImages/100Quinn Harper.png");
  EXPECT_FALSE(g.visible("bestCalculation"));
  EXPECT_TRUE(g.visible("badgeNotice"));
}

TEST_F(NumbersShare, NeverAskStoresFalseAndGoesOnToTheBadge) {
  playFineWin();
  g.press("neverAskButton");
  EXPECT_FALSE(g.visible("sharealert"));
  EXPECT_EQ(g.prefs->getString("asktoshare", ""), "false");
  EXPECT_TRUE(g.visible("badgeNotice"));
  EXPECT_THAT(g.storage->uploads(), IsEmpty());
}

}  // namespace
}  // namespace quorvalle::rounds
