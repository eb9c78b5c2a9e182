// CanvasTransform: where the 1080x1920 reference canvas lies in a window — scaled to fit with its
// aspect kept and centred (bars on the sides or above and below) — and how a point the window
// reports maps back onto the canvas. A plain value; the front-end recomputes it every frame from
// the window's size in points and its drawable size in pixels (they differ on high-DPI displays).
#pragma once

#include <optional>

#include "engine/geometry.h"

namespace quorvalle::frontend {

class CanvasTransform {
 public:
  CanvasTransform() : CanvasTransform(540, 960, 540, 960) {}
  // windowW/H: the window in the units its mouse events use; pixelW/H: its drawable pixels.
  CanvasTransform(int windowW, int windowH, int pixelW, int pixelH);

  float scale() const { return scale_; }  // pixels per canvas unit
  // The canvas's box in pixels (x, y, w, h), rounded outwards to whole pixels.
  engine::Rect viewport() const { return viewport_; }

  engine::Point canvasToPixel(engine::Point p) const {
    return {viewport_.x + p.x * scale_, viewport_.y + p.y * scale_};
  }
  // A window point on the canvas; empty when it falls on a bar outside it.
  std::optional<engine::Point> windowToCanvas(engine::Point window) const;
  // The same mapping for a point anywhere (a drag may leave the canvas).
  engine::Point windowToCanvasUnbounded(engine::Point window) const;

 private:
  float pixelsPerPoint_x_ = 1, pixelsPerPoint_y_ = 1;
  float scale_ = 0.5f;
  engine::Rect viewport_;
};

}  // namespace quorvalle::frontend
