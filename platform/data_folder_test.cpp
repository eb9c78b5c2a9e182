/*
 * Checks the choice of folder as plain values and its creation inside a temporary folder. The
 * first test touches no file system, since dataFolderFor() takes the environment values as
 * arguments.
 */
#include "platform/data_folder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/testing/test_support.h"

namespace quorvalle {
namespace {

TEST(DataFolder, FollowsTheXdgRules) {
  EXPECT_EQ(dataFolderFor("/data/xdg", "/home/anna"), "/data/xdg/quorvalle");
  EXPECT_EQ(dataFolderFor("", "/home/anna"), "/home/anna/.local/share/quorvalle");
  EXPECT_EQ(dataFolderFor("relative/xdg", "/home/anna"), "/home/anna/.local/share/quorvalle");
  EXPECT_FALSE(dataFolderFor("", ""));
  EXPECT_FALSE(dataFolderFor("relative", "also-relative"));
}

TEST(DataFolder, IsCreatedOnDemandAndPrivate) {
  testing::TempFolder root;
  // Two levels are missing, so the parent has to be created as well.
  const auto folder = root / "share/quorvalle";
  EXPECT_EQ(ensureFolder(folder), "");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // The mask drops the file type's special bits and leaves the nine permission bits, which must
  // equal 0700.
  EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  EXPECT_EQ(ensureFolder(folder), "");  // already there
  std::ofstream(root / "file") << "x";
  // mkdir() reports EEXIST for a plain file too; the folder check after it turns that into an
  // error text.
  EXPECT_NE(ensureFolder(root / "file"), "");
}

}  // namespace
}  // namespace quorvalle
