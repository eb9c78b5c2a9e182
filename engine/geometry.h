// Small value types of the scene engine: points and rectangles on the reference canvas, and colours.
// The reference canvas is portrait, kCanvasWidth x kCanvasHeight units; front-ends scale it to fit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvalle::engine {

inline constexpr float kCanvasWidth = 1080.f;
inline constexpr float kCanvasHeight = 1920.f;

struct Point {
  float x = 0, y = 0;
};

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
  Point centre() const { return {x + w / 2, y + h / 2}; }
  bool operator==(const Rect&) const = default;
};

struct Colour {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  bool operator==(const Colour&) const = default;

  // "#rrggbb" or "#rrggbbaa" (the '#' is optional). Empty when malformed.
  static std::optional<Colour> parse(std::string_view text);
  // "#rrggbbaa"
  std::string hex() const;
};

}  // namespace quorvalle::engine
