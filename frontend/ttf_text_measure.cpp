#include "frontend/ttf_text_measure.h"

#include <SDL_ttf.h>

#include <cmath>

#include "frontend/style_look.h"
#include "frontend/text_layout.h"

namespace quorvalle::frontend {

TtfTextMeasure::TtfTextMeasure(std::filesystem::path font, float pixelsPerUnit)
    : fontFile_(std::move(font)), scale_(pixelsPerUnit > 0 ? pixelsPerUnit : 1) {
  boldFontFile_ = boldFontBeside(fontFile_);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(boldFontFile_, ec)) boldFontFile_.clear();
  // Each measure holds the library for as long as its fonts are open: the library counts its
  // starts, so one device's measure going first never pulls it from under another's fonts.
  startedTtf_ = TTF_Init() == 0;
}

TtfTextMeasure::~TtfTextMeasure() {
  for (auto& [px, f] : fonts_) TTF_CloseFont(f);
  if (startedTtf_) TTF_Quit();
}

TTF_Font* TtfTextMeasure::font(int pixels, bool bold) {
  // As the renderer keeps them: by pixels and face; the regular face emboldened when there is
  // no bold one beside it.
  const int key = pixels * 2 + (bold ? 1 : 0);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  const bool boldFace = bold && !boldFontFile_.empty();
  TTF_Font* f = TTF_WasInit() ? TTF_OpenFont((boldFace ? boldFontFile_ : fontFile_).string().c_str(), pixels) : nullptr;
  if (f && bold && !boldFace) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
  if (f) fonts_[key] = f;
  return f;
}

engine::TextMeasure::Fit TtfTextMeasure::fit(const engine::Text& text, float boxWidth, float boxHeight) {
  // As the renderer does: the font at the size's pixels, measured in pixels, back in canvas units.
  const bool bold = drawnBold(text.object());
  auto fontAt = [this, bold](float size) -> std::optional<FontMetrics> {
    TTF_Font* f = font(std::max(1, int(std::lround(size * scale_))), bold);
    if (!f) return std::nullopt;
    const float scale = scale_;
    return FontMetrics{[f, scale](std::string_view s) {
                         int w = 0, h = 0;
                         if (s.empty() || TTF_SizeUTF8(f, std::string(s).c_str(), &w, &h) != 0) return 0.f;
                         return float(w) / scale;
                       },
                       float(TTF_FontLineSkip(f)) / scale};
  };
  Fit out;
  if (!fontAt(text.size > 0 ? text.size : 1)) {
    out.measured = false;
    return out;
  }
  const auto fitted = fitText(text.string, text.size, {0, 0, boxWidth, boxHeight}, text.align, text.wrap, fontAt);
  out.fits = fitted.fits;
  out.size = fitted.size;
  out.width = fitted.layout.width;
  out.height = fitted.layout.height;
  return out;
}

}  // namespace quorvalle::frontend
