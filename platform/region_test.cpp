/*
 * Checks region codes and flag lookup through the public interface: cutting a locale name to its
 * region, the order in which a LocaleRegion tries its sources, then flags from a temporary folder
 * and from the game's assets.
 */
#include "platform/region.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/testing/test_support.h"

namespace quorvalle {
namespace {

TEST(RegionOfLocale, KeepsOnlyTwoLetterRegions) {
  struct Case {
    const char* locale;
    const char* region;
  } cases[] = {
      {"en_GB", "GB"}, {"de-DE", "DE"}, {"pt_BR.UTF-8", "BR"}, {"sr_Latn_RS", "RS"},
      {"de", ""},      {"es_419", ""},  {"C", ""},             {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(regionOfLocale(c.locale), c.region) << c.locale;
}

TEST(LocaleRegion, FallsBackToTheConfiguredRegionThenToUnknown) {
  RecordingLog log;
  EXPECT_EQ(LocaleRegion("fr_CA", "GB", "/nonexistent", log).regionCode(), "CA");
  EXPECT_EQ(LocaleRegion("C", "GB", "/nonexistent", log).regionCode(), "GB");
  EXPECT_EQ(LocaleRegion("de", std::nullopt, "/nonexistent", log).regionCode(), "ZZ");
  // All three objects share this log; only the last has neither a region in its locale nor a
  // fallback.
  EXPECT_TRUE(log.contains("fallbackRegion is not set", LogLevel::kWarning));
}

TEST(LocaleRegion, FindsFlagsByLowerCaseCode) {
  testing::TempFolder folder;
  // The pictures must exist before the LocaleRegion is built, since it lists the folder only at
  // construction.
  std::ofstream(folder / "gb.png") << "png";
  std::ofstream(folder / "england.png") << "png";
  RecordingLog log;
  LocaleRegion region("en_GB", std::nullopt, folder.path(), log);
  EXPECT_EQ(region.flagPicture("GB"), folder / "gb.png");
  // "gb" fails on case although gb.png exists; "US" is a valid code without a picture, and "EN"
  // must not match england.png by prefix.
  for (const char* none : {"gb", "US", "EN", "G", "", "../gb"}) EXPECT_EQ(region.flagPicture(none), "") << none;
}

TEST(LocaleRegion, UsesTheGamesOwnFlagPictures) {
  const std::filesystem::path flags = std::filesystem::path(QUORVALLE_SOURCE_DIR) / "assets" / kFlagFolder;
  RecordingLog log;
  LocaleRegion region("en_AU", std::nullopt, flags, log);
  EXPECT_EQ(region.flagPicture(region.regionCode()), flags / "au.png");
  EXPECT_EQ(region.flagPicture("GB"), flags / "gb.png");
  EXPECT_EQ(region.flagPicture("ZZ"), "");  // the unknown region shows none
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace quorvalle
