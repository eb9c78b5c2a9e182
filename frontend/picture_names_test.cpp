#include "frontend/picture_names.h"

#include <gtest/gtest.h>

#include "engine/testing/engine_fixture.h"

namespace quorvalle::frontend {
namespace {

using Kind = PictureSource::Kind;

TEST(PictureNames, FlagsComeFromTheGamesFlagsAndOtherNamesFromTheAssets) {
  const auto pictures = engine::testing::testAssetsDir() / "pictures";  // its flags: au only
  const PictureFolders folders{pictures, {}};
  struct Case {
    const char* name;
    Kind kind;
    const char* path;
  } cases[] = {
      {"flag:AU", Kind::kFile, "flags/au.png"},
      {"flag:au", Kind::kFile, "flags/au.png"},
      {"flag:GB", Kind::kNoFlag, ""},    // a code the folder has no flag for
      {"flag:ZZ", Kind::kNoFlag, ""},
      {"flag:", Kind::kNoFlag, ""},      // no code at all
      {"flag:AUS", Kind::kNoFlag, ""},   // not a two-letter code
      {"flag:../x", Kind::kNoFlag, ""},  // never a path
      {"bluePlace", Kind::kFile, "bluePlace.png"},
      {"coin_2-x", Kind::kFile, "coin_2-x.png"},
      {"../secret", Kind::kBadName, ""},
      {"a/b", Kind::kBadName, ""},
      {"", Kind::kBadName, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = resolvePicture(c.name, folders);
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.path, *c.path ? pictures / c.path : std::filesystem::path());
  }
}

}  // namespace
}  // namespace quorvalle::frontend
