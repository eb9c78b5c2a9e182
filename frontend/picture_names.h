// Where a picture named in a scene or by a script comes from. "flag:XX" is the flag of region code
// XX from the game's flags (<assets>/pictures/flags, drawn by tools/make_flags.sh); any other name is
// <assets>/pictures/NAME.png. Names come from scene files and from game data (a player's region),
// so only plain names resolve: nothing here can reach outside those two folders. Pure functions.
#pragma once

#include <filesystem>
#include <string_view>

namespace quorvalle::frontend {

struct PictureFolders {
  std::filesystem::path pictures;  // <assets>/pictures
  std::filesystem::path flags;     // empty: <assets>/pictures/flags
};

struct PictureSource {
  enum class Kind {
    kFile,    // `path` is where the picture should be (it may still be missing)
    kNoFlag,  // a region code with no picture, or not a region code: no flag is shown
    kBadName  // not a name a picture can have
  } kind;
  std::filesystem::path path;
};

PictureSource resolvePicture(std::string_view name, const PictureFolders& folders);

}  // namespace quorvalle::frontend
