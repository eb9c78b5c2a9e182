#include "app/desktop_device.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/game_device.h"
#include "platform/analytics.h"
#include "platform/preference_store.h"
#include "platform/testing/test_support.h"

namespace quorvalle::app {
namespace {

TEST(DesktopDevice, KeepsThePlayersDataFromOtherUsers) {
  // The data folder was created 0755 and the profile, tree database, log and analytics files
  // 0644: every local user could read the player's data.
  quorvalle::testing::ScopedUmask usual(022);
  quorvalle::testing::TempFolder root;
  DesktopOptions options;
  options.assetsDir = defaultAssetsDir();
  options.dataDir = root / "share/quorvalle";
  options.configFile = root / "none.toml";
  std::string error;
  {
    auto device = makeDesktopDevice(options, /*sound=*/false, error);
    ASSERT_TRUE(device) << error;
    device->get<PreferenceStore>().setInt("totalCoins", 70);
    device->get<Analytics>().logSelectContent("freeplay");
    device->log().info("a line");
    EXPECT_EQ(quorvalle::testing::modeOf(options.dataDir), 0700u);
    for (const char* name : {"profile.sqlite3", "profile.sqlite3-wal", "profile.sqlite3-shm", "tree.sqlite3",
                             "quorvalle.log", "analytics.jsonl"})
      EXPECT_TRUE(std::filesystem::exists(options.dataDir / name)) << name;
    for (const auto& entry : std::filesystem::directory_iterator(options.dataDir)) {
      if (entry.is_regular_file()) {
        EXPECT_EQ(quorvalle::testing::modeOf(entry.path()), 0600u) << entry.path().filename();
      }
    }
  }
  // A folder the player made beforehand is left as it is, and said to be open to others.
  const auto shared = root / "shared";
  std::filesystem::create_directories(shared);
  std::filesystem::permissions(shared, std::filesystem::perms(0755));
  options.dataDir = shared;
  auto device = makeDesktopDevice(options, false, error);
  ASSERT_TRUE(device) << error;
  EXPECT_EQ(quorvalle::testing::modeOf(shared), 0755u);
  std::ifstream in(shared / "quorvalle.log");
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("can be entered by other users"), std::string::npos) << log;
}

}  // namespace
}  // namespace quorvalle::app
