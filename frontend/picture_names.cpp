/*
 * Turns a picture name into a file path or a reason for having none, checking the name's
 * characters before they enter a path.
 */
#include "frontend/picture_names.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace quorvalle::frontend {

namespace {

bool plainName(std::string_view s) {
  // Dots and slashes fail, so "../secret" is refused; unsigned char keeps isalnum defined for
  // bytes above 127.
  return !s.empty() && s.size() <= 64 && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-';
  });
}

}  // namespace

PictureSource resolvePicture(std::string_view name, const PictureFolders& folders) {
  constexpr std::string_view kFlag = "flag:";
  if (name.substr(0, kFlag.size()) == kFlag) {
    const auto code = name.substr(kFlag.size());
    const bool letters =
        code.size() == 2 &&
        std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isalpha(c); });
    if (!letters) return {PictureSource::Kind::kNoFlag, {}};
    // "flag:AU" and "flag:au" both give "au.png", even where file names are case-sensitive.
    std::string lower(code);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    auto path = (folders.flags.empty() ? folders.pictures / "flags" : folders.flags) / (lower + ".png");
    std::error_code ec;
    // Only flags are looked up here, so a missing one stays undrawn without the warning a missing
    // plain picture gets on loading.
    if (!std::filesystem::is_regular_file(path, ec)) return {PictureSource::Kind::kNoFlag, {}};
    return {PictureSource::Kind::kFile, std::move(path)};
  }
  if (!plainName(name)) return {PictureSource::Kind::kBadName, {}};
  return {PictureSource::Kind::kFile, folders.pictures / (std::string(name) + ".png")};
}

}  // namespace quorvalle::frontend
