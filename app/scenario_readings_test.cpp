/*
 * Checks the scenario readings from both ends. One test builds a game device over a temporary data
 * folder, changes its state, database and analytics through the device's own services, and
 * compares what the readings return as text. The other runs whole scenario scripts through the
 * engine's runner and matches the pass or the failure message, so it also covers how the steps
 * report what they found.
 */
#include "app/scenario_readings.h"

#include <gtest/gtest.h>

#include "app/game_device.h"
#include "core/shared_state.h"
#include "engine/scenario.h"
#include "platform/analytics.h"
#include "platform/treedb/tree_database.h"

namespace quorvalle::app {
namespace {

// A scenario reads the shared state by field name, database nodes by path and the analytics
// events the game recorded, all from a game device as the runner makes it.
TEST(ScenarioReadings, ReadStateFieldsNodesAndEvents) {
  // mkdtemp overwrites the trailing X characters in place, so from the next line on this string is
  // the real folder's path.
  std::string tmpl = (std::filesystem::temp_directory_path() / "quorvalle-readings-XXXXXX").string();
  ASSERT_TRUE(mkdtemp(tmpl.data()));
  {
    // The inner block destroys the device before the folder it keeps its data in is removed.
    engine::ScenarioDeviceOptions o;
    o.name = "quinn";
    o.dataDir = tmpl;
    o.assetsDir = defaultAssetsDir();
    o.time = *parseUtcTime("2026-04-10T12:00:00Z");
    auto d = gameDeviceFactory()(o);
    auto& device = *d.device;
    auto& readings = device.get<engine::ScenarioReadings>();

    auto& state = device.get<core::SharedState>();
    state.totalCoins = 125;
    state.setFreePlay(true);
    state.timerText = "60";
    // An unset text reads as "(none)", while a name missing from the field table gives nullopt, so
    // a scenario can tell the two apart.
    state.displayname.reset();
    EXPECT_EQ(readings.stateField("totalCoins"), "125");
    EXPECT_EQ(readings.stateField("freePlay"), "true");
    EXPECT_EQ(readings.stateField("timerText"), "60");
    // Not set above, so this is the device's starting value; the number's text drops trailing
    // zeros and a bare point.
    EXPECT_EQ(readings.stateField("timeLimit"), "30");
    EXPECT_EQ(readings.stateField("displayname"), "(none)");
    EXPECT_EQ(readings.stateField("nosuchField"), std::nullopt);

    auto& db = device.get<TreeDatabase>();
    db.reference("tests/score").setValue(int64_t(42));
    db.reference("tests/name").setValue("Quinn \"Q\" Harper");
    EXPECT_EQ(readings.dbValue("tests/score"), "42");
    EXPECT_EQ(readings.dbValue("tests/name"), "Quinn \"Q\" Harper");
    // A node that does not exist still answers, with empty text; nullopt would mean the read
    // failed or was never answered.
    EXPECT_EQ(readings.dbValue("tests/missing"), "");

    device.get<Analytics>().logSelectContent("letterspicked");
    // The quotes are escaped in the recorded JSON line, so this covers the reader's skipping of
    // backslashes and its stop at the first unescaped quote.
    device.get<Analytics>().logSelectContent("odd \"name\"");
    EXPECT_EQ(readings.analyticsEvents(), (std::vector<std::string>{"letterspicked", "odd \"name\""}));
  }
  std::filesystem::remove_all(tmpl);
}

// The runner's steps that reach past the screen: what the device opened, and a link handed to it
// while it runs; each failure says what was there instead.
TEST(ScenarioReadings, OpenedAddressesAndReceivedLinks) {
  const std::string menu = "device quinn time=2026-04-10T12:00:00Z\nstart menu\nframes 2\npress okLevelButton\n";
  const std::string longLink = "https://acceptinvite/" + std::string(3000, 'x');
  struct Case {
    std::string script;
    const char* failure;  // empty: passes
  } cases[] = {
      {menu + "press sendEmailButton\npress socialButton\n"
              "expect opened \"https://quorvalle.example.org/\"\n",
       "expected opened https://quorvalle.example.org/, but opened: "
       "\"mailto:feedback@quorvalle.example.org?subject=Quorvalle%20Android%20Feedback\", "
       "\"https://social.example.org/quorvalle\""},
      {menu + "press socialButton\nexpect opened \"https://social.example.org/quorvalle\"\n", ""},
      {menu + "expect opened \"https://social.example.org/quorvalle\"\n", "but opened: nothing"},
      // Only the whole address counts.
      {menu + "press socialButton\nexpect opened \"https://social.example.org\"\n", "but opened: "},
      {menu + "open-link \"https://acceptinvite/AnnabelGB\"\n", ""},
      {menu + "open-link \"" + longLink + "\"\n", "was refused"},
      {"device quinn\nopen-link \"https://acceptinvite/AnnabelGB\"\n", "the device has not started"},
  };
  for (const auto& c : cases) {
    const auto result = engine::runScenario(c.script, "links.scenario", gameDeviceFactory(), defaultAssetsDir());
    if (std::string(c.failure).empty()) {
      EXPECT_TRUE(result.passed) << result.message;
    } else {
      EXPECT_FALSE(result.passed) << c.script;
      // The expected text need only occur somewhere in the message, so a case can give just the
      // telling part, such as "was refused".
      EXPECT_NE(result.message.find(c.failure), std::string::npos) << result.message;
    }
  }
}

}  // namespace
}  // namespace quorvalle::app
