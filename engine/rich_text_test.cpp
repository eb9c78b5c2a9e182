#include "engine/rich_text.h"

#include <gtest/gtest.h>

namespace quorvalle::engine {
namespace {

TEST(RichText, ColourSpansNestAndOddMarkupStaysLiteral) {
  auto spans = parseRichText("Played game 3\n <color=red>Unsolved</color> View");
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[1].text, "Unsolved");
  EXPECT_EQ(spans[1].colour, (Colour{255, 0, 0, 255}));
  EXPECT_FALSE(spans[2].colour);

  EXPECT_EQ(plainText("<color=#00ff00>a<color=red>b</color>c</color>"), "abc");
  EXPECT_EQ(parseRichText("<color=#00ff00>a<color=red>b</color>c</color>")[2].colour, (Colour{0, 255, 0, 255}));
  for (const char* literal : {"1 < 2 > 0", "<color=nope>x", "</color>", "<color=red", "a<b>c"})
    EXPECT_EQ(plainText(literal), literal) << literal;
}

// A display name holding mark-up was drawn as mark-up: "<color=red>Bob</color>" showed a red
// "Bob" on another player's board instead of the name as typed.
TEST(RichText, EscapedTextShowsAsTyped) {
  for (const char* typed : {"<color=red>Bob</color>", "</color>Ann", "<lt>", "a<<b", "<color=red", ""}) {
    const std::string shown = "<color=blue>" + escapeRichText(typed) + "</color>";
    const auto spans = parseRichText(shown);
    ASSERT_LE(spans.size(), 1u) << typed;
    EXPECT_EQ(plainText(shown), typed) << typed;
    if (!spans.empty()) {
      EXPECT_EQ(spans[0].colour, (Colour{0, 0, 255, 255})) << typed;
    }
  }
}

}  // namespace
}  // namespace quorvalle::engine
