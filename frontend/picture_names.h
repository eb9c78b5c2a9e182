// Where a picture named in a scene or by a script comes from. "flag:XX" is the flag of region code
// XX from the system's flag collection (famfamfam-flag-png); any other name is
// <assets>/pictures/NAME.png. Names come from scene files and from game data (a player's region),
// so only plain names resolve: nothing here can reach outside those two folders. Pure functions.
#pragma once

#include <filesystem>
#include <string_view>

namespace quorvalle::frontend {

// Where the flag collection's pictures are on Debian.
inline constexpr std::string_view kSystemFlagsDir = "/usr/share/flags/countries/16x11";

struct PictureFolders {
  std::filesystem::path pictures;  // <assets>/pictures
  std::filesystem::path flags = kSystemFlagsDir;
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
