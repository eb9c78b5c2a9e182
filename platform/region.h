// Region: the device's two-letter region code (the last two characters of every player key) and
// the flag picture shown for a region code on the boards. LocaleRegion reads the region from the
// locale once, at construction, and lists the flag folder once; FixedRegion is a code given at start
// (the headless game's), with no flags.
// Every method is const and may be called from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/log.h"

namespace quorvalle {

// True for exactly two capital letters A-Z.
bool isRegionCode(std::string_view code);

// The region of a locale name ("en_GB", "de-DE", "pt_BR.UTF-8"), or empty when it names none
// that is two capital letters ("de", "es_419", "C").
std::string regionOfLocale(std::string_view localeName);

class Region {
 public:
  virtual ~Region() = default;
  // Two capital letters, always.
  virtual std::string regionCode() const = 0;
  // The picture of `code`'s flag; empty when there is none (or `code` is no region code).
  virtual std::filesystem::path flagPicture(std::string_view code) const = 0;
};

// The game's own flag pictures, under its assets folder: the flag folder when culture.flagFolder
// is unset.
inline constexpr std::string_view kFlagFolder = "pictures/flags";

// Region "ZZ" ("unknown region"), which has no flag, stands in when neither the locale nor the
// fallback gives a code.
inline constexpr std::string_view kUnknownRegion = "ZZ";

class LocaleRegion final : public Region {
 public:
  // `flagFolder` holds one picture per region, named by the code in lower case: "gb.png".
  LocaleRegion(std::string_view localeName, std::optional<std::string> fallback,
               std::filesystem::path flagFolder, Log& log);

  std::string regionCode() const override { return code_; }
  std::filesystem::path flagPicture(std::string_view code) const override;

 private:
  std::string code_;
  std::filesystem::path flagFolder_;
  std::set<std::string, std::less<>> flags_;  // lower-case codes that have a picture
};

// A region code chosen at start (the headless game's region= option); no region has a flag.
class FixedRegion final : public Region {
 public:
  explicit FixedRegion(std::string code) : code_(std::move(code)) {}
  std::string regionCode() const override { return code_; }
  std::filesystem::path flagPicture(std::string_view) const override { return {}; }

 private:
  std::string code_;
};

}  // namespace quorvalle
