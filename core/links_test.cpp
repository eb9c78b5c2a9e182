/*
 * Checks the outgoing addresses at two levels: the strings the address builders return, and what
 * reaches the device's URL opener when a button is pressed. The device tests boot a TestDevice on
 * a configuration filled with distinct addresses, press buttons by object name and read the
 * recorded list of opened addresses. That list only grows during a test, so the newest entry
 * belongs to the latest successful press and the length counts them all. The last test uses the
 * same settings fixture for the change-name dialog.
 */
#include "core/links.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/testing/test_device.h"
#include "core/display_name.h"

namespace quorvalle::core {
namespace {

using core::testing::TestDevice;
using core::testing::TestDeviceOptions;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What a composer reads back from an escaped address part.
std::string percentDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A complete escape at the very end still passes: in "a%20" i is 1 and i + 2 is 3, below the
    // size of 4. A cut-off one such as "%2" is copied as plain text.
    if (text[i] == '%' && i + 2 < text.size()) {
      out += char(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      // Skips the two hex digits; the loop's own ++i steps over the percent sign.
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string after(const std::string& url, std::string_view marker) {
  const auto at = url.find(marker);
  // A missing marker yields a text that names it, so the comparison fails readably. Without this
  // case npos + marker.size() would wrap round to a small index and return an unrelated tail.
  return at == std::string::npos ? std::string("(no " + std::string(marker) + ")")
                                 : url.substr(at + marker.size());
}

TEST(LinkAddresses, TheFeedbackSubjectArrivesAsTheGameWroteIt) {
  const std::string url = feedbackEmailUrl("feedback@quorvalle.example.org");
  // Only the subject is escaped: the @ of the address stays, and spaces become %20 rather than +.
  EXPECT_EQ(url, "mailto:feedback@quorvalle.example.org?subject=Quorvalle%20Android%20Feedback");
  EXPECT_EQ(percentDecoded(after(url, "?subject=")), "Quorvalle Android Feedback");
}

// The body is URI data: a share link's own ? & = / : are escaped, so the composer cannot take
// them for parts of the sms: address.
TEST(LinkAddresses, TheInvitationBodyDecodesToTheTextAndTheShareLink) {
  for (const std::string link :
       {"https://quorvalle.example.org/get", "https://q.example.org/get?ref=sms&x=1#top"}) {
    SCOPED_TRACE(link);
    const std::string url = inviteOthersUrl(link);
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(url.rfind("sms:?body=", 0), 0u) << url;  // no recipient
    const std::string body = after(url, "?body=");
    // The percent sign is left out of the set because the escapes themselves are made of it.
    EXPECT_EQ(body.find_first_of(":/?#[]@!$&'()*+,;= "), std::string::npos) << body;
    // Decoding once also catches double escaping: a space sent as %2520 would come back as %20,
    // not as a space.
    EXPECT_EQ(percentDecoded(body), "Check out this app " + link);
  }
}

TestDeviceOptions withConfig(Config config) {
  TestDeviceOptions o;
  o.config = std::move(config);
  return o;
}

// Every page with an address of its own, so each button shows which one it opened.
Config configWithEveryPage() {
  Config c;
  c.game.version = "2.4.1";
  auto& p = c.pages;
  p.feedbackEmail = "feedback@quorvalle.example.org";
  p.privacyPolicy = "https://q.example.org/privacy";
  p.licenceAgreement = "https://store.example.org/licence";
  p.aboutGame = "https://q.example.org/";
  p.playingTips = "https://q.example.org/tips";
  p.bestLettersPlayers = "https://q.example.org/best-letters";
  p.bestNumbersPlayers = "https://q.example.org/best-numbers";
  p.gameStore = "https://store.example.org/quorvalle";
  p.vocabularyAppStore = "https://store.example.org/vocabulary";
  p.algebraGameStore = "https://store.example.org/algebra";
  p.socialPage = "https://social.example.org/quorvalle";
  // Never opened by itself: it appears escaped at the end of the invitation's body.
  p.shareLink = "https://q.example.org/get";
  return c;
}

struct ButtonCase {
  const char* button;
  const char* opens;
};

// Written out instead of built with feedbackEmailUrl, so a change in that function's result fails
// the button tests too.
constexpr const char* kFeedbackMail =
    "mailto:feedback@quorvalle.example.org?subject=Quorvalle%20Android%20Feedback";

TEST(MenuLinks, EachButtonOpensItsConfiguredAddress) {
  const ButtonCase cases[] = {
      {"sendEmailButton", kFeedbackMail},
      {"inviteOthersButton",
       "sms:?body=Check%20out%20this%20app%20https%3A%2F%2Fq.example.org%2Fget"},
      {"aboutButton", "https://q.example.org/"},
      {"socialButton", "https://social.example.org/quorvalle"},
      {"privacyButton", "https://q.example.org/privacy"},
      {"licenceButton", "https://store.example.org/licence"},
  };
  TestDevice g(withConfig(configWithEveryPage()));
  ASSERT_TRUE(g.boot());
  // The first start of the menu opens the level panel; this closes it before the menu's own
  // buttons are used.
  g.press("okLevelButton");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    g.press(c.button);
    EXPECT_EQ(g.urls->opened().back(), c.opens);
  }
  // The loop looks at the newest address only; the total shows that no press opened a second one.
  EXPECT_EQ(g.urls->opened().size(), std::size(cases));
}

// The menu's feedback e-mail does not ask for the network first; an address the configuration
// leaves out opens nothing and says so.
TEST(MenuLinks, OfflineTheMenuStillWritesAndAnUnsetPageOpensNothing) {
  Config config = configWithEveryPage();
  config.pages.socialPage.reset();
  TestDevice g(withConfig(config));
  ASSERT_TRUE(g.boot());
  g.press("okLevelButton");
  g.online->setStatus(ReadinessStatus::kOffline);
  g.press("sendEmailButton");
  g.press("socialButton");
  // The exact list covers both presses: the e-mail went out offline, and the social button added
  // nothing.
  EXPECT_THAT(g.urls->opened(), ElementsAre(kFeedbackMail));
  EXPECT_TRUE(g.log->contains("address is not configured", LogLevel::kInfo));
}

class SettingsScene : public ::testing::Test {
 protected:
  // Returns void because the ASSERT macros leave the function with a plain return; a failure ends
  // this helper, not the test that called it.
  void openSettings() {
    ASSERT_TRUE(g.boot());
    g.press("okLevelButton");
    g.press("settingsButton");
    // Gives the scene change frames to run in before the loaded scene is checked.
    g.driver().frames(2);
    ASSERT_THAT(g.driver().loadedScenes(), ElementsAre("settings"));
  }
  // Built anew for each test but not yet booted, so a test can prepare preferences before
  // openSettings().
  TestDevice g{withConfig(configWithEveryPage())};
};

TEST_F(SettingsScene, ShowsTheVersionAndEachButtonOpensItsAddress) {
  openSettings();
  EXPECT_EQ(g.text("versionText"), "App Version \n 2.4.1");
  const ButtonCase cases[] = {
      {"privacyButton", "https://q.example.org/privacy"},
      {"licenceButton", "https://store.example.org/licence"},
      {"vocabularyGameButton", "https://store.example.org/vocabulary"},
      {"algebraGameButton", "https://store.example.org/algebra"},
      {"tipsButton", "https://q.example.org/tips"},
      {"bestLettersButton", "https://q.example.org/best-letters"},
      {"bestNumbersButton", "https://q.example.org/best-numbers"},
      {"sendEmailButton", kFeedbackMail},
      {"rateAppButton", "https://store.example.org/quorvalle"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    g.press(c.button);
    EXPECT_EQ(g.urls->opened().back(), c.opens);
  }
  EXPECT_EQ(g.urls->opened().size(), std::size(cases));
}

TEST_F(SettingsScene, TheFeedbackButtonDoesNothingWithoutANetwork) {
  openSettings();
  g.online->setStatus(ReadinessStatus::kOffline);
  g.press("sendEmailButton");
  EXPECT_THAT(g.urls->opened(), IsEmpty());
  g.online->setStatus(ReadinessStatus::kAvailable);
  g.press("sendEmailButton");
  // One entry, not two: the press made offline was dropped, not kept until the network came back.
  EXPECT_THAT(g.urls->opened(), ElementsAre(kFeedbackMail));
}

// The change-name dialog: its own message and the current name shown; a rejected name keeps it
// open, an accepted one is stored, cancel leaves the name as it was.
TEST_F(SettingsScene, TheChangeNameDialogStoresAnAcceptedName) {
  // Stored before the boot, because the game's start reads the profile from the preferences.
  g.prefs->setString("displayname", "Quinn Harper");
  openSettings();
  g.press("changeNameButton");
  EXPECT_TRUE(g.visible("signIn"));
  EXPECT_EQ(g.text("signInInstructions"), kNameMessageSettings);
  // Three code units, under the minimum of five, so the prompt stays open and the stored name is
  // untouched.
  g.driver().type("nameInput", "Ann");
  g.press("okNameButton");
  EXPECT_TRUE(g.visible("signIn"));
  EXPECT_EQ(g.prefs->getString("displayname", ""), "Quinn Harper");
  // Ten code units, within 5 to 14; the space is not among the forbidden symbols.
  g.driver().type("nameInput", "Wren Ashby");
  g.press("okNameButton");
  EXPECT_FALSE(g.visible("signIn"));
  EXPECT_EQ(g.prefs->getString("displayname", ""), "Wren Ashby");
  g.press("changeNameButton");
  // This name would pass the rule at twelve code units, so the unchanged preference below is due
  // to cancel and not to a rejection.
  g.driver().type("nameInput", "Someone Else");
  g.press("cancelNameButton");
  EXPECT_FALSE(g.visible("signIn"));
  EXPECT_EQ(g.prefs->getString("displayname", ""), "Wren Ashby");
}

}  // namespace
}  // namespace quorvalle::core
