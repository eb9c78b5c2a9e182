#include "app/game_device.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/scenario.h"
#include "platform/data_folder.h"
#include "platform/testing/test_support.h"

namespace quorvalle::app {
namespace {

engine::ScenarioResult run(const std::string& script) {
  return engine::runScenario(script, "folder.scenario", gameDeviceFactory(), defaultAssetsDir());
}

// The headless game created tree.sqlite3 readable by every local user (0644), where the desktop
// game keeps every file of the player's data private.
TEST(GameDevice, KeepsTheFilesOfItsDataFolderPrivate) {
  quorvalle::testing::ScopedUmask usual(022);
  quorvalle::testing::TempFolder root;
  const auto folder = root / "player";
  const auto result = run("device quinn data=" + folder.string() +
                          " time=2026-04-10T12:00:00Z\n"
                          "set-pref displayname text \"Quinn\"\n"
                          "start menu\nframes 2\npress okLevelButton\nframes 2\n");
  ASSERT_TRUE(result.passed) << result.message;
  EXPECT_EQ(quorvalle::testing::modeOf(folder), 0700u);
  for (const char* name : {"profile.sqlite3", "tree.sqlite3", DataFolderLock::kFileName})
    EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(quorvalle::testing::modeOf(entry.path()), 0600u) << entry.path().filename();
    }
  }
}

// The headless game took no lock on its data folder: a script, or a second runner, could play a
// device on the folder of a game that was running, both writing the same profile and tree.
TEST(GameDevice, RefusesADataFolderAnotherRunningGameHolds) {
  quorvalle::testing::TempFolder root;
  const std::string folder = (root / "player").string();
  const std::string device = "device quinn data=" + folder + " time=2026-04-10T12:00:00Z\n";
  const std::string again = "device quinnAgain data=" + folder + " time=2026-04-10T13:00:00Z\n";
  struct Case {
    std::string script;
    int failingLine;  // 0: passes
  } cases[] = {
      {device + "start menu\n" + again, 3},
      // Not yet started is running all the same: the game holds its folder from its start.
      {device + again, 2},
      // A game that quit has given its folder back; the new start reads what the old one stored.
      {device + "set-pref displayname text \"Quinn\"\nstart menu\nframes 1\nquit\n" + again +
           "start menu\nexpect state displayname Quinn\n",
       0},
      {device + "start menu\nquit\nframes 1\nexpect scene menu\n", 5},
  };
  for (const auto& c : cases) {
    const auto result = run(c.script);
    EXPECT_EQ(result.passed, c.failingLine == 0) << c.script << "\n" << result.message;
    EXPECT_EQ(result.line, c.failingLine) << result.message;
    if (c.failingLine == 2 || c.failingLine == 3) {
      EXPECT_NE(result.message.find("the data folder " + folder + " is in use by another running game"),
                std::string::npos)
          << result.message;
    }
  }

  // A desktop game running on the folder holds it the same way.
  std::filesystem::create_directories(folder);
  bool inUse = false;
  std::string error;
  auto desktop = DataFolderLock::take(folder, inUse, error);
  ASSERT_TRUE(desktop) << error;
  const auto refused = run(device);
  EXPECT_EQ(refused.line, 1);
  EXPECT_NE(refused.message.find("is in use by another running game"), std::string::npos) << refused.message;
  desktop.reset();
  EXPECT_TRUE(run(device).passed);
}

}  // namespace
}  // namespace quorvalle::app
