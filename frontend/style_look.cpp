/*
 * Turns a style's text values into the plain numbers, colours and flags of a StyleLook. Small
 * parsers in the unnamed namespace return an empty optional for a missing or malformed value, and
 * styleLook replaces that with the field's default, so one bad value never spoils the others. No
 * state is kept.
 */
#include "frontend/style_look.h"

#include <charconv>
#include <cmath>
#include <string>

#include "engine/scene_object.h"

namespace quorvalle::frontend {

namespace {

std::optional<float> number(const std::string* v) {
  if (!v) return std::nullopt;
  float f = 0;
  auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), f);
  // from_chars accepts "nan" and "inf" and stops quietly at trailing text, so "20px" must be
  // caught by the end pointer.
  if (v->empty() || ec != std::errc() || p != v->data() + v->size() || !std::isfinite(f) || f < 0)
    return std::nullopt;
  return f;
}

std::optional<engine::Colour> colour(const std::string* v) {
  return v ? engine::Colour::parse(*v) : std::nullopt;
}

// "DY,BLUR,#colour"
std::optional<Shadow> shadow(const std::string* v) {
  if (!v) return std::nullopt;
  // With no first comma, b is npos too, so one check covers both. "6,14,#00000055" gives a=1, b=4.
  const auto a = v->find(','), b = a == std::string::npos ? a : v->find(',', a + 1);
  if (b == std::string::npos) return std::nullopt;
  const std::string dy = v->substr(0, a), blur = v->substr(a + 1, b - a - 1), c = v->substr(b + 1);
  auto d = number(&dy), bl = number(&blur);
  auto col = engine::Colour::parse(c);
  if (!d || !bl || !col) return std::nullopt;
  return Shadow{*d, *bl, *col};
}

}  // namespace

StyleLook styleLook(const engine::Style* style) {
  StyleLook look;
  if (!style) return look;
  look.radius = number(style->find("radius")).value_or(0);
  look.edge = number(style->find("edge")).value_or(0);
  look.shadow = shadow(style->find("shadow")).value_or(Shadow{});
  look.top = colour(style->find("topcolour"));
  look.bottom = colour(style->find("bottomcolour"));
  if (!look.top || !look.bottom) look.top = look.bottom = std::nullopt;  // a gradient needs both ends
  look.border = colour(style->find("bordercolour"));
  look.recess = colour(style->find("recesscolour"));
  look.ring = colour(style->find("ringcolour"));
  const std::string* font = style->find("font");
  look.bold = font && *font == "bold";
  return look;
}

// Must agree with StyleLook::bold: TtfTextMeasure::fit picks its measuring font by this.
bool drawnBold(const engine::SceneObject& o) {
  const std::string* font = o.style ? o.style->find("font") : nullptr;
  return font && *font == "bold";
}

// Builds the path only; the file may not exist.
std::filesystem::path boldFontBeside(const std::filesystem::path& regular) {
  std::string stem = regular.stem().string();
  if (stem.ends_with("-Regular")) stem.resize(stem.size() - 8);
  return regular.parent_path() / (stem + "-Bold" + regular.extension().string());
}

}  // namespace quorvalle::frontend
