/*
 * Checks the fit and both directions of the mapping. A table of window sizes gives the expected
 * canvas box and where one window point lands, with an empty result for points on a bar; a second
 * test sends a canvas point to pixels and back.
 */
#include "frontend/canvas_transform.h"

#include <gtest/gtest.h>

namespace quorvalle::frontend {
namespace {

struct Case {
  const char* what;
  int windowW, windowH, pixelW, pixelH;
  engine::Rect viewport;
  engine::Point window;                 // a point the window reports
  std::optional<engine::Point> canvas;  // where it lands
};

TEST(CanvasTransform, FitsTheCanvasAndMapsWindowPointsBack) {
  // clang-format off
  const Case cases[] = {
      {"exact fit",              540,  960,  540,  960, {0, 0, 540, 960},     {150, 187.5f}, engine::Point{300, 375}},
      {"wide: bars at the side", 800,  960,  800,  960, {130, 0, 540, 960},   {130, 0},      engine::Point{0, 0}},
      {"on the left bar",        800,  960,  800,  960, {130, 0, 540, 960},   {129, 500},    std::nullopt},
      {"tall: bars above/below", 540, 1200,  540, 1200, {0, 120, 540, 960},   {270, 600},    engine::Point{540, 960}},
      {"below the canvas",       540, 1200,  540, 1200, {0, 120, 540, 960},   {270, 1081},   std::nullopt},
      {"high-DPI, pillarboxed", 1000,  960, 2000, 1920, {460, 0, 1080, 1920}, {500, 480},    engine::Point{540, 960}},
      {"high-DPI: 2 px a point", 540,  960, 1080, 1920, {0, 0, 1080, 1920},   {150, 187.5f}, engine::Point{300, 375}},
      {"odd size: whole pixels", 541,  961,  541,  961, {0, 0, 541, 961},     {0.5f, 0.5f},  engine::Point{1, 1}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CanvasTransform t(c.windowW, c.windowH, c.pixelW, c.pixelH);
    // Exact comparison works because the box is rounded to whole pixels.
    EXPECT_EQ(t.viewport(), c.viewport);
    const auto got = t.windowToCanvas(c.window);
    // Both sides are dereferenced below when got has a value, so a mismatch has to end the test
    // here.
    ASSERT_EQ(got.has_value(), c.canvas.has_value());
    if (got) {
      // The tolerance of one unit covers uneven scales: at 541x961 the scale is about 0.5005, so
      // half a point lands near 0.999 instead of 1.
      EXPECT_NEAR(got->x, c.canvas->x, 1.0);
      EXPECT_NEAR(got->y, c.canvas->y, 1.0);
    }
    // Off the canvas the unbounded mapping still says where: a drag may leave it.
    const auto anywhere = t.windowToCanvasUnbounded(c.window);
    if (got)
      EXPECT_FLOAT_EQ(anywhere.x, got->x);
    else
      EXPECT_TRUE(anywhere.x < 0 || anywhere.y < 0 || anywhere.x >= 1080 || anywhere.y >= 1920);
  }
}

TEST(CanvasTransform, CanvasToPixelIsTheInverseOnTheCanvas) {
  const CanvasTransform t(1000, 700, 2000, 1400);  // high-DPI and pillarboxed
  const engine::Point canvas{700, 1300};
  const engine::Point pixel = t.canvasToPixel(canvas);
  // canvasToPixel() answers in pixels but windowToCanvas() takes window points, and there are two
  // pixels to a point here.
  const auto back = t.windowToCanvas({pixel.x / 2, pixel.y / 2});
  ASSERT_TRUE(back);
  EXPECT_NEAR(back->x, canvas.x, 0.01);
  EXPECT_NEAR(back->y, canvas.y, 0.01);
}

}  // namespace
}  // namespace quorvalle::frontend
