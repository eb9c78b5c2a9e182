#include "frontend/scene_renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/hit_test.h"
#include "engine/rich_text.h"
#include "engine/scene.h"
#include "frontend/text_layout.h"

namespace quorvalle::frontend {

using engine::Colour;
using engine::Rect;
using engine::SceneObject;

// Canvas to pixels for one subtree: pixel = canvas * k + t; alpha multiplies everything drawn.
struct SceneRenderer::Xform {
  float k = 1, tx = 0, ty = 0, alpha = 1;
  SDL_FRect apply(Rect r) const { return {r.x * k + tx, r.y * k + ty, r.w * k, r.h * k}; }
};

// Pixels drawing may touch; lists narrow it for their rows.
struct SceneRenderer::Clip {
  SDL_Rect rect;
};

struct SceneRenderer::TextTexture {
  SDL_Texture* texture = nullptr;
  SDL_Surface* surface = nullptr;  // the same white text, for laying it onto a plain colour
  int w = 0, h = 0;
  uint64_t lastUsed = 0;
  // The text already laid onto a plain colour, in a tint: copied, not blended, where it is drawn
  // onto that colour again.
  struct OnPlain {
    Colour tint;
    uint32_t under = 0;
    SDL_Texture* texture = nullptr;
    uint64_t lastUsed = 0;
  };
  std::vector<OnPlain> onPlain;
  void free() {
    SDL_DestroyTexture(texture);
    if (surface) SDL_FreeSurface(surface);
    for (auto& o : onPlain) SDL_DestroyTexture(o.texture);
  }
};

namespace {
constexpr size_t kOnPlainPerText = 4;  // tints and backgrounds a text keeps ready
}

struct SceneRenderer::Picture {
  PictureSource::Kind kind = PictureSource::Kind::kBadName;
  SDL_Texture* texture = nullptr;  // null: draw the colour instead (or nothing for a flag)
};

namespace {

constexpr uint64_t kKeepUnusedFrames = 120;  // text and fonts not drawn for this long are freed
constexpr Colour kUnderDialogVeil{0, 0, 0, 0x80};  // laid over what lies beneath the top dialog

uint8_t times(uint8_t a, float f) {
  return uint8_t(std::clamp(float(a) * f + 0.5f, 0.f, 255.f));
}

// Buttons show when they cannot be tapped (greyed and faded) and while held down (darker, as far
// as the press has gone).
Colour buttonLook(Colour c, bool disabled, float press) {
  if (disabled) {
    auto grey = [](uint8_t v) { return uint8_t((int(v) + 150) / 2); };
    return {grey(c.r), grey(c.g), grey(c.b), times(c.a, 0.5f)};
  }
  if (press > 0) {
    const float k = 1 - 0.25f * std::min(press, 1.f);
    return {times(c.r, k), times(c.g, k), times(c.b, k), c.a};
  }
  return c;
}

bool buttonDisabled(const engine::Button& b) {
  return !b.enabled || !b.interactable;
}

// The lower edge of a raised face: the face's colour in shade.
Colour edgeOf(Colour c) {
  return {times(c.r, 0.68f), times(c.g, 0.68f), times(c.b, 0.68f), c.a};
}

// Fonts are kept by pixel size and face.
int fontKeyOf(int pixels, bool bold) { return pixels * 2 + (bold ? 1 : 0); }

float smoothStep(float t) {
  t = std::clamp(t, 0.f, 1.f);
  return t * t * (3 - 2 * t);
}

SDL_Rect roundOut(const SDL_FRect& r) {
  const int x0 = int(std::floor(r.x)), y0 = int(std::floor(r.y));
  const int x1 = int(std::ceil(r.x + r.w)), y1 = int(std::ceil(r.y + r.h));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, Log& log, PictureFolders pictures,
                             std::filesystem::path font, uint32_t softwarePixels)
    : renderer_(renderer), log_(log), folders_(std::move(pictures)), fontFile_(std::move(font)) {
  boldFontFile_ = boldFontBeside(fontFile_);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(boldFontFile_, ec)) boldFontFile_.clear();
  // Only formats of four 8-bit channels: a pixel read back is a colour written again unchanged.
  if (softwarePixels != 0 && SDL_BYTESPERPIXEL(softwarePixels) == 4 &&
      SDL_PIXELTYPE(softwarePixels) == SDL_PIXELTYPE_PACKED32 &&
      (SDL_PIXELLAYOUT(softwarePixels) == SDL_PACKEDLAYOUT_8888)) {
    probe_ = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, softwarePixels);
    if (probe_) probeRenderer_ = SDL_CreateSoftwareRenderer(probe_);
    if (probeRenderer_) pixels_ = probe_->format;
  }
}

SceneRenderer::~SceneRenderer() {
  if (probeRenderer_) SDL_DestroyRenderer(probeRenderer_);
  if (probe_) SDL_FreeSurface(probe_);
  for (auto& [name, p] : pictures_)
    if (p.texture) SDL_DestroyTexture(p.texture);
  for (auto& [key, t] : texts_) t.free();
  for (auto& [px, f] : fonts_) TTF_CloseFont(f.first);
  for (auto& [r, t] : circles_) SDL_DestroyTexture(t);
  for (auto& [k, t] : shadows_) SDL_DestroyTexture(t);
  if (gradient_.texture) SDL_DestroyTexture(gradient_.texture);
}

const StyleLook& SceneRenderer::look(const SceneObject& o) {
  auto it = looks_.find(o.style);
  if (it == looks_.end()) it = looks_.emplace(o.style, styleLook(o.style)).first;
  return it->second;
}

PixelBox PixelBox::with(const PixelBox& b) const {
  if (b.empty()) return *this;
  if (empty()) return b;
  return {std::min(x0, b.x0), std::min(y0, b.y0), std::max(x1, b.x1), std::max(y1, b.y1)};
}

PixelBox PixelBox::within(const PixelBox& b) const {
  return {std::max(x0, b.x0), std::max(y0, b.y0), std::min(x1, b.x1), std::min(y1, b.y1)};
}

void SceneRenderer::draw(const engine::SceneManager& scenes, const CanvasTransform& transform,
                         const void* pressed, double time, const PixelBox* only) {
  // A part of a frame keeps what the whole frame before it used: it counts as no frame of its own.
  if (only) {
    only_ = *only;
  } else {
    only_.reset();
    ++frame_;
    stretched_.clear();
  }
  pressed_ = pressed;
  time_ = time;
  if (transform.scale() != baseScale_) {
    // A new window size: text made for the old one would be blurry.
    for (auto& [key, t] : texts_) t.free();
    texts_.clear();
    baseScale_ = transform.scale();
  }
  painted_.clear();
  const Rect v = transform.viewport();
  const Xform root{transform.scale(), v.x, v.y, 1};
  const Clip clip{{int(v.x), int(v.y), int(v.w), int(v.h)}};
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  // Shown dialogs are left out where they sit and drawn last, the one shown last on top.
  const auto dialogs = engine::shownDialogs(scenes);
  dialogs_.assign(dialogs.begin(), dialogs.end());
  for (auto& scene : scenes.scenes())
    for (auto& r : scene->roots()) drawObject(*r, root, clip);
  top_ = dialogs.empty() ? nullptr : dialogs.back();
  for (const SceneObject* d : dialogs) {
    // The top dialog is drawn whole over a veil that dims everything beneath it, the other
    // dialogs shown too: what is dimmed takes no tap.
    if (d == top_ && setClip(clip)) {
      Xform veil = root;
      if (poses_)
        if (auto it = poses_->find(d); it != poses_->end()) veil.alpha *= it->second.alpha;
      fill({0, 0, engine::kCanvasWidth, engine::kCanvasHeight}, kUnderDialogVeil, veil);
    }
    // A dialog moves, scales and fades with its ancestors' animators.
    std::vector<const SceneObject*> chain;
    for (const SceneObject* a = d->parent(); a; a = a->parent()) chain.push_back(a);
    Xform x = root;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) x = posed(**it, x);
    drawing_ = d;
    drawObject(*d, x, clip);
    drawing_ = nullptr;
  }
  dialogs_.clear();
  top_ = nullptr;
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (!only_) evictUnused();
}

bool SceneRenderer::setClip(const Clip& clip) {
  PixelBox b{clip.rect.x, clip.rect.y, clip.rect.x + clip.rect.w, clip.rect.y + clip.rect.h};
  if (only_) b = b.within(*only_);
  // An empty clip rect would turn clipping off: nothing is drawn instead.
  if (b.empty()) return false;
  clipX0_ = b.x0;
  clipY0_ = b.y0;
  clipX1_ = b.x1;
  clipY1_ = b.y1;
  const SDL_Rect r{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
  SDL_RenderSetClipRect(renderer_, &r);
  return true;
}

void SceneRenderer::painted(int x0, int y0, int x1, int y1, bool plain, uint32_t pixel) {
  if (!pixels_) return;
  x0 = std::max(x0, clipX0_);
  y0 = std::max(y0, clipY0_);
  x1 = std::min(x1, clipX1_);
  y1 = std::min(y1, clipY1_);
  if (x0 >= x1 || y0 >= y1) return;
  painted_.push_back({x0, y0, x1, y1, plain, pixel});
}

std::optional<uint32_t> SceneRenderer::plainUnder(int x0, int y0, int x1, int y1) const {
  // The newest paint that touches the rect decides: one plain colour covering all of it, or not
  // known.
  for (auto it = painted_.rbegin(); it != painted_.rend(); ++it) {
    const Painted& p = *it;
    if (p.x1 <= x0 || x1 <= p.x0 || p.y1 <= y0 || y1 <= p.y0) continue;
    if (p.plain && p.x0 <= x0 && p.y0 <= y0 && x1 <= p.x1 && y1 <= p.y1) return p.pixel;
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<uint32_t> SceneRenderer::blended(uint32_t under, Colour c, uint8_t a) {
  const uint64_t key = uint64_t(under) << 32 | uint64_t(c.r) << 24 | uint64_t(c.g) << 16 |
                       uint64_t(c.b) << 8 | a;
  if (auto it = blends_.find(key); it != blends_.end()) return it->second;
  // The software renderer's own blend, on one pixel: exactly what it would write.
  auto* px = static_cast<uint32_t*>(probe_->pixels);
  *px = under;
  SDL_SetRenderDrawBlendMode(probeRenderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(probeRenderer_, c.r, c.g, c.b, a);
  if (SDL_RenderFillRect(probeRenderer_, nullptr) != 0 || SDL_RenderFlush(probeRenderer_) != 0)
    return std::nullopt;
  return blends_.emplace(key, *px).first->second;
}

void SceneRenderer::copy(SDL_Texture* texture, const SDL_FRect& dst) {
  SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
  // Whatever the picture holds, a pixel beyond its box is left alone.
  const SDL_Rect r = roundOut(dst);
  if (!only_) {
    int tw = 0, th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    if (std::abs(dst.w - float(tw)) > 0.01f || std::abs(dst.h - float(th)) > 0.01f)
      stretched_.push_back({r.x - 1, r.y - 1, r.x + r.w + 1, r.y + r.h + 1});
  }
  painted(r.x - 1, r.y - 1, r.x + r.w + 1, r.y + r.h + 1, false, 0);
}

SceneRenderer::Xform SceneRenderer::posed(const SceneObject& o, const Xform& parent) {
  Xform x = parent;
  if (auto* an = o.get<engine::Animator>()) {
    // Scaled about the object's centre, then moved by the offset, children with it.
    const auto pose = an->pose();
    const auto c = o.worldRect().centre();
    x.tx += parent.k * (c.x * (1 - pose.scale) + pose.offset.x);
    x.ty += parent.k * (c.y * (1 - pose.scale) + pose.offset.y);
    x.k = parent.k * pose.scale;
    x.alpha = parent.alpha * std::clamp(pose.alpha, 0.f, 1.f);
  }
  return x;
}

SceneRenderer::Xform SceneRenderer::moved(const SceneObject& o, Xform x) const {
  return movedBy(o, x, poses_);
}

float SceneRenderer::pressOf(const SceneObject& o) const {
  if (poses_) {
    const auto it = poses_->find(&o);
    return it == poses_->end() ? 0.f : std::clamp(it->second.press, 0.f, 1.f);
  }
  return &o == pressed_ ? 1.f : 0.f;
}

SceneRenderer::Xform SceneRenderer::movedBy(const SceneObject& o, Xform x, const Poses* poses) {
  if (!poses) return x;
  const auto it = poses->find(&o);
  if (it == poses->end()) return x;
  // Like an animator's pose: scaled about the object's centre, then moved, children with it.
  const MotionPose& m = it->second;
  const auto c = o.worldRect().centre();
  x.tx += x.k * (c.x * (1 - m.scale) + m.dx);
  x.ty += x.k * (c.y * (1 - m.scale) + m.dy);
  x.k *= m.scale;
  x.alpha *= std::clamp(m.alpha, 0.f, 1.f);
  return x;
}

void SceneRenderer::reach(const SceneObject& o, const Xform& parent, const Poses& poses,
                          Reach& r) {
  if (!o.activeSelf()) return;
  if (o.dialog) r.whole = true;  // drawn apart, over a veil on everything
  const Xform x = movedBy(o, posed(o, parent), &poses);
  if (poses.count(&o)) r.met.insert(&o);
  // Round its box: a shadow falls below it and spreads, a raised face's edge, a focused field's
  // ring, a label's glyphs a little past its box.
  const StyleLook& l = look(o);
  const float m = (8 + std::abs(l.shadow.dy) + l.shadow.blur + l.edge) * x.k + 2;
  const SDL_FRect f = x.apply(o.worldRect());
  r.box = r.box.with({int(std::floor(f.x - m)), int(std::floor(f.y - m)),
                      int(std::ceil(f.x + f.w + m)), int(std::ceil(f.y + f.h + m))});
  if (auto* list = o.get<engine::ListContainer>()) {
    const auto rows = list->visibleRows();
    for (size_t i = rows.first; i < rows.last; ++i) reach(*o.children()[i], x, poses, r);
    return;
  }
  for (auto& child : o.children()) reach(*child, x, poses, r);
}

std::optional<PixelBox> SceneRenderer::damage(const engine::SceneManager& scenes,
                                              const CanvasTransform& transform,
                                              const Poses& before, const Poses& now) {
  std::unordered_set<const void*> moving;
  for (auto& [o, p] : before) moving.insert(o);
  for (auto& [o, p] : now) moving.insert(o);
  const Rect v = transform.viewport();
  const PixelBox view{int(v.x), int(v.y), int(v.x + v.w), int(v.y + v.h)};
  const Xform root{transform.scale(), v.x, v.y, 1};
  Reach r;
  // Each moving object is looked for among those shown, with its ancestors' poses before and now.
  auto find = [&](auto& self, const SceneObject& o, const Xform& b, const Xform& n) -> void {
    if (!o.activeSelf() || r.whole) return;
    if (moving.count(&o)) {
      reach(o, b, before, r);
      reach(o, n, now, r);
      return;
    }
    const Xform ob = movedBy(o, posed(o, b), &before), on = movedBy(o, posed(o, n), &now);
    if (auto* list = o.get<engine::ListContainer>()) {
      const auto rows = list->visibleRows();
      for (size_t i = rows.first; i < rows.last; ++i) self(self, *o.children()[i], ob, on);
      return;
    }
    for (auto& child : o.children()) self(self, *child, ob, on);
  };
  for (auto& scene : scenes.scenes())
    for (auto& root_ : scene->roots()) find(find, *root_, root, root);
  if (r.whole || r.met.size() != moving.size()) return std::nullopt;
  PixelBox box = r.box.within(view);
  if (box.empty()) return PixelBox{};
  // A picture drawn stretched is drawn whole or not at all.
  for (bool grown = true; grown;) {
    grown = false;
    for (const PixelBox& s : stretched_) {
      const PixelBox shown = s.within(view);
      if (box.meets(shown) && !box.contains(shown)) {
        box = box.with(shown);
        grown = true;
      }
    }
  }
  // Most of the frame: drawing it whole costs hardly more.
  if (box.area() * 2 > view.area()) return std::nullopt;
  return box;
}

void SceneRenderer::drawObject(const SceneObject& o, const Xform& parent, const Clip& clip) {
  if (!o.activeSelf()) return;
  if (o.dialog && &o != drawing_ &&
      std::find(dialogs_.begin(), dialogs_.end(), &o) != dialogs_.end())
    return;  // drawn later, above the rest
  const Rect r = o.worldRect();
  const Xform x = moved(o, posed(o, parent));
  if (!setClip(clip)) return;  // nothing of it, nor of what lies in it, is drawn this frame
  if (auto* field = o.get<engine::InputField>()) {
    drawField(o, *field, x, clip);
  } else {
    if (auto* img = o.get<engine::Image>()) drawImage(o, *img, x);
    if (auto* text = o.get<engine::Text>()) {
      Colour c = text->colour;
      // A button that cannot be tapped fades its label with it; on a picture (a used tile) the
      // faded picture says so already, and the letter stays readable on it.
      if (auto* b = o.get<engine::Button>(); b && buttonDisabled(*b)) {
        const auto* img = o.get<engine::Image>();
        c.a = times(c.a, img && !img->picture.empty() ? 0.9f : 0.5f);
      }
      // Button labels sit in the middle of the button (of a raised one's face: up on its edge,
      // down when it sinks); texts start at the top of their box.
      Rect box = r;
      const auto* b = o.get<engine::Button>();
      if (const float edge = look(o).edge; b && edge > 0 && !buttonDisabled(*b))
        box.y += edge * (pressOf(o) - 0.5f);
      drawText(text->string, c, text->size, text->align, text->wrap, box, b != nullptr,
               drawnBold(o), x);
    }
  }
  Clip inner = clip;
  if (auto* list = o.get<engine::ListContainer>()) {
    const SDL_Rect box = roundOut(x.apply(r));
    if (!SDL_IntersectRect(&clip.rect, &box, &inner.rect)) return;  // rows are clipped to the list
    // Only the rows inside the list's box: a board of thousands costs what its screenful costs.
    const auto rows = list->visibleRows();
    for (size_t i = rows.first; i < rows.last; ++i) drawObject(*o.children()[i], x, inner);
    return;
  }
  for (auto& child : o.children()) drawObject(*child, x, inner);
}

template <class FillRect>
void SceneRenderer::fillCovering(int x0, int y0, int x1, int y1, Colour c, uint8_t a, FillRect fillRect) {
  if (pixels_) {
    std::optional<uint32_t> pixel;
    if (a == 255) {
      pixel = SDL_MapRGBA(pixels_, c.r, c.g, c.b, 255);
    } else if (auto under = plainUnder(std::max(x0, clipX0_), std::max(y0, clipY0_),
                                       std::min(x1, clipX1_), std::min(y1, clipY1_))) {
      // A see-through colour over one plain colour makes one plain colour.
      pixel = blended(*under, c, a);
    }
    if (pixel) {
      uint8_t r, g, b, pa;
      SDL_GetRGBA(*pixel, pixels_, &r, &g, &b, &pa);
      SDL_SetRenderDrawColor(renderer_, r, g, b, pa);
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
      fillRect();
      painted(x0, y0, x1, y1, true, *pixel);
      return;
    }
  }
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, a);
  // An opaque colour covers what lies under it: written straight, not blended (the same pixels,
  // at a fraction of the work).
  SDL_SetRenderDrawBlendMode(renderer_, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  fillRect();
  painted(x0, y0, x1, y1, false, 0);
}

void SceneRenderer::fillPixels(int x0, int y0, int x1, int y1, Colour c, uint8_t a) {
  if (a == 0 || x0 >= x1 || y0 >= y1) return;
  const SDL_Rect dst{x0, y0, x1 - x0, y1 - y0};
  fillCovering(x0, y0, x1, y1, c, a, [&] { SDL_RenderFillRect(renderer_, &dst); });
}

void SceneRenderer::roundedFill(Rect canvasRect, float radius, Colour c, const Xform& x) {
  const uint8_t a = times(c.a, x.alpha);
  if (a == 0) return;
  const SDL_FRect f = x.apply(canvasRect);
  const int x0 = int(std::lround(f.x)), y0 = int(std::lround(f.y));
  const int x1 = int(std::lround(f.x + f.w)), y1 = int(std::lround(f.y + f.h));
  const int r = std::min({int(std::lround(radius * x.k)), (x1 - x0) / 2, (y1 - y0) / 2});
  if (r < 2) {
    fill(canvasRect, c, x);
    return;
  }
  // The body as three plain rects (text laid on it is still laid onto one colour), the corners
  // as quarters of a smooth-edged circle.
  fillPixels(x0 + r, y0, x1 - r, y1, c, a);
  fillPixels(x0, y0 + r, x0 + r, y1 - r, c, a);
  fillPixels(x1 - r, y0 + r, x1, y1 - r, c, a);
  SDL_Texture* t = circle(r);
  if (!t) return;
  SDL_SetTextureColorMod(t, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(t, a);
  const SDL_Rect src[4] = {{0, 0, r, r}, {r, 0, r, r}, {0, r, r, r}, {r, r, r, r}};
  const SDL_Rect dst[4] = {{x0, y0, r, r}, {x1 - r, y0, r, r}, {x0, y1 - r, r, r}, {x1 - r, y1 - r, r, r}};
  for (int i = 0; i < 4; ++i) {
    SDL_RenderCopy(renderer_, t, &src[i], &dst[i]);
    painted(dst[i].x, dst[i].y, dst[i].x + r, dst[i].y + r, false, 0);
  }
}

SDL_Texture* SceneRenderer::circle(int r) {
  if (auto it = circles_.find(r); it != circles_.end()) return it->second;
  SDL_Texture* t = nullptr;
  if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2 * r, 2 * r, 32, SDL_PIXELFORMAT_ARGB8888)) {
    auto* px = static_cast<uint32_t*>(s->pixels);
    for (int j = 0; j < 2 * r; ++j)
      for (int i = 0; i < 2 * r; ++i) {
        // How much of the pixel lies inside the circle, from its centre's distance.
        const float d = std::hypot(float(i) + 0.5f - float(r), float(j) + 0.5f - float(r));
        const float cover = std::clamp(float(r) - d + 0.5f, 0.f, 1.f);
        px[j * (s->pitch / 4) + i] = uint32_t(std::lround(cover * 255)) << 24 | 0xffffffu;
      }
    t = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  }
  return circles_.emplace(r, t).first->second;
}

SDL_Texture* SceneRenderer::blurredCorner(int r, int blur) {
  const auto key = std::make_pair(r, blur);
  if (auto it = shadows_.find(key); it != shadows_.end()) return it->second;
  // A rounded square of radius r, 2r+1 wide, softened over `blur` pixels all round: its corners
  // and one-pixel middle row and column are the pieces a shadow of any size is made of.
  const int size = 2 * (r + blur) + 1;
  SDL_Texture* t = nullptr;
  if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888)) {
    auto* px = static_cast<uint32_t*>(s->pixels);
    const float c = float(size) / 2, half = float(r) + 0.5f;
    for (int j = 0; j < size; ++j)
      for (int i = 0; i < size; ++i) {
        // Distance to the rounded square (negative inside).
        const float qx = std::abs(float(i) + 0.5f - c) - (half - float(r));
        const float qy = std::abs(float(j) + 0.5f - c) - (half - float(r));
        const float d = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) +
                        std::min(std::max(qx, qy), 0.f) - float(r);
        const float a = 1 - smoothStep((d + float(blur) * 0.5f) / float(std::max(blur, 1)));
        px[j * (s->pitch / 4) + i] = uint32_t(std::lround(a * 255)) << 24 | 0xffffffu;
      }
    t = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  }
  return shadows_.emplace(key, t).first->second;
}

void SceneRenderer::drawShadow(Rect canvasRect, float radius, const Shadow& shadow, const Xform& x) {
  const uint8_t a = times(shadow.colour.a, x.alpha);
  if (a == 0 || !shadow.shown()) return;
  const SDL_FRect f = x.apply(canvasRect);
  const int dy = int(std::lround(shadow.dy * x.k));
  const int x0 = int(std::lround(f.x)), y0 = int(std::lround(f.y)) + dy;
  const int x1 = int(std::lround(f.x + f.w)), y1 = int(std::lround(f.y + f.h)) + dy;
  const int r = std::max(0, std::min({int(std::lround(radius * x.k)), (x1 - x0) / 2, (y1 - y0) / 2}));
  const int blur = std::max(1, int(std::lround(shadow.blur * x.k)));
  SDL_Texture* t = blurredCorner(r, blur);
  if (!t) return;
  SDL_SetTextureColorMod(t, shadow.colour.r, shadow.colour.g, shadow.colour.b);
  SDL_SetTextureAlphaMod(t, a);
  const int m = r + blur;        // a corner piece's size
  const int sx0 = x0 - blur, sy0 = y0 - blur, sx1 = x1 + blur, sy1 = y1 + blur;
  const int w = sx1 - sx0 - 2 * m, h = sy1 - sy0 - 2 * m;
  auto piece = [&](SDL_Rect src, SDL_Rect dst) {
    if (dst.w <= 0 || dst.h <= 0) return;
    SDL_RenderCopy(renderer_, t, &src, &dst);
    painted(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h, false, 0);
  };
  piece({0, 0, m, m}, {sx0, sy0, m, m});
  piece({m + 1, 0, m, m}, {sx1 - m, sy0, m, m});
  piece({0, m + 1, m, m}, {sx0, sy1 - m, m, m});
  piece({m + 1, m + 1, m, m}, {sx1 - m, sy1 - m, m, m});
  piece({m, 0, 1, m}, {sx0 + m, sy0, w, m});
  piece({m, m + 1, 1, m}, {sx0 + m, sy1 - m, w, m});
  piece({0, m, m, 1}, {sx0, sy0 + m, m, h});
  piece({m + 1, m, m, 1}, {sx1 - m, sy0 + m, m, h});
  // The middle lies under the object, unless the shadow falls further than its corners reach.
  if (dy > r) fillPixels(sx0 + m, sy0 + m, sx1 - m, sy1 - m, shadow.colour, a);
}

void SceneRenderer::drawGradient(Rect canvasRect, Colour top, Colour bottom, const Xform& x) {
  const SDL_Rect dst = roundOut(x.apply(canvasRect));
  if (dst.w <= 0 || dst.h <= 0) return;
  Gradient& g = gradient_;
  if (!g.texture || g.w != dst.w || g.h != dst.h || !(g.top == top) || !(g.bottom == bottom)) {
    if (g.texture) SDL_DestroyTexture(g.texture);
    g = {nullptr, dst.w, dst.h, top, bottom};
    // Made once for the window's size: a vertical blend, dithered so it shows no bands, under a
    // soft light from the top centre.
    if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, dst.w, dst.h, 32, SDL_PIXELFORMAT_ARGB8888)) {
      auto* px = static_cast<uint32_t*>(s->pixels);
      const float cx = float(dst.w) / 2, reach = float(dst.w) * 0.9f;
      for (int j = 0; j < dst.h; ++j) {
        const float t = dst.h > 1 ? float(j) / float(dst.h - 1) : 0;
        for (int i = 0; i < dst.w; ++i) {
          const float light = 0.07f * std::max(0.f, 1 - std::hypot(float(i) - cx, float(j) * 0.8f) / reach);
          const float dither = (float((i * 7 + j * 13) % 16) / 16.f - 0.5f) / 255.f;
          auto channel = [&](uint8_t a, uint8_t b) {
            const float v = (float(a) + (float(b) - float(a)) * t) / 255.f;
            return uint32_t(std::clamp(v + (1 - v) * light + dither, 0.f, 1.f) * 255 + 0.5f);
          };
          const uint32_t alpha = uint32_t(float(top.a) + (float(bottom.a) - float(top.a)) * t + 0.5f);
          px[j * (s->pitch / 4) + i] = alpha << 24 | channel(top.r, bottom.r) << 16 |
                                       channel(top.g, bottom.g) << 8 | channel(top.b, bottom.b);
        }
      }
      g.texture = SDL_CreateTextureFromSurface(renderer_, s);
      SDL_FreeSurface(s);
    }
    if (!g.texture) return;
  }
  const bool opaque = top.a == 255 && bottom.a == 255 && x.alpha >= 1;
  SDL_SetTextureBlendMode(g.texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetTextureAlphaMod(g.texture, times(255, x.alpha));
  SDL_RenderCopy(renderer_, g.texture, nullptr, &dst);
  painted(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h, false, 0);
}

void SceneRenderer::fill(Rect canvasRect, Colour c, const Xform& x) {
  const uint8_t a = times(c.a, x.alpha);
  if (a == 0) return;
  const SDL_FRect dst = x.apply(canvasRect);
  // The pixels the renderer fills for that rect (it cuts the corner down to whole pixels).
  const int x0 = int(dst.x), y0 = int(dst.y);
  const int x1 = x0 + std::max(int(dst.w), 1), y1 = y0 + std::max(int(dst.h), 1);
  fillCovering(x0, y0, x1, y1, c, a, [&] { SDL_RenderFillRectF(renderer_, &dst); });
}

void SceneRenderer::drawImage(const SceneObject& o, const engine::Image& img, const Xform& x) {
  if (!img.enabled) return;
  Colour c = img.colour;
  if (o.dialog) c.a = 255;  // a dialog hides what lies under it
  const StyleLook& style = look(o);
  const Rect r = o.worldRect();
  const auto* b = o.get<engine::Button>();
  const bool disabled = b && buttonDisabled(*b);
  const float press = b ? pressOf(o) : 0.f;
  // The shadow of what is pressed fades as it goes down.
  Shadow shadow = style.shadow;
  shadow.colour.a = times(shadow.colour.a, 1 - press);
  if (b && style.edge > 0 && img.picture.empty()) {
    // A raised face stands on its darker edge over a soft shadow; held down it sinks to the
    // board, its edge and shadow gone; one that cannot be pressed lies flat and muted.
    const float edge = std::min(style.edge, r.h / 4);
    if (disabled) {
      roundedFill(r, style.radius, buttonLook(c, true, 0), x);
    } else if (press >= 1) {
      roundedFill({r.x, r.y + edge, r.w, r.h - edge}, style.radius, c, x);
    } else {
      const float sunk = edge * press;
      drawShadow(r, style.radius, shadow, x);
      roundedFill({r.x, r.y + sunk, r.w, r.h - sunk}, style.radius, edgeOf(c), x);
      roundedFill({r.x, r.y + sunk, r.w, r.h - edge}, style.radius, c, x);
    }
    return;
  }
  if (b) c = buttonLook(c, disabled, press);
  if (style.recess && b && !img.picture.empty()) {
    const auto* label = o.get<engine::Text>();
    if (!label || label->string.empty()) {
      // A tile with nothing on it yet is a hollow in the board: a dark floor, its upper wall
      // in shade.
      roundedFill(r, style.radius, *style.recess, x);
      roundedFill({r.x + 3, r.y + 8, r.w - 6, r.h - 11}, std::max(0.f, style.radius - 3),
                  Colour{255, 255, 255, 0x10}, x);
      return;
    }
  }
  if (style.top && !b) {
    drawGradient(r, *style.top, *style.bottom, x);
    return;
  }
  if (!disabled) drawShadow(r, style.radius, shadow, x);
  if (img.picture.empty()) {
    if (style.border && !b) {
      constexpr float kRim = 3;
      roundedFill(r, style.radius, *style.border, x);
      roundedFill({r.x + kRim, r.y + kRim, r.w - 2 * kRim, r.h - 2 * kRim}, std::max(0.f, style.radius - kRim), c, x);
      return;
    }
    roundedFill(r, style.radius, c, x);
    return;
  }
  const Picture& p = picture(img.picture);
  if (!p.texture) {
    if (p.kind != PictureSource::Kind::kNoFlag) fill(r, c, x);
    return;
  }
  SDL_SetTextureColorMod(p.texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(p.texture, times(c.a, x.alpha));
  SDL_FRect dst = x.apply(r);
  int tw = 0, th = 0;
  SDL_QueryTexture(p.texture, nullptr, nullptr, &tw, &th);
  if (img.picture.starts_with("flag:") && tw > 0 && th > 0) {
    // A flag keeps its own shape, as large as its box allows, in the box's middle.
    const float k = std::min(dst.w / float(tw), dst.h / float(th));
    dst = {dst.x + (dst.w - float(tw) * k) / 2, dst.y + (dst.h - float(th) * k) / 2, float(tw) * k, float(th) * k};
  }
  // A tiny picture blown up keeps crisp pixels rather than a blur.
  const bool blownUp = dst.w > 3.f * float(tw) && dst.h > 3.f * float(th);
  SDL_SetTextureScaleMode(p.texture, blownUp ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  copy(p.texture, dst);
}

FontAt SceneRenderer::fontAt(bool bold) {
  return [this, bold](float size) -> std::optional<FontMetrics> {
    const int px = std::max(1, int(std::lround(size * baseScale_)));
    TTF_Font* f = font(px, bold);
    if (!f) return std::nullopt;
    return FontMetrics{[this, f](std::string_view s) { return measure(f, s); },
                       float(TTF_FontLineSkip(f)) / baseScale_};
  };
}

void SceneRenderer::drawText(const std::string& markup, Colour colour, float size,
                             engine::Align align, bool wrap, Rect box, bool middle, bool bold,
                             const Xform& x) {
  if (markup.empty() || size <= 0) return;
  // A text too long for its box is drawn smaller, as the layout checks measure it.
  const FittedText fitted = fitText(markup, size, box, align, wrap, fontAt(bold));
  const int px = std::max(1, int(std::lround(fitted.size * baseScale_)));
  TTF_Font* f = font(px, bold);
  if (!f) return;
  const auto& layout = fitted.layout;
  const float top = box.y + (middle ? (box.h - layout.height) / 2 : 0);
  for (auto& run : layout.runs) {
    TextTexture* t = textTexture(fontKeyOf(px, bold), f, run.text);
    if (!t) continue;
    const Colour c = run.colour.value_or(colour);
    // A coloured run keeps the text's own transparency.
    const Colour tint{c.r, c.g, c.b, times(times(c.a, float(colour.a) / 255.f), x.alpha)};
    const SDL_FRect dst =
        x.apply({box.x + run.x, top + run.y, float(t->w) / baseScale_, float(t->h) / baseScale_});
    copyText(*t, tint, dst);
  }
}

void SceneRenderer::drawField(const SceneObject& o, const engine::InputField& field, const Xform& x,
                              const Clip& clip) {
  const Rect r = o.worldRect();
  // A field behind the top dialog keeps its focus but takes no typing: it shows no caret, nor
  // the focus ring.
  bool insideTop = !top_;
  for (const SceneObject* a = &o; a && !insideTop; a = a->parent()) insideTop = a == top_;
  const StyleLook& fieldLook = look(o);
  if (fieldLook.ring && field.focused && insideTop) {
    constexpr float kRing = 6;
    roundedFill({r.x - kRing, r.y - kRing, r.w + 2 * kRing, r.h + 2 * kRing}, fieldLook.radius + kRing,
                *fieldLook.ring, x);
  }
  if (auto* img = o.get<engine::Image>()) drawImage(o, *img, x);
  const engine::Text* style = o.get<engine::Text>();
  const float size = style && style->size > 0 ? style->size : 40.f;
  const Colour colour = style ? style->colour : Colour{32, 32, 32, 255};
  const int px = std::max(1, int(std::lround(size * baseScale_)));
  TTF_Font* f = font(px);
  if (!f) return;
  const float pad = std::min(r.h * 0.25f, 24.f);
  const Rect inside{r.x + pad, r.y, std::max(0.f, r.w - 2 * pad), r.h};
  Clip narrowed = clip;
  const SDL_Rect box = roundOut(x.apply(inside));
  if (!SDL_IntersectRect(&clip.rect, &box, &narrowed.rect)) return;
  if (!setClip(narrowed)) {
    setClip(clip);
    return;
  }
  // What the player typed is shown as typed: mark-up in it is not interpreted.
  const bool empty = field.text.empty();
  const std::string& shown = empty ? field.placeholder : field.text;
  const float textWidth = empty ? 0 : measure(f, field.text);
  // Long text scrolls left so its end, where the caret is, stays in view.
  const float left = inside.x + std::min(0.f, inside.w - textWidth - 4);
  const float height = float(TTF_FontHeight(f)) / baseScale_;
  const float top = r.y + (r.h - height) / 2;
  if (TextTexture* t = shown.empty() ? nullptr : textTexture(fontKeyOf(px, false), f, shown)) {
    const Colour tint{colour.r, colour.g, colour.b,
                      times(colour.a, x.alpha * (empty ? 0.45f : 1.f))};
    const SDL_FRect dst = x.apply({left, top, float(t->w) / baseScale_, float(t->h) / baseScale_});
    copyText(*t, tint, dst);
  }
  if (field.focused && insideTop && std::fmod(time_, 1.0) < 0.6)
    fill({left + textWidth, top, 3, height}, colour, x);
  setClip(clip);
}

const SceneRenderer::Picture& SceneRenderer::picture(const std::string& name) {
  if (auto it = pictures_.find(name); it != pictures_.end()) return it->second;
  Picture p;
  const auto source = resolvePicture(name, folders_);
  p.kind = source.kind;
  if (source.kind == PictureSource::Kind::kFile) {
    if (SDL_Surface* s = IMG_Load(source.path.string().c_str())) {
      p.texture = SDL_CreateTextureFromSurface(renderer_, s);
      SDL_FreeSurface(s);
      if (p.texture) SDL_SetTextureBlendMode(p.texture, SDL_BLENDMODE_BLEND);
    }
    if (!p.texture)
      log_.warning("picture '" + name + "' is missing (" + source.path.string() +
                   "): " + IMG_GetError());
  } else if (source.kind == PictureSource::Kind::kBadName) {
    log_.warning("picture '" + name + "' is not a picture name");
  }
  return pictures_.emplace(name, p).first->second;
}

TTF_Font* SceneRenderer::font(int pixels, bool bold) {
  const int key = fontKeyOf(pixels, bold);
  if (auto it = fonts_.find(key); it != fonts_.end()) {
    it->second.second = frame_;
    return it->second.first;
  }
  const bool boldFace = bold && !boldFontFile_.empty();
  TTF_Font* f = TTF_OpenFont((boldFace ? boldFontFile_ : fontFile_).string().c_str(), pixels);
  if (f && bold && !boldFace) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
  if (!f) {
    if (!fontMissingLogged_)
      log_.error("no text is drawn: cannot open the font " + fontFile_.string());
    fontMissingLogged_ = true;
    return nullptr;
  }
  fonts_[key] = {f, frame_};
  return f;
}

float SceneRenderer::measure(TTF_Font* f, std::string_view text) const {
  int w = 0, h = 0;
  if (text.empty() || TTF_SizeUTF8(f, std::string(text).c_str(), &w, &h) != 0) return 0;
  return float(w) / baseScale_;
}

void SceneRenderer::copyText(TextTexture& t, Colour tint, const SDL_FRect& dst) {
  // Drawn at its own size onto pixels of one plain colour, the text's pixels are those of the
  // same blend made once onto that colour: copied from there instead.
  const int x0 = int(dst.x), y0 = int(dst.y);
  if (pixels_ && t.surface && int(dst.w) == t.w && int(dst.h) == t.h) {
    const int cx0 = std::max(x0, clipX0_), cy0 = std::max(y0, clipY0_);
    const int cx1 = std::min(x0 + t.w, clipX1_), cy1 = std::min(y0 + t.h, clipY1_);
    if (cx0 >= cx1 || cy0 >= cy1) return;  // nothing of it inside the clip
    if (auto under = plainUnder(cx0, cy0, cx1, cy1)) {
      if (SDL_Texture* ready = onPlain(t, tint, *under)) {
        copy(ready, dst);
        return;
      }
    }
  }
  SDL_SetTextureColorMod(t.texture, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(t.texture, tint.a);
  copy(t.texture, dst);
}

SDL_Texture* SceneRenderer::onPlain(TextTexture& t, Colour tint, uint32_t under) {
  for (auto& o : t.onPlain)
    if (o.under == under && o.tint == tint) {
      o.lastUsed = frame_;
      return o.texture;
    }
  SDL_Surface* laid = SDL_CreateRGBSurfaceWithFormat(0, t.w, t.h, 32, pixels_->format);
  if (!laid) return nullptr;
  // The blend the renderer itself makes of the tinted text and the colour under it.
  SDL_FillRect(laid, nullptr, under);
  SDL_SetSurfaceBlendMode(t.surface, SDL_BLENDMODE_BLEND);
  SDL_SetSurfaceColorMod(t.surface, tint.r, tint.g, tint.b);
  SDL_SetSurfaceAlphaMod(t.surface, tint.a);
  SDL_Texture* texture = nullptr;
  if (SDL_BlitSurface(t.surface, nullptr, laid, nullptr) == 0)
    texture = SDL_CreateTextureFromSurface(renderer_, laid);
  SDL_FreeSurface(laid);
  if (!texture) return nullptr;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  if (t.onPlain.size() >= kOnPlainPerText) {
    auto oldest = std::min_element(t.onPlain.begin(), t.onPlain.end(),
                                   [](auto& a, auto& b) { return a.lastUsed < b.lastUsed; });
    SDL_DestroyTexture(oldest->texture);
    t.onPlain.erase(oldest);
  }
  t.onPlain.push_back({tint, under, texture, frame_});
  return texture;
}

SceneRenderer::TextTexture* SceneRenderer::textTexture(int fontKey, TTF_Font* f,
                                                             const std::string& text) {
  std::string key = std::to_string(fontKey) + '\x1f' + text;
  if (auto it = texts_.find(key); it != texts_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  // Drawn white once; each draw tints it with the text's colour.
  SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) return nullptr;
  TextTexture t;
  t.texture = SDL_CreateTextureFromSurface(renderer_, s);
  t.w = s->w;
  t.h = s->h;
  t.lastUsed = frame_;
  if (!t.texture) {
    SDL_FreeSurface(s);
    return nullptr;
  }
  // Kept only where text may be laid onto plain colours, in the surface's own format.
  if (pixels_ && s->format->format == SDL_PIXELFORMAT_ARGB8888)
    t.surface = s;
  else
    SDL_FreeSurface(s);
  SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
  return &texts_.emplace(std::move(key), t).first->second;
}

void SceneRenderer::evictUnused() {
  if (frame_ < kKeepUnusedFrames) return;
  const uint64_t before = frame_ - kKeepUnusedFrames;
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (it->second.lastUsed < before) {
      it->second.free();
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = fonts_.begin(); it != fonts_.end();) {
    if (it->second.second < before) {
      TTF_CloseFont(it->second.first);
      it = fonts_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace quorvalle::frontend
