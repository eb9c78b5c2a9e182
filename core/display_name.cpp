/*
 * Measures and checks display names on raw UTF-8, without converting the text.
 */
#include "core/display_name.h"

namespace quorvalle::core {

size_t utf16Length(std::string_view s) {
  size_t units = 0;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    size_t len = 1;
    if (c >= 0xF0 && c <= 0xF4) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC2 && c < 0xE0) len = 2;
    // A sequence cut off by the end of the text counts as one byte, which also keeps the loop
    // below within bounds.
    if (i + len > s.size()) len = 1;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) len = 1;
    // Four-byte characters need a surrogate pair in UTF-16, hence two units.
    units += len == 4 ? 2 : 1;
    i += len;
  }
  return units;
}

bool containsAnyOf(std::string_view name, std::string_view symbols) {
  return name.find_first_of(symbols) != std::string_view::npos;
}

bool displayNameAccepted(std::string_view name) {
  const size_t n = utf16Length(name);
  return n >= 5 && n <= 14 && !containsAnyOf(name, "$.#[]/");
}

bool hasChosenName(const std::string& displayname) {
  return !displayname.empty() && displayname != kNoName && displayname != kOptedOut;
}

}  // namespace quorvalle::core
