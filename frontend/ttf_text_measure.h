// TtfTextMeasure: the engine's TextMeasure with the front-end's own text layout and font, at the
// window's first size (half a pixel per canvas unit: small glyphs round wider), usable without a
// window (the headless scenario runner's layout checks).
// Starts SDL_ttf for as long as it lives when nothing else has. Owns its fonts. Main thread only.
#pragma once

#include <filesystem>
#include <map>

#include "engine/text_measure.h"
#include "frontend/scene_renderer.h"

typedef struct _TTF_Font TTF_Font;

namespace quorvalle::frontend {

class TtfTextMeasure final : public engine::TextMeasure {
 public:
  static constexpr float kWindowScale = 0.5f;  // 540x960 pixels for the 1080x1920 canvas
  explicit TtfTextMeasure(std::filesystem::path font = std::filesystem::path(kDefaultFont),
                          float pixelsPerUnit = kWindowScale);
  ~TtfTextMeasure() override;
  TtfTextMeasure(const TtfTextMeasure&) = delete;
  TtfTextMeasure& operator=(const TtfTextMeasure&) = delete;

  // A text as the renderer fits it: label texts of buttons and texts alike.
  Fit fit(const engine::Text& text, float boxWidth, float boxHeight) override;

 private:
  TTF_Font* font(int pixels, bool bold);

  std::filesystem::path fontFile_;
  std::filesystem::path boldFontFile_;  // empty: the regular face emboldened
  float scale_;
  bool startedTtf_ = false;
  std::map<int, TTF_Font*> fonts_;
};

}  // namespace quorvalle::frontend
