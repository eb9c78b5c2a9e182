// SceneRenderer: draws a device's loaded scenes onto an SDL renderer through a CanvasTransform —
// panels, texts (wrapped, aligned, coloured mark-up), buttons (picture, label, pressed and
// disabled looks), images (tint and alpha), input fields (placeholder, caret), lists (rows
// clipped to the list) — each object moved, scaled and faded by its animator's pose together
// with its children. Scenes are drawn in load order, parents before children; shown dialogs
// after everything else, the one shown last on top, their background opaque. A text too long
// for its box is drawn smaller (fitText). An object's style (frontend/style_look.h) gives its
// shapes: rounded corners, a raised face that sinks when pressed and goes flat when disabled, soft
// shadows, a gradient, an empty tile's recess, a focused field's ring, bold type.
//
// Owns the pictures, fonts and text textures it made (freed with it; text it has not drawn for a
// while is dropped). A picture that cannot be loaded is drawn as its object's colour and logged
// once. Main thread only; the SDL renderer must outlive it.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <set>
#include <string>
#include <vector>

#include "engine/scene_manager.h"
#include "frontend/canvas_transform.h"
#include "frontend/motion.h"
#include "frontend/picture_names.h"
#include "frontend/style_look.h"
#include "frontend/text_layout.h"
#include "platform/log.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_FRect;
struct SDL_Surface;
struct SDL_PixelFormat;
typedef struct _TTF_Font TTF_Font;

namespace quorvalle::frontend {

// The game's face, Inter (Debian's fonts-inter): a sans-serif made for screens, with figures that
// read at a glance; its bold (Inter-Bold.otf, beside it) for tiles, scores and titles.
inline constexpr std::string_view kDefaultFont = "/usr/share/fonts/opentype/inter/Inter-Regular.otf";

// A box of pixels, [x0, x1) x [y0, y1).
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  long long area() const { return empty() ? 0 : (long long)(x1 - x0) * (y1 - y0); }
  bool contains(const PixelBox& b) const {
    return x0 <= b.x0 && y0 <= b.y0 && b.x1 <= x1 && b.y1 <= y1;
  }
  bool meets(const PixelBox& b) const {
    return !empty() && !b.empty() && b.x0 < x1 && x0 < b.x1 && b.y0 < y1 && y0 < b.y1;
  }
  PixelBox with(const PixelBox& b) const;  // the box holding both
  PixelBox within(const PixelBox& b) const;  // the part of this inside b
};

using Poses = std::unordered_map<const void*, MotionPose>;

class SceneRenderer {
 public:
  // `softwarePixels`: the pixel format of the surface a software renderer draws on (0 for any
  // other renderer): with it, a see-through colour laid over one plain colour is written as the
  // single colour the software blend would make of the two, without blending every pixel.
  SceneRenderer(SDL_Renderer* renderer, Log& log, PictureFolders pictures,
                std::filesystem::path font, uint32_t softwarePixels = 0);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Draws every scene inside the transform's viewport (the caller clears the frame). `pressed` is
  // the button held down under the pointer, drawn pressed (may be null; never dereferenced);
  // `time` (seconds) blinks the caret.
  // With `only`, just the pixels inside it are drawn (the caller clears them): over a frame drawn
  // before, the same pixels as a whole frame.
  void draw(const engine::SceneManager& scenes, const CanvasTransform& transform,
            const void* pressed, double time, const PixelBox* only = nullptr);
  // Objects drawn moved on top of their own pose (the window's motion), with their children; a
  // dialog's veil fades with the dialog. Null: none. Must outlive the draws it is used for.
  void setPoses(const Poses* poses) { poses_ = poses; }

  // Where a frame drawn with the poses `now` can differ from the one drawn last, with `before`,
  // when nothing else changed since: the boxes of the objects that moved, at both poses, with
  // what lies in them, their shadows and rings, grown until no picture drawn stretched in the
  // last whole frame crosses the edge (a stretched picture cut by the clip is sampled otherwise).
  // Empty when that cannot be told or is not small: a moving dialog dims the whole frame, a
  // moved object is no longer shown. Walks the shown objects; only those dereferenced.
  std::optional<PixelBox> damage(const engine::SceneManager& scenes, const CanvasTransform& transform,
                                 const Poses& before, const Poses& now);

 private:
  struct Xform;
  struct Clip;
  struct TextTexture;
  struct Picture;

  void drawObject(const engine::SceneObject& o, const Xform& x, const Clip& clip);
  static Xform posed(const engine::SceneObject& o, const Xform& parent);
  Xform moved(const engine::SceneObject& o, Xform x) const;
  // How far `o`'s pressed look has gone down (0 up, 1 down): eased with the motion's sink, else
  // all the way while it is held.
  float pressOf(const engine::SceneObject& o) const;
  static Xform movedBy(const engine::SceneObject& o, Xform x, const Poses* poses);
  // What drawing objects may touch: the box, the posed objects met, whether it is the whole frame.
  struct Reach {
    PixelBox box;
    std::unordered_set<const void*> met;
    bool whole = false;
  };
  // Adds to `r` what drawing `o` under its parent's `x` with `poses` may touch.
  void reach(const engine::SceneObject& o, const Xform& x, const Poses& poses, Reach& r);
  FontAt fontAt(bool bold);
  const StyleLook& look(const engine::SceneObject& o);
  void drawImage(const engine::SceneObject& o, const engine::Image& img, const Xform& x);
  void drawText(const std::string& markup, engine::Colour colour, float size, engine::Align align,
                bool wrap, engine::Rect box, bool middle, bool bold, const Xform& x);
  void drawField(const engine::SceneObject& o, const engine::InputField& field, const Xform& x,
                 const Clip& clip);
  void fill(engine::Rect canvasRect, engine::Colour c, const Xform& x);
  // Pixels [x0,x1) x [y0,y1) in `c` at alpha `a` (the subtree's fade already applied).
  void fillPixels(int x0, int y0, int x1, int y1, engine::Colour c, uint8_t a);
  // Fills what `fillRect` covers — the pixels [x0,x1) x [y0,y1) — in `c` at alpha `a`: as one
  // plain colour when the result is known to be one, else blended by the renderer.
  template <class FillRect>
  void fillCovering(int x0, int y0, int x1, int y1, engine::Colour c, uint8_t a, FillRect fillRect);
  // A rect with round corners of `radius` canvas units (square below two pixels).
  void roundedFill(engine::Rect canvasRect, float radius, engine::Colour c, const Xform& x);
  void drawShadow(engine::Rect canvasRect, float radius, const Shadow& s, const Xform& x);
  void drawGradient(engine::Rect canvasRect, engine::Colour top, engine::Colour bottom, const Xform& x);
  SDL_Texture* circle(int radius);
  SDL_Texture* blurredCorner(int radius, int blur);
  // False when nothing of the clip is left to draw (outside the pixels drawn this frame).
  bool setClip(const Clip& clip);
  void copy(SDL_Texture* texture, const SDL_FRect& dst);
  // What this frame has painted so far, newest last: rects of one known pixel value, or of
  // pixels not known (pictures, text).
  struct Painted {
    int x0, y0, x1, y1;
    bool plain;
    uint32_t pixel;
  };
  void painted(int x0, int y0, int x1, int y1, bool plain, uint32_t pixel);
  std::optional<uint32_t> plainUnder(int x0, int y0, int x1, int y1) const;
  std::optional<uint32_t> blended(uint32_t under, engine::Colour c, uint8_t a);

  const Picture& picture(const std::string& name);
  TTF_Font* font(int pixels, bool bold = false);
  // `fontKey`: the font's pixels and face (fontKeyOf).
  TextTexture* textTexture(int fontKey, TTF_Font* font, const std::string& text);
  void copyText(TextTexture& t, engine::Colour tint, const SDL_FRect& dst);
  SDL_Texture* onPlain(TextTexture& t, engine::Colour tint, uint32_t under);
  float measure(TTF_Font* font, std::string_view text) const;  // canvas units
  void evictUnused();

  SDL_Renderer* renderer_;
  Log& log_;
  PictureFolders folders_;
  std::filesystem::path fontFile_;
  std::filesystem::path boldFontFile_;  // beside the regular face; the regular face emboldened without it
  bool fontMissingLogged_ = false;
  float baseScale_ = 1;  // the viewport's pixels per canvas unit this frame
  const void* pressed_ = nullptr;
  const Poses* poses_ = nullptr;
  std::optional<PixelBox> only_;       // drawing just these pixels this frame
  std::vector<PixelBox> stretched_;    // pictures drawn stretched in the last whole frame
  double time_ = 0;
  uint64_t frame_ = 0;
  std::map<std::string, Picture, std::less<>> pictures_;
  std::map<int, std::pair<TTF_Font*, uint64_t>> fonts_;  // by font key, with the frame last used
  std::unordered_map<const engine::Style*, StyleLook> looks_;
  std::map<int, SDL_Texture*> circles_;                   // by pixel radius
  std::map<std::pair<int, int>, SDL_Texture*> shadows_;   // by pixel radius and blur
  struct Gradient {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    engine::Colour top, bottom;
  } gradient_;
  std::map<std::string, TextTexture, std::less<>> texts_;
  std::vector<const engine::SceneObject*> dialogs_;  // shown this frame, drawn last
  const engine::SceneObject* drawing_ = nullptr;     // the dialog being drawn on top
  const engine::SceneObject* top_ = nullptr;         // the top dialog, the one that takes input
  int clipX0_ = 0, clipY0_ = 0, clipX1_ = 0, clipY1_ = 0;  // the clip set now

  // Blending worked out once per pair of colours on a one-pixel surface of the target's format.
  SDL_PixelFormat* pixels_ = nullptr;  // null: nothing is flattened
  SDL_Surface* probe_ = nullptr;
  SDL_Renderer* probeRenderer_ = nullptr;
  std::unordered_map<uint64_t, uint32_t> blends_;  // (under, colour) -> pixel
  std::vector<Painted> painted_;
};

}  // namespace quorvalle::frontend
