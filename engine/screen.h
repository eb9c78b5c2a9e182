// Screen: what a script may ask of the device's display — orientation, multi-touch, its size in
// pixels, and a capture of the last drawn frame as PNG bytes. The front-end that draws supplies
// the capture; without one (the headless driver) a placeholder picture is returned whose PNG text
// chunk says so. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace quorvalle::engine {

enum class Orientation { kPortrait, kPortraitUpsideDown, kLandscapeLeft, kLandscapeRight, kAutoRotation };

class Screen {
 public:
  Orientation orientation = Orientation::kPortrait;
  bool multiTouchEnabled = true;
  int width = 1080;  // pixels of the drawn frame
  int height = 1920;

  using CaptureFn = std::function<std::vector<uint8_t>()>;
  void setCaptureBackend(CaptureFn fn) { capture_ = std::move(fn); }
  // Best called from a coroutine after WaitEndOfFrame, when the frame is complete.
  std::vector<uint8_t> capturePng() const;

 private:
  CaptureFn capture_;
};

// Encodes 8-bit RGB or RGBA pixels (rows top to bottom) as PNG; `note` goes in a tEXt chunk.
std::vector<uint8_t> encodePng(int width, int height, int channels, const uint8_t* pixels,
                               const char* note = nullptr);

}  // namespace quorvalle::engine
