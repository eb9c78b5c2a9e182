/*
 * Covers the style sheet at two levels. Two tests parse text held in memory and look at the styles
 * it yields, or at the SceneError raised for a bad line. The other two go through a ProbeDevice,
 * so the sheet, the scene builder and real scene objects work together. Those depend on the scenes
 * and theme.styles of the device's assets, so an edit there can change the colours, sizes and
 * names expected here.
 */
#include "engine/style_sheet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/scene_file.h"
#include "engine/scene_manager.h"
#include "engine/testing/engine_fixture.h"

namespace quorvalle::engine {
namespace {

using ::testing::HasSubstr;
using testing::ProbeDevice;

TEST(StyleSheet, NamedValuesStandInForTheirValueInTheLinesBelow) {
  // The stray quote sits in a comment line, so it must not count as an unclosed value. The #
  // inside the shadow value must stay part of it rather than start a comment, and the quotes
  // around the label let it hold a space and are themselves dropped.
  const auto sheet = StyleSheet::parse(
      "# the palette\n"
      "colour blue #2e86de\n"
      "  # an indented comment with a \" quote\n"
      "radius control 20\n"
      "shadow lift 6,14,#00000055\n"
      "style primary colour=$blue radius=$control shadow=$lift edge=8 label=\"a b\"\n",
      "t.styles");
  const Style* s = sheet.find("primary");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name, "primary");
  EXPECT_EQ(*s->find("colour"), "#2e86de");
  EXPECT_EQ(*s->find("radius"), "20");
  EXPECT_EQ(*s->find("shadow"), "6,14,#00000055");
  EXPECT_EQ(*s->find("edge"), "8");
  EXPECT_EQ(*s->find("label"), "a b");
  EXPECT_EQ(s->find("size"), nullptr);
  EXPECT_EQ(sheet.find("blue"), nullptr);  // a value is no style
}

TEST(StyleSheet, MalformedLinesNameTheirLine) {
  // Each message is matched as a substring, so an entry may stop early, as the one for 1e999 does.
  // That text is well formed but too large for a double, and must be refused like a word. The
  // first case declares its colour one line too late: a name counts only below its declaration.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"style a colour=$blue\ncolour blue #2e86de\n", "t.styles:1: '$blue' names no value declared above it"},
      {"colour blue navy\n", "t.styles:1: colour blue must be #rrggbb or #rrggbbaa, not 'navy'"},
      {"size label big\n", "t.styles:1: size label must be a number, not 'big'"},
      {"radius r 1e999\n", "t.styles:1: radius r must be a number"},
      {"colour a #000000\ncolour a #ffffff\n", "t.styles:2: 'a' is declared twice"},
      {"style a\nstyle a\n", "t.styles:2: style 'a' is declared twice"},
      {"style a colour=#12\n", "t.styles:1: colour must be #rrggbb or #rrggbbaa, not '#12'"},
      {"style a labelcolour=red\n", "t.styles:1: labelcolour must be #rrggbb"},
      {"style a size=x\n", "t.styles:1: size must be a number, not 'x'"},
      {"style a loose\n", "t.styles:1: expected key=value, found 'loose'"},
      {"style a edge=1 edge=2\n", "t.styles:1: 'edge' given twice"},
      {"colour\n", "t.styles:1: 'colour' needs a name"},
      {"space step\n", "t.styles:1: space step needs one value"},
      {"palette blue #2e86de\n", "t.styles:1: unknown line 'palette'"},
      {"style a label=\"open\n", "t.styles:1: a quoted value is not closed"},
  };
  for (const auto& c : cases) {
    try {
      StyleSheet::parse(c.text, "t.styles");
      // Reached only when parse did not throw. The failure is recorded without leaving the loop,
      // so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const SceneError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.text;
    }
  }
}

TEST(StyleSheet, AStyleGivesTheLookAnObjectsOwnLineLeavesOut) {
  ProbeDevice p(1, "styled");
  Scene* scene = p.device->scenes().find("styled");
  ASSERT_TRUE(scene);
  auto find = [&](const char* name) {
    SceneObject* o = scene->find(name);
    EXPECT_TRUE(o) << name;
    return o;
  };
  SceneObject* go = find("go");
  EXPECT_EQ(go->get<Image>()->colour, (Colour{0x2e, 0x86, 0xde, 255}));
  EXPECT_EQ(go->get<Text>()->size, 44);
  EXPECT_EQ(go->get<Text>()->colour, (Colour{255, 255, 255, 255}));  // the style leaves the label's colour
  ASSERT_TRUE(go->style);
  EXPECT_EQ(go->style->name, "primary");
  // The object's own colour and size win; the shapes stay its style's.
  SceneObject* red = find("red");
  EXPECT_EQ(red->get<Image>()->colour, (Colour{0xc0, 0x39, 0x2b, 255}));
  EXPECT_EQ(red->get<Text>()->size, 30);
  // Compares the pointers, not the contents: an object that overrides colour and size still shares
  // the one style instead of getting an altered copy.
  EXPECT_EQ(red->style, go->style);
  EXPECT_EQ(find("tileA")->get<Text>()->colour, (Colour{0x34, 0x49, 0x5e, 255}));
  EXPECT_EQ(find("name")->get<Text>()->colour, (Colour{0, 0, 0, 255}));
  EXPECT_EQ(find("board")->get<Image>()->colour, (Colour{0x1b, 0x2a, 0x49, 255}));
  EXPECT_EQ(find("box")->style->name, "dialog");
  // A row made from its template keeps the template's style.
  auto* rows = find("rows")->get<ListContainer>();
  SceneObject& row = rows->instantiate("line");
  ASSERT_TRUE(row.style);
  EXPECT_EQ(row.style->name, "primary");
  EXPECT_EQ(row.get<Image>()->colour, (Colour{0x2e, 0x86, 0xde, 255}));
}

TEST(StyleSheet, AStyleTheSheetDoesNotHaveFailsTheLoadWithItsLine) {
  ProbeDevice p(1, "");
  try {
    buildScene(*p.device, parseSceneFile("scene bad\npanel p rect=0,0,1,1\n  button b style=primry rect=0,0,1,1\n",
                                         "bad.scene"));
    ADD_FAILURE() << "an unknown style was accepted";
  } catch (const SceneError& e) {
    // The button is on the third line of the text, so the error must point at the object naming
    // the style; the next check wants the sheet's file named as well.
    EXPECT_THAT(e.what(), HasSubstr("bad.scene:3: there is no style named 'primry' in "));
    EXPECT_THAT(e.what(), HasSubstr("theme.styles"));
  }
}

}  // namespace
}  // namespace quorvalle::engine
