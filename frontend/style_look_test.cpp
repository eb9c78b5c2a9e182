/*
 * Checks styleLook on styles built in memory, once with well-formed values and once with one bad
 * value at a time, then boldFontBeside on plain paths. No window, font or style sheet file is
 * needed.
 */
#include "frontend/style_look.h"

#include <gtest/gtest.h>

namespace quorvalle::frontend {
namespace {

engine::Style styleOf(std::map<std::string, std::string, std::less<>> values) {
  engine::Style s;
  s.name = "s";
  s.values = std::move(values);
  return s;
}

// A colour written with six digits comes out with alpha 255, while eight digits carry their own,
// such as 0x55 for the shadow. The "colour" entry has no field in StyleLook and must not disturb
// the rest.
TEST(StyleLook, ReadsTheShapesOfAStyle) {
  const auto s = styleOf({{"radius", "20"},
                          {"edge", "8"},
                          {"shadow", "6,14,#00000055"},
                          {"topcolour", "#243867"},
                          {"bottomcolour", "#121c36"},
                          {"recesscolour", "#0a132899"},
                          {"bordercolour", "#ffffff24"},
                          {"ringcolour", "#f6b93b"},
                          {"font", "bold"},
                          {"colour", "#2e86de"}});
  const StyleLook look = styleLook(&s);
  EXPECT_EQ(look.radius, 20);
  EXPECT_EQ(look.edge, 8);
  EXPECT_EQ(look.shadow.dy, 6);
  EXPECT_EQ(look.shadow.blur, 14);
  EXPECT_EQ(look.shadow.colour, (engine::Colour{0, 0, 0, 0x55}));
  EXPECT_TRUE(look.shadow.shown());
  EXPECT_EQ(look.top, (engine::Colour{0x24, 0x38, 0x67, 255}));
  EXPECT_EQ(look.bottom, (engine::Colour{0x12, 0x1c, 0x36, 255}));
  EXPECT_EQ(look.recess, (engine::Colour{0x0a, 0x13, 0x28, 0x99}));
  EXPECT_EQ(look.border, (engine::Colour{255, 255, 255, 0x24}));
  EXPECT_EQ(look.ring, (engine::Colour{0xf6, 0xb9, 0x3b, 255}));
  EXPECT_TRUE(look.bold);
}

// Each row is the only value in its style, so the fields checked must all stay at their defaults
// whichever key is bad. "0,6" lacks its second comma; "0,6,black" has good numbers, but its colour
// fails and takes the whole shadow with it.
TEST(StyleLook, AValueNotOfItsFormIsLeftOut) {
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {{"radius", "-4"}, {"radius", "big"}, {"edge", "nan"},           {"shadow", "0,6"},
               {"shadow", "0,x,#000000"}, {"shadow", "0,6,black"}, {"topcolour", "#243867"},
               {"recesscolour", "dark"}, {"font", "heavy"}};
  for (const auto& c : cases) {
    const auto s = styleOf({{c.key, c.value}});
    const StyleLook look = styleLook(&s);
    EXPECT_EQ(look.radius, 0) << c.key << "=" << c.value;
    EXPECT_EQ(look.edge, 0) << c.key << "=" << c.value;
    // A default Shadow has alpha 0, so shown() is false.
    EXPECT_FALSE(look.shadow.shown()) << c.key << "=" << c.value;
    EXPECT_FALSE(look.top) << c.key << "=" << c.value;  // a gradient needs both of its ends
    EXPECT_FALSE(look.recess) << c.key << "=" << c.value;
    EXPECT_FALSE(look.bold) << c.key << "=" << c.value;
  }
  // A null style is allowed and gives the defaults.
  const StyleLook none = styleLook(nullptr);
  EXPECT_EQ(none.radius, 0);
  EXPECT_FALSE(none.ring);
}

// The first name loses "-Regular" before "-Bold" is added; the second has no such ending and keeps
// its whole stem.
TEST(StyleLook, TheBoldFaceLiesBesideTheRegularOne) {
  EXPECT_EQ(boldFontBeside("/f/inter/Inter-Regular.otf"), "/f/inter/Inter-Bold.otf");
  EXPECT_EQ(boldFontBeside("/f/dejavu/DejaVuSans.ttf"), "/f/dejavu/DejaVuSans-Bold.ttf");
}

}  // namespace
}  // namespace quorvalle::frontend
