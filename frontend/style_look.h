// What the window draws for an object's style (engine/style_sheet.h): the shapes the scene
// builder leaves to the front-end, read from the style's values once per style.
//
//   radius=N         rounded corners (canvas units)
//   edge=N           a raised face over a darker lower edge N deep: it sinks when pressed, and a
//                    button that cannot be pressed is drawn flat
//   shadow=DY,BLUR,#rrggbbaa   a soft shadow, DY below, BLUR wide (not while flat or sunk)
//   topcolour, bottomcolour    a gradient from the top of the object to its bottom
//   bordercolour     a thin rim of that colour round a panel's face (the light catching its edge)
//   recesscolour     a button with no label yet (an answer slot) is a recess of that colour
//   ringcolour       a focused field has a ring of that colour
//   font=bold        the text or label in the bold face
//
// A value that is not of its form is ignored (the object is drawn as if the key were not
// there). Pure functions.
#pragma once

#include <filesystem>
#include <optional>

#include "engine/geometry.h"
#include "engine/style_sheet.h"

namespace quorvalle::engine {
class SceneObject;
}

namespace quorvalle::frontend {

struct Shadow {
  float dy = 0, blur = 0;
  engine::Colour colour{0, 0, 0, 0};
  bool shown() const { return colour.a > 0 && (blur > 0 || dy != 0); }
};

struct StyleLook {
  float radius = 0;
  float edge = 0;
  Shadow shadow;
  std::optional<engine::Colour> top, bottom;
  std::optional<engine::Colour> border;
  std::optional<engine::Colour> recess;
  std::optional<engine::Colour> ring;
  bool bold = false;
};

StyleLook styleLook(const engine::Style* style);

// Whether the object's text is drawn (and measured) in the bold face.
bool drawnBold(const engine::SceneObject& o);

// The bold face beside a regular one: "Family-Regular.otf" -> "Family-Bold.otf",
// "Family.ttf" -> "Family-Bold.ttf".
std::filesystem::path boldFontBeside(const std::filesystem::path& regular);

}  // namespace quorvalle::frontend
