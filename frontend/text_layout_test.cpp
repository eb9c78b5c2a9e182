#include "frontend/text_layout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorvalle::frontend {
namespace {

using engine::Align;

// Every character is 10 units wide; lines are 50 apart.
float tenEach(std::string_view s) {
  return 10.f * float(s.size());
}

std::vector<std::string> lineTexts(const TextLayout& l) {
  std::vector<std::string> lines(size_t(l.lines));
  for (auto& r : l.runs) lines[size_t(r.line)] += r.text;
  return lines;
}

TEST(TextLayout, WrapsAtSpacesAndNewlines) {
  struct Case {
    const char* text;
    float width;
    bool wrap;
    std::vector<std::string> lines;
  } cases[] = {
      {"one two three", 1000, true, {"one two three"}},
      {"one two three", 75, true, {"one two", "three"}},  // "one two" is exactly 70
      {"one two three", 69, true, {"one", "two", "three"}},
      {"one two three", 40, false, {"one two three"}},  // no wrap: one line overflowing
      {"first\nsecond line", 1000, true, {"first", "second line"}},
      {"unbreakable", 30, true, {"unbreakable"}},  // a long word stands alone
      {"a  b", 100, true, {"a  b"}},               // spaces inside a line are kept
      {"", 100, true, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lineTexts(layoutText(c.text, c.width, 50, Align::kLeft, c.wrap, tenEach)), c.lines);
  }
}

TEST(TextLayout, AlignsEachLineInTheBox) {
  const auto centred = layoutText("ab\nabcd", 100, 50, Align::kCentre, true, tenEach);
  ASSERT_EQ(centred.runs.size(), 2u);
  EXPECT_FLOAT_EQ(centred.runs[0].x, 40);
  EXPECT_FLOAT_EQ(centred.runs[1].x, 30);
  EXPECT_FLOAT_EQ(centred.runs[1].y, 50);
  EXPECT_FLOAT_EQ(centred.height, 100);
  const auto right = layoutText("ab cd", 100, 50, Align::kRight, true, tenEach);
  ASSERT_EQ(right.runs.size(), 1u);
  EXPECT_FLOAT_EQ(right.runs[0].x, 50);
  // The space dropped at a wrap takes no room: each line ends at the right edge.
  const auto wrapped = layoutText("abc def", 40, 50, Align::kRight, true, tenEach);
  EXPECT_THAT(lineTexts(wrapped), ::testing::ElementsAre("abc", "def"));
  EXPECT_FLOAT_EQ(wrapped.runs[0].x, 10);
  EXPECT_FLOAT_EQ(wrapped.runs[1].x, 10);
}

TEST(TextLayout, ColourRunsKeepTheirColourAcrossAWrap) {
  const auto l =
      layoutText("Un<color=red>solved puzzle</color> left", 130, 50, Align::kLeft, true, tenEach);
  // "Unsolved" is one word although it changes colour inside; "left" does not fit after "puzzle".
  EXPECT_THAT(lineTexts(l), ::testing::ElementsAre("Unsolved", "puzzle left"));
  ASSERT_EQ(l.runs.size(), 4u);
  EXPECT_EQ(l.runs[0].text, "Un");
  EXPECT_FALSE(l.runs[0].colour);
  EXPECT_EQ(l.runs[1].text, "solved");
  EXPECT_EQ(l.runs[1].colour, (engine::Colour{255, 0, 0, 255}));
  EXPECT_FLOAT_EQ(l.runs[1].x, 20);
  EXPECT_EQ(l.runs[2].text, "puzzle");
  EXPECT_EQ(l.runs[2].colour, (engine::Colour{255, 0, 0, 255}));
  EXPECT_EQ(l.runs[3].text, " left");
  EXPECT_FLOAT_EQ(l.runs[3].x, 60);
}

}  // namespace
}  // namespace quorvalle::frontend
