// The whole number an option or an address gives ("--frames 600", the port of HOST:PORT):
// decimal digits in full, a minus sign allowed, within [lo, hi]; none for anything else (an empty
// text, a trailing character, a number out of range).
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace quorvalle {

inline std::optional<int> optionNumber(std::string_view s, int lo, int hi) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
  return v;
}

}  // namespace quorvalle
