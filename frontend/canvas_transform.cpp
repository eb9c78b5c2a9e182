/*
 * Picks one scale and a centred box when constructed; the mappings then undo them, first turning
 * window points into pixels, then removing the box's offset and dividing by the scale.
 */
#include "frontend/canvas_transform.h"

#include <algorithm>
#include <cmath>

namespace quorvalle::frontend {

using engine::kCanvasHeight;
using engine::kCanvasWidth;

CanvasTransform::CanvasTransform(int windowW, int windowH, int pixelW, int pixelH) {
  // A size of zero would otherwise lead to a division by zero below.
  windowW = std::max(windowW, 1);
  windowH = std::max(windowH, 1);
  pixelW = std::max(pixelW, 1);
  pixelH = std::max(pixelH, 1);
  pixelsPerPoint_x_ = float(pixelW) / float(windowW);
  pixelsPerPoint_y_ = float(pixelH) / float(windowH);
  // The tighter side decides: 800x960 pixels give min(0.74, 0.5) = 0.5, a 540x960 box and 130
  // pixels of bar on either side.
  scale_ = std::min(float(pixelW) / kCanvasWidth, float(pixelH) / kCanvasHeight);
  // Whole pixels, so the drawn canvas and its capture have an exact size.
  const float w = std::round(kCanvasWidth * scale_), h = std::round(kCanvasHeight * scale_);
  viewport_ = {std::floor((float(pixelW) - w) / 2), std::floor((float(pixelH) - h) / 2), w, h};
}

engine::Point CanvasTransform::windowToCanvasUnbounded(engine::Point window) const {
  const engine::Point pixel{window.x * pixelsPerPoint_x_, window.y * pixelsPerPoint_y_};
  return {(pixel.x - viewport_.x) / scale_, (pixel.y - viewport_.y) / scale_};
}

std::optional<engine::Point> CanvasTransform::windowToCanvas(engine::Point window) const {
  const engine::Point canvas = windowToCanvasUnbounded(window);
  // The right and bottom edges already count as outside.
  if (canvas.x < 0 || canvas.y < 0 || canvas.x >= kCanvasWidth || canvas.y >= kCanvasHeight)
    return std::nullopt;
  return canvas;
}

}  // namespace quorvalle::frontend
