/*
 * Runs a table of flag codes, asset names and refused names through resolvePicture, comparing both
 * kind and path.
 */
#include "frontend/picture_names.h"

#include <gtest/gtest.h>

namespace quorvalle::frontend {
namespace {

using Kind = PictureSource::Kind;

TEST(PictureNames, FlagsComeFromTheCollectionAndOtherNamesFromTheAssets) {
  // Only the pictures folder is set; flags keeps its default, so the two flag:AU and flag:gb rows
  // need the system's collection installed, or they yield kNoFlag.
  const PictureFolders folders{"/game/assets/pictures"};
  struct Case {
    const char* name;
    Kind kind;
    const char* path;
  } cases[] = {
      {"flag:AU", Kind::kFile, "/usr/share/flags/countries/16x11/au.png"},
      {"flag:gb", Kind::kFile, "/usr/share/flags/countries/16x11/gb.png"},
      {"flag:ZZ", Kind::kNoFlag, ""},    // a code the collection has no picture for
      {"flag:", Kind::kNoFlag, ""},      // no code at all
      {"flag:AUS", Kind::kNoFlag, ""},   // not a two-letter code
      {"flag:../x", Kind::kNoFlag, ""},  // never a path
      {"bluePlace", Kind::kFile, "/game/assets/pictures/bluePlace.png"},
      {"coin_2-x", Kind::kFile, "/game/assets/pictures/coin_2-x.png"},
      {"../secret", Kind::kBadName, ""},
      {"a/b", Kind::kBadName, ""},
      {"", Kind::kBadName, ""},
  };
  for (const auto& c : cases) {
    // Names the failing row, since every row shares the same two checks.
    SCOPED_TRACE(c.name);
    const auto got = resolvePicture(c.name, folders);
    EXPECT_EQ(got.kind, c.kind);
    // For refused names the expected path is empty, so a path returned beside kNoFlag or kBadName
    // fails too.
    EXPECT_EQ(got.path.string(), c.path);
  }
}

}  // namespace
}  // namespace quorvalle::frontend
