/*
 * Reads and writes colours as hex text, two digits to a channel, red first and alpha last.
 */
#include "engine/geometry.h"

#include <cstdio>

namespace quorvalle::engine {

namespace {
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<Colour> Colour::parse(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  // Alpha starts at 255, so six digits give an opaque colour: "#ff8000" becomes 255, 128, 0, 255.
  uint8_t bytes[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[i / 2] = uint8_t(hi * 16 + lo);
  }
  return Colour{bytes[0], bytes[1], bytes[2], bytes[3]};
}

std::string Colour::hex() const {
  // The '#', eight digits and the closing null fill these ten bytes exactly.
  char buf[10];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", r, g, b, a);
  return buf;
}

}  // namespace quorvalle::engine
