/*
 * Derives a two-letter region from a locale name with ICU and finds the flag picture for a region.
 * The constructor settles the code from the locale, else the fallback, else kUnknownRegion, and
 * reads the flag folder once; flagPicture() then answers from that set.
 */
#include "platform/region.h"

#include <unicode/locid.h>

#include <system_error>

namespace quorvalle {

// Tests the form only: "AT" passes, "at" and "AUT" do not.
bool isRegionCode(std::string_view code) {
  return code.size() == 2 && code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' && code[1] <= 'Z';
}

std::string regionOfLocale(std::string_view localeName) {
  // Cuts encoding and modifier: "de_AT.UTF-8" becomes "de_AT", which gives AT.
  const std::string name(localeName.substr(0, localeName.find_first_of(".@")));
  if (name.empty() || name == "C" || name == "POSIX") return {};
  const icu::Locale locale = icu::Locale::createCanonical(name.c_str());
  if (locale.isBogus()) return {};
  const std::string country = locale.getCountry();
  // ICU can also return an empty country or a numeric area, as for es_419; both count as no
  // region.
  return isRegionCode(country) ? country : std::string();
}

LocaleRegion::LocaleRegion(std::string_view localeName, std::optional<std::string> fallback,
                           std::filesystem::path flagFolder, Log& log)
    : flagFolder_(std::move(flagFolder)) {
  code_ = regionOfLocale(localeName);
  if (code_.empty()) {
    if (fallback && isRegionCode(*fallback)) {
      code_ = *fallback;
      log.info("region: the locale \"" + std::string(localeName) + "\" names no region; using " + code_);
    } else {
      code_ = kUnknownRegion;
      log.warning("region: the locale \"" + std::string(localeName) +
                  "\" names no region and culture.fallbackRegion is not set; using " + code_);
    }
  }
  std::error_code ec;
  // With ec, a folder that cannot be opened yields no entries instead of throwing, which leads to
  // the warning below.
  for (const auto& entry : std::filesystem::directory_iterator(flagFolder_, ec)) {
    const auto file = entry.path().filename().string();
    if (file.size() == 6 && file.ends_with(".png") && file[0] >= 'a' && file[0] <= 'z' && file[1] >= 'a' &&
        file[1] <= 'z' && entry.is_regular_file(ec))
      flags_.insert(file.substr(0, 2));
  }
  if (flags_.empty()) log.warning("region: no flag pictures in " + flagFolder_.string());
}

std::filesystem::path LocaleRegion::flagPicture(std::string_view code) const {
  if (!isRegionCode(code)) return {};
  // The set holds lowercase names, so AT is looked up as "at" and gives at.png.
  const std::string lower{char(code[0] - 'A' + 'a'), char(code[1] - 'A' + 'a')};
  if (!flags_.count(lower)) return {};
  return flagFolder_ / (lower + ".png");
}

}  // namespace quorvalle
