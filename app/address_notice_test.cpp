// The desktop's opener where nothing on the desktop opens an address: the game shows what it
// could not open over the scene on screen, readable, and puts it on the clipboard; OK closes it.
// Drawn offscreen with the window's own font (SDL's dummy video driver): the longest invitation
// fits its box and the notice lies on top. The pictures go to the test's temporary folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/desktop_url_opener.h"
#include "app/testing/test_game.h"
#include "core/address_notice.h"
#include "engine/layout_check.h"
#include "engine/rich_text.h"
#include "frontend/desktop_front_end.h"
#include "frontend/sdl_system.h"
#include "frontend/ttf_text_measure.h"
#include "online/match_session.h"
#include "platform/testing/test_support.h"

namespace quorvalle::app {
namespace {

using testing::TestGame;

constexpr const char* kWidestName = "WWWWWWWWWWWWWW";  // 14 characters, the longest name allowed

class AddressNotice : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    sdl_ = frontend::SdlSystem::startOffscreenDummy(error);
    ASSERT_TRUE(sdl_) << error;
  }

  // A stand-in for xdg-open that ends with `status` (3: no program for the address).
  std::string program(int status) {
    const auto file = folder_ / ("xdg-open-" + std::to_string(status));
    std::ofstream(file) << "#!/bin/sh\nexit " << status << "\n";
    chmod(file.c_str(), 0755);
    return file.string();
  }

  std::unique_ptr<TestGame> onMenu() {
    auto g = std::make_unique<TestGame>();
    g->prefs->setString("displayname", kWidestName);
    EXPECT_TRUE(g->boot("menu"));
    g->press("okLevelButton");
    return g;
  }

  // Frames (and real time, for the opener's program to end) until the notice is up or 5 s passed.
  static bool noticeShown(TestGame& g) {
    for (int i = 0; i < 500; ++i) {
      g.driver().frames(1);
      if (g.device().scenes().isLoaded("addressNotice")) {
        g.driver().frames(1);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  ::quorvalle::testing::TempFolder folder_;
  std::unique_ptr<frontend::SdlSystem> sdl_;
};

// Where nothing opened an address, the desktop opener used to do nothing visible: the invitation's
// link could be found on standard error only.
TEST_F(AddressNotice, WhatNothingOpensIsShownReadableOverTheSceneCopiedAndClosedWithOk) {
  const std::string invitation = online::invitationUrl(
      online::InviteBy::textMessage,
      online::invitationMessage(kWidestName, "https://quorvalle.example.org/link?link=https%3A%2F%2Fa%2FWGB"));
  struct Case {
    const char* what;
    std::string program;  // empty: one that does not exist
    std::string url;
    bool copies;
    std::string shown;    // "" : no notice
  } cases[] = {
      {"a text message, no program for it", program(3), invitation, true,
       "You have been invited by WWWWWWWWWWWWWW to play a game of Quorvalle "
       "https://quorvalle.example.org/link?link=https%3A%2F%2Fa%2FWGB"},
      {"an e-mail, the clipboard refusing", program(4), "mailto:a@example.org?subject=Hello%20there", false,
       "To: a@example.org\nSubject: Hello there"},
      {"a web page, no xdg-open at all", "", "https://quorvalle.example.org/tips", true,
       "https://quorvalle.example.org/tips"},
      {"a page a browser opened", program(0), "https://quorvalle.example.org/tips", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto g = onMenu();
    std::vector<std::string> clipboard;
    DesktopUrlOpener opener(
        g->device(),
        [&](const std::string& text) {
          clipboard.push_back(text);
          return c.copies;
        },
        c.program.empty() ? (folder_ / "no-such-program").string() : c.program);
    EXPECT_TRUE(opener.open(c.url));
    if (c.shown.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      g->driver().frames(3);
      EXPECT_FALSE(g->device().scenes().isLoaded("addressNotice"));
      EXPECT_TRUE(clipboard.empty());
      continue;
    }
    ASSERT_TRUE(noticeShown(*g));
    EXPECT_EQ(g->text("addressText"), core::shownAddressMessage(c.shown));
    EXPECT_EQ(clipboard, std::vector<std::string>{c.shown});
    EXPECT_EQ(g->visible("copiedText"), c.copies);
    // On top: the menu beneath takes no press until OK.
    EXPECT_FALSE(g->driver().whyNotPressable("menu/lettersButton").empty());
    g->press("addressNoticeOk");
    g->driver().frames(2);
    EXPECT_FALSE(g->device().scenes().isLoaded("addressNotice"));
    EXPECT_TRUE(g->driver().whyNotPressable("menu/lettersButton").empty());
  }
}

TEST_F(AddressNotice, ARefusedAddressShowsNothing) {
  auto g = onMenu();
  DesktopUrlOpener opener(g->device(), nullptr, program(3));
  EXPECT_FALSE(opener.open("file:///etc/passwd"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  g->driver().frames(3);
  EXPECT_FALSE(g->device().scenes().isLoaded("addressNotice"));
}

// The longest message the game sends (the widest name, the shipped invitation link) and a hostile
// one (mark-up, one endless word, far too long) fit the notice, drawn over the menu.
TEST_F(AddressNotice, TheLongestInvitationAndAnEndlessWordFitTheNoticeOverTheMenu) {
  const std::string link =
      "https://quorvalle.example.org/link?link=https%3A%2F%2Facceptinvite%2F" + std::string(kWidestName) +
      "GB&package=org.example.quorvalle&bundle=org.example.quorvalle&store=123456789&image=https%3A%2F%2F"
      "quorvalle.example.org%2Fpreview.png";
  const std::string hostile = "%3Ccolor%3Dred%3E" + std::string(3000, 'W');
  for (const auto& [name, url] :
       {std::pair<std::string, std::string>{"invitation", online::invitationUrl(online::InviteBy::email,
                                                                   online::invitationMessage(kWidestName, link))},
        {"endless", "sms:?body=" + hostile}}) {
    SCOPED_TRACE(name);
    auto g = onMenu();
    DesktopUrlOpener opener(g->device(), [](const std::string&) { return true; }, program(3));
    ASSERT_TRUE(opener.open(url));
    ASSERT_TRUE(noticeShown(*g));
    frontend::TtfTextMeasure measure;
    EXPECT_THAT(engine::layoutProblems(g->device().scenes(), &measure), ::testing::IsEmpty());
    frontend::FrontEndOptions o;
    o.offscreen = true;
    std::string error;
    auto fe = frontend::DesktopFrontEnd::open(g->device(), o, error);
    ASSERT_TRUE(fe) << error;
    fe->frame(1.0 / 60);
    const auto file = std::filesystem::path(::testing::TempDir()) / ("address_notice_" + name + ".png");
    ASSERT_TRUE(fe->saveScreenshot(file, error)) << error;
    std::printf("drawn: %s\n", file.c_str());
  }
}

}  // namespace
}  // namespace quorvalle::app
