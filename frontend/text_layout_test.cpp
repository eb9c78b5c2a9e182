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

namespace quorvalle::frontend {
namespace {

// Characters are half the size wide; lines are the size apart.
std::optional<FontMetrics> proportional(float size) {
  return FontMetrics{[size](std::string_view s) { return float(s.size()) * size / 2; }, size};
}

// Texts ran past their boxes: a long one is drawn smaller until it fits, within a limit.
TEST(TextLayout, ALongTextIsDrawnSmallerUntilItFits) {
  struct Case {
    const char* text;
    engine::Rect box;
    bool wrap;
    bool fits;
    float largestSize;  // the size used is at most this (and its own size when it fits as it is)
    float smallestSize;
  } cases[] = {
      {"fits", {0, 0, 200, 100}, true, true, 40, 40},
      {"twelve chars", {0, 0, 200, 100}, false, true, 34, 30},  // 240 wide at 40
      {"two words", {0, 0, 100, 100}, true, true, 40, 24},      // wraps at 40, and is then 80 tall
      {"two words", {0, 0, 100, 60}, true, true, 30, 24},       // two lines 80 tall at 40
      {"far far too long for this box", {0, 0, 100, 40}, false, false, 25, 24},
  };
  for (const auto& c : cases) {
    const auto f = fitText(c.text, 40, c.box, engine::Align::kLeft, c.wrap, proportional);
    EXPECT_EQ(f.fits, c.fits) << c.text;
    EXPECT_LE(f.size, c.largestSize + 0.01f) << c.text;
    EXPECT_GE(f.size, c.smallestSize - 0.01f) << c.text;
    EXPECT_GE(f.size, 40 * kSmallestShrink - 0.01f) << c.text;
    if (c.fits) {
      EXPECT_LE(f.layout.width, c.box.w + 0.5f) << c.text;
      EXPECT_LE(f.layout.height, c.box.h + 0.5f) << c.text;
    }
  }
  EXPECT_FALSE(fitText("no font", 40, {0, 0, 100, 100}, engine::Align::kLeft, true,
                       [](float) { return std::optional<FontMetrics>(); })
                   .fits);
}

}  // namespace
}  // namespace quorvalle::frontend
