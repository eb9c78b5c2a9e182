#include "core/name_prompt.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/testing/test_device.h"
#include "core/display_name.h"
#include "engine/scene.h"
#include "platform/treedb/embedded_tree_database.h"

namespace quorvalle::core {
namespace {

using core::testing::TestDevice;
using core::testing::TestDeviceOptions;

// The embedded store, plus the service's say on whose a player key is: each claim is recorded
// and answered on the main thread with `answer`, or held for the test to answer when unset.
class ClaimingDatabase final : public EmbeddedTreeDatabase {
 public:
  ClaimingDatabase(EmbeddedTreeStore& store, MainThreadQueue& queue, Log& log, const Clock& clock)
      : EmbeddedTreeDatabase(store, queue, log, clock) {}

  void claimPlayerKey(const std::string& playerKey, KeyClaimDone done) override {
    asked.push_back(playerKey);
    if (!answer) {
      held.push_back(std::move(done));
      return;
    }
    queue().post([done = std::move(done), claim = *answer] { done(claim); });
  }

  std::optional<KeyClaim> answer;
  std::vector<std::string> asked;
  std::vector<KeyClaimDone> held;
};

struct ClaimingGame {
  explicit ClaimingGame(std::optional<KeyClaim> answer) : game(options(answer)) {}

  TestDeviceOptions options(std::optional<KeyClaim> answer) {
    TestDeviceOptions o;
    o.database = [store = &store, answer](MainThreadQueue& queue, Log& log, const Clock& clock) {
      auto db = std::make_unique<ClaimingDatabase>(*store, queue, log, clock);
      db->answer = answer;
      return db;
    };
    return o;
  }
  ClaimingDatabase& db() { return static_cast<ClaimingDatabase&>(game.device().get<TreeDatabase>()); }

  EmbeddedTreeStore store;
  TestDevice game;
};

// The two name entries: the menu's prompt and the settings
// scene's change-name dialog. Each opens its prompt with "Quinn Harper" typed in.
struct NameEntry {
  const char* scene;
  const char* submitButton;
  void open(TestDevice& g) const {
    g.press("okLevelButton");
    if (std::string(scene) == "settings") {
      g.press("settingsButton");
      g.driver().frames(3);
      g.press("changeNameButton");
    } else {
      g.device().scenes().find("menu")->script<NamePrompt>()->show();  // as a feature needing a name does
    }
    ASSERT_TRUE(g.visible("signIn"));
    ASSERT_EQ(g.driver().type("nameInput", "Quinn Harper"), "");
  }
};
const NameEntry kEntries[] = {{"menu", "submitNameButton"}, {"settings", "okNameButton"}};

TEST(NameOwner, EveryNameEntryRefusesAKeyAnotherPlayerOwnsAndAcceptsOtherwise) {
  struct Case {
    std::optional<KeyClaim> answer;
    bool accepted;
  };
  const Case cases[] = {{KeyClaim::kYours, true}, {KeyClaim::kTaken, false}, {KeyClaim::kCannotAsk, true}};
  for (const auto& entry : kEntries) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(entry.scene) + ", answer " + std::to_string(int(*c.answer)));
      ClaimingGame cg(c.answer);
      TestDevice& g = cg.game;
      g.prefs->setString("displayname", "Old Name");
      ASSERT_TRUE(g.boot());
      entry.open(g);
      g.press(entry.submitButton);
      g.driver().frames(1);
      // The key asked for is the name followed by the region code.
      EXPECT_EQ(cg.db().asked, std::vector<std::string>{"Quinn HarperGB"});
      if (c.accepted) {
        EXPECT_FALSE(g.visible("signIn"));
        EXPECT_EQ(g.prefs->getString("displayname", ""), "Quinn Harper");
        EXPECT_EQ(g.state().displayname.value_or(""), "Quinn Harper");
      } else {
        EXPECT_TRUE(g.visible("signIn"));
        EXPECT_EQ(g.text("signInInstructions"), kNameTakenMessage);
        EXPECT_EQ(g.text("nameInput"), "");
        EXPECT_EQ(g.device().focusedField(), g.driver().find("nameInput")->get<engine::InputField>());
        EXPECT_EQ(g.prefs->getString("displayname", ""), "Old Name");
        // The prompt takes another name at once.
        ASSERT_EQ(g.driver().type("nameInput", "Quinn Harper2"), "");
        EXPECT_EQ(g.driver().press(entry.submitButton), "");
        EXPECT_EQ(cg.db().asked.size(), 2u);
      }
    }
  }
}

TEST(NameOwner, ANameTheRuleRefusesIsNotAskedAbout) {
  ClaimingGame cg(KeyClaim::kYours);
  ASSERT_TRUE(cg.game.boot());
  kEntries[0].open(cg.game);
  ASSERT_EQ(cg.game.driver().type("nameInput", ".Z"), "");  // "Quinn Harper.Z"
  cg.game.press("submitNameButton");
  cg.game.driver().frames(1);
  EXPECT_TRUE(cg.db().asked.empty());
  EXPECT_EQ(cg.game.text("signInInstructions"), kNameMessageMenu);
}

TEST(NameOwner, WhileTheServiceIsAskedTheNameStaysAndCannotBeSentTwice) {
  for (const auto& entry : kEntries) {
    SCOPED_TRACE(entry.scene);
    ClaimingGame cg(std::nullopt);
    TestDevice& g = cg.game;
    ASSERT_TRUE(g.boot());
    entry.open(g);
    g.press(entry.submitButton);
    g.driver().frames(2);
    EXPECT_TRUE(g.visible("signIn"));
    EXPECT_EQ(g.text("nameInput"), "Quinn Harper");
    EXPECT_NE(g.driver().press(entry.submitButton), "");  // muted
    g.driver().submit("nameInput");                       // and the enter key does nothing either
    ASSERT_EQ(cg.db().held.size(), 1u);
    cg.db().held[0](KeyClaim::kYours);
    EXPECT_FALSE(g.visible("signIn"));
    EXPECT_EQ(g.prefs->getString("displayname", ""), "Quinn Harper");
    EXPECT_EQ(cg.db().asked.size(), 1u);
  }
}

TEST(NameOwner, AnAnswerAfterThePromptClosedChangesNothing) {
  // The settings dialog's cancel and the menu prompt's opt-out close it while the service is asked.
  struct Case {
    const NameEntry& entry;
    const char* closeButton;
    const char* nameAfter;
  };
  const Case cases[] = {{kEntries[0], "optOutButton", kOptedOut}, {kEntries[1], "cancelNameButton", "Old Name"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.closeButton);
    ClaimingGame cg(std::nullopt);
    TestDevice& g = cg.game;
    g.prefs->setString("displayname", "Old Name");
    ASSERT_TRUE(g.boot());
    c.entry.open(g);
    g.press(c.entry.submitButton);
    g.press(c.closeButton);
    EXPECT_FALSE(g.visible("signIn"));
    ASSERT_EQ(cg.db().held.size(), 1u);
    cg.db().held[0](KeyClaim::kYours);
    EXPECT_FALSE(g.visible("signIn"));
    EXPECT_EQ(g.prefs->getString("displayname", ""), c.nameAfter);
    // Opened again, the prompt submits again (its buttons are not left muted).
    if (std::string(c.entry.scene) == "settings") {
      g.press("changeNameButton");
      ASSERT_EQ(g.driver().type("nameInput", "Quinn Harper"), "");
      EXPECT_EQ(g.driver().press(c.entry.submitButton), "");
      EXPECT_EQ(cg.db().asked.size(), 2u);
    }
  }
}

}  // namespace
}  // namespace quorvalle::core
