#include "frontend/desktop_front_end.h"

#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <string_view>

#include "engine/hit_test.h"
#include "engine/look.h"
#include "engine/screen.h"

namespace quorvalle::frontend {

namespace {

constexpr float kTapSlop = 24;     // canvas units a press may wander and still be a tap
constexpr float kWheelStep = 120;  // canvas units one wheel notch scrolls

using Bytes = std::vector<uint8_t>;

// An SDL stream that appends to a byte vector, so SDL_image can write a PNG into memory.
SDL_RWops* byteWriter(Bytes& out) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  rw->type = SDL_RWOPS_UNKNOWN;
  // The stream only borrows the vector, which must outlive it.
  rw->hidden.unknown.data1 = &out;
  rw->size = [](SDL_RWops* c) -> Sint64 {
    return Sint64(static_cast<Bytes*>(c->hidden.unknown.data1)->size());
  };
  rw->seek = [](SDL_RWops* c, Sint64 offset, int whence) -> Sint64 {
    const Sint64 end = Sint64(static_cast<Bytes*>(c->hidden.unknown.data1)->size());
    // Writes always append, so the current position is the end too, and a relative seek by 0
    // reports the size. A seek to anywhere else fails.
    const Sint64 to = whence == RW_SEEK_SET ? offset : end + offset;  // only ever at the end
    return to == end ? end : -1;
  };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  rw->write = [](SDL_RWops* c, const void* data, size_t size, size_t n) -> size_t {
    auto& v = *static_cast<Bytes*>(c->hidden.unknown.data1);
    const auto* p = static_cast<const uint8_t*>(data);
    v.insert(v.end(), p, p + size * n);
    // SDL counts whole objects here, not bytes.
    return n;
  };
  rw->close = [](SDL_RWops* c) -> int {
    SDL_FreeRW(c);
    return 0;
  };
  return rw;
}

// Climbs from the topmost object to the nearest one with a Button, so a press on a label inside a
// button finds the button. That nearest button decides alone: if it is not tappable the result is
// null, even when a tappable one encloses it.
const engine::SceneObject* buttonAt(const engine::SceneManager& scenes, engine::Point p) {
  for (const engine::SceneObject* o = engine::topmostAt(scenes, p); o; o = o->parent())
    if (auto* b = o->get<engine::Button>()) return b->tappable() ? o : nullptr;
  return nullptr;
}

// Whether an OpenGL renderer's rasteriser is the processor's (Mesa's llvmpipe, softpipe or
// swrast, or another that names itself a software one).
bool drawsInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name ||
      std::string_view(info.name).find("opengl") == std::string_view::npos)
    return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned kGlRenderer = 0x1F01;
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  if (!name) return false;
  std::string lower(reinterpret_cast<const char*>(name));
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view soft : {"llvmpipe", "softpipe", "swrast", "software"})
    if (lower.find(soft) != std::string::npos) return true;
  return false;
}

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::open(const FrontEndOptions& o, std::string& error) {
  std::unique_ptr<DesktopWindow> w(new DesktopWindow);
  if (o.offscreen) {
    w->target_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(o.width, 1), std::max(o.height, 1), 32,
                                                SDL_PIXELFORMAT_ARGB8888);
    if (w->target_) w->renderer_ = SDL_CreateSoftwareRenderer(w->target_);
  } else {
    int width = o.width, height = o.height;
    // A phone-shaped window that fits the screen it opens on.
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && height > usable.h * 9 / 10 && usable.h > 0) {
      const double shrink = usable.h * 0.9 / height;
      width = int(width * shrink);
      height = int(height * shrink);
    }
    w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (w->window_) {
      SDL_SetWindowMinimumSize(w->window_, 180, 320);
      w->renderer_ =
          SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
      if (!w->renderer_)
        w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    }
  }
  if (!w->renderer_) {
    error = std::string(o.offscreen ? "cannot draw offscreen: " : "cannot open the window: ") +
            SDL_GetError();
    return nullptr;
  }
  return w;
}

DesktopWindow::~DesktopWindow() {
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (target_) SDL_FreeSurface(target_);
  if (window_) SDL_DestroyWindow(window_);
}

void DesktopWindow::drawInOwnPixelsOnSoftwareGl() {
  // OpenGL drawn by the processor (no graphics card, or none the system can use) costs a whole
  // window's pixels for every frame shown. On X11 SDL's own software renderer draws into the
  // window's memory instead, shared with the display, and shows just the part of it that changed
  // (SDL would otherwise make that memory a texture of an OpenGL renderer again).
  const char* video = SDL_GetCurrentVideoDriver();
  if (!window_ || !video || std::string_view(video) != "x11" || !drawsInSoftware(renderer_)) return;
  SDL_DestroyRenderer(renderer_);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_)
    renderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
}

void DesktopWindow::showLoading() {
  SDL_SetRenderDrawColor(renderer_, kLoadingColour.r, kLoadingColour.g, kLoadingColour.b, 255);
  SDL_RenderClear(renderer_);
  if (window_) SDL_RenderPresent(renderer_);
}

DesktopFrontEnd::DesktopFrontEnd(engine::Device& device, std::unique_ptr<DesktopWindow> window,
                                 FrontEndOptions options)
    : device_(device),
      options_(std::move(options)),
      surface_(std::move(window)),
      window_(surface_->window()),
      target_(surface_->target()),
      renderer_(surface_->renderer()),
      keyboard_(device) {
  SDL_RendererInfo info;
  ownPixels_ = !window_ || (SDL_GetRendererInfo(renderer_, &info) == 0 &&
                            (info.flags & SDL_RENDERER_SOFTWARE) != 0);
}

std::unique_ptr<DesktopFrontEnd> DesktopFrontEnd::open(engine::Device& device,
                                                       FrontEndOptions options,
                                                       std::string& error) {
  auto window = DesktopWindow::open(options, error);
  if (!window) return nullptr;
  return open(device, std::move(window), std::move(options));
}

std::unique_ptr<DesktopFrontEnd> DesktopFrontEnd::open(engine::Device& device,
                                                       std::unique_ptr<DesktopWindow> window,
                                                       FrontEndOptions options) {
  window->drawInOwnPixelsOnSoftwareGl();
  if (!window->renderer()) return nullptr;
  std::unique_ptr<DesktopFrontEnd> fe(
      new DesktopFrontEnd(device, std::move(window), std::move(options)));
  const auto& o = fe->options_;
  fe->scenes_ = std::make_unique<SceneRenderer>(
      fe->renderer_, device.log(), PictureFolders{device.assetsDir() / "pictures", o.flags},
      o.font, fe->pixelFormat());
  SDL_StopTextInput();  // SDL starts with text input on; it follows the focused field
  DesktopFrontEnd* raw = fe.get();
  device.screen().setCaptureBackend([raw] { return raw->capturePng(); });
  const auto v = fe->transform().viewport();
  device.screen().width = int(v.w);
  device.screen().height = int(v.h);
  return fe;
}

DesktopFrontEnd::~DesktopFrontEnd() {
  device_.screen().setCaptureBackend(nullptr);
  if (textInput_) SDL_StopTextInput();
  scenes_.reset();
  if (keep_) SDL_DestroyTexture(keep_);
  surface_.reset();
}

// ---- frames ----

void DesktopFrontEnd::run() {
  double hz = 60;
  SDL_DisplayMode mode;
  const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : -1;
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    hz = mode.refresh_rate;
  // The clamp keeps an odd reported rate from making the loop crawl or spin: 1000 Hz is treated as
  // 240, a period of about 4.2 ms.
  const double period = 1.0 / std::clamp(hz, 30.0, 240.0);
  const double ticks = double(SDL_GetPerformanceFrequency());
  Uint64 last = SDL_GetPerformanceCounter();
  while (!device_.quitRequested()) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e);
    // The events just handled may have asked to quit, and no further frame should run then.
    if (device_.quitRequested()) break;
    const Uint64 start = SDL_GetPerformanceCounter();
    // Measured from start to start, so the wait at the end of the last frame is included.
    const double dt = std::clamp(double(start - last) / ticks, 0.0, kMaxFrameTime);
    last = start;
    frame(dt);
    // A vsync'd present has already waited for the display; otherwise wait out the frame, and
    // stop waiting as soon as the player does something.
    const double spent = double(SDL_GetPerformanceCounter() - start) / ticks;
    // Passing null leaves the event in the queue for the next poll. At 60 Hz with 4 ms spent this
    // waits 12 ms; the minimum of 1 keeps a remainder below a millisecond from becoming no wait at
    // all.
    if (spent < period) SDL_WaitEventTimeout(nullptr, std::max(1, int((period - spent) * 1000)));
  }
}

bool DesktopFrontEnd::frame(double dt) {
  device_.beginFrame(dt);
  keyboard_.tick();
  const bool shown = !window_ || !minimised_;
  // What is drawn: the scenes, the button held down, the caret's blink, the window's size.
  uint64_t look = engine::lookOf(device_.scenes());
  const auto v = transform().viewport();
  const bool caret = engine::typingField(device_) && std::fmod(device_.frameTime(), 1.0) < 0.6;
  for (uint64_t part : {uint64_t(reinterpret_cast<uintptr_t>(pointer_.pressed)), uint64_t(caret),
                        uint64_t(v.w) << 32 | uint64_t(v.h), uint64_t(v.x) << 32 | uint64_t(v.y)})
    look = (look ^ part) * 1099511628211ull;
  const bool changed = mustDraw_ || look != drawnLook_;
  bool moving = false;
  keeping_ = false;
  if (options_.motion) {
    motion_.advance(dt, device_.scenes(), pointer_.pressed, look != motionLook_);
    motionLook_ = look;
    if (motion_.sceneChanged()) kept_ = keptNext_;
    keptNext_ = false;
    // The frame it settles on is drawn too.
    moving = motion_.moving() || movedLast_;
    movedLast_ = motion_.moving();
    // A scene loads at this frame's end: this frame, the old scene's last, is kept to fade out.
    keeping_ = device_.scenes().hasPending();
  }
  // While something eases, every frame is drawn; once it settles the window sleeps again. When
  // nothing but the motion's poses changed since the frame drawn last (a tile dropping in, a
  // button sinking), only the pixels the moving objects cover, before and now, are drawn again
  // over that frame, and shown.
  const bool drawn = shown && (changed || moving || keeping_);
  std::optional<PixelBox> only;
  if (drawn) {
    if (!changed && !keeping_ && holdsLastFrame())
      only = scenes_->damage(device_.scenes(), transform(), drawnPoses_, motion_.poses());
    draw(only ? &*only : nullptr);
    drawnPoses_ = motion_.poses();
    drawnLook_ = look;
    mustDraw_ = false;
    ++framesDrawn_;
  }
  device_.endFrame();
  syncTextInput();
  if (window_ && drawn) present(only ? &*only : nullptr);
  return drawn;
}

uint32_t DesktopFrontEnd::pixelFormat() const {
  if (target_) return target_->format->format;
  if (!ownPixels_) return 0;
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  return s ? s->format->format : 0;
}

bool DesktopFrontEnd::holdsLastFrame() const {
  // Not while the last scene's frame fades out over it (all of the frame changes).
  if (!options_.motion || !ownPixels_ || (kept_ && motion_.previousFrameAlpha() > 0)) return false;
  return frameOnTarget_ && !overlaid_;
}

void DesktopFrontEnd::present(const PixelBox* only) {
  if (only) {
    // The window's own pixels: just those drawn again are shown.
    SDL_RenderFlush(renderer_);
    const SDL_Rect r{only->x0, only->y0, only->x1 - only->x0, only->y1 - only->y0};
    if (!only->empty()) SDL_UpdateWindowSurfaceRects(window_, &r, 1);
    return;
  }
  SDL_RenderPresent(renderer_);
  frameOnTarget_ = ownPixels_;  // a presented back buffer is undefined; the window's own pixels stay
}

void DesktopFrontEnd::windowSize(int& w, int& h) const {
  if (window_) {
    SDL_GetWindowSize(window_, &w, &h);
  } else {
    // Offscreen, window units and pixels are the same.
    w = target_->w;
    h = target_->h;
  }
}

CanvasTransform DesktopFrontEnd::transform() const {
  int ww = 0, wh = 0, pw = 0, ph = 0;
  windowSize(ww, wh);
  // Without an output size, assume one pixel per window unit.
  if (SDL_GetRendererOutputSize(renderer_, &pw, &ph) != 0) pw = ww, ph = wh;
  return CanvasTransform(ww, wh, pw, ph);
}

void DesktopFrontEnd::draw(const PixelBox* only) {
  overlaid_ = false;
  if (keeping_ && keptTexture()) {
    // Drawn onto the texture, then shown from it.
    SDL_SetRenderTarget(renderer_, keep_);
    drawScenes();
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetTextureBlendMode(keep_, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer_, keep_, nullptr, nullptr);
    keptNext_ = true;
    frameOnTarget_ = true;
    return;
  }
  drawScenes(only);
  frameOnTarget_ = true;
  // The old scene's last frame laid over the new one, fading.
  const float over = kept_ && options_.motion ? motion_.previousFrameAlpha() : 0.f;
  if (over <= 0) return;
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetTextureBlendMode(keep_, SDL_BLENDMODE_BLEND);
  SDL_SetTextureAlphaMod(keep_, Uint8(std::lround(over * 255)));
  SDL_RenderCopy(renderer_, keep_, nullptr, nullptr);
  overlaid_ = true;
}

void DesktopFrontEnd::drawScenes(const PixelBox* only) {
  const CanvasTransform t = transform();
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);  // the bars beside or above the canvas
  if (only) {
    // What a clear leaves there (a clear would ignore the clip and clear everything).
    const SDL_Rect r{only->x0, only->y0, only->x1 - only->x0, only->y1 - only->y0};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    if (!only->empty()) SDL_RenderFillRect(renderer_, &r);
  } else {
    SDL_RenderClear(renderer_);
  }
  scenes_->setPoses(options_.motion ? &motion_.poses() : nullptr);
  if (!only || !only->empty())
    scenes_->draw(device_.scenes(), t, pointer_.pressed, device_.frameTime(), only);
  device_.screen().width = int(t.viewport().w);
  device_.screen().height = int(t.viewport().h);
}

bool DesktopFrontEnd::keptTexture() {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  if (keep_ && w == keepW_ && h == keepH_) return true;
  // A new size: what the old texture held is of no use.
  if (keep_) SDL_DestroyTexture(keep_);
  kept_ = false;
  keep_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!keep_) return false;  // a renderer without render targets: scene changes show at once
  keepW_ = w;
  keepH_ = h;
  return true;
}

// ---- capture ----

std::vector<uint8_t> DesktopFrontEnd::readCanvas(int& w, int& h) {
  // The scenes alone: a capture (a shared result picture) shows no fading scene change.
  if (!frameOnTarget_ || overlaid_) {
    drawScenes();
    frameOnTarget_ = true;
    overlaid_ = false;
  }
  const auto v = transform().viewport();
  const SDL_Rect r{int(v.x), int(v.y), int(v.w), int(v.h)};
  w = r.w;
  h = r.h;
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 3);
  if (SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGB24, pixels.data(), w * 3) != 0) {
    device_.log().error(std::string("cannot read the drawn frame: ") + SDL_GetError());
    std::fill(pixels.begin(), pixels.end(), uint8_t(0));
  }
  return pixels;
}

std::vector<uint8_t> DesktopFrontEnd::capturePng() {
  int w = 0, h = 0;
  auto pixels = readCanvas(w, h);
  Bytes png;
  // The surface uses the pixel vector's memory without copying it, so it must be freed while the
  // vector is alive.
  if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 24, w * 3,
                                                          SDL_PIXELFORMAT_RGB24)) {
    if (SDL_RWops* rw = byteWriter(png)) {
      // The final 1 makes SDL_image close the stream. A failed save may leave half a PNG behind,
      // and clearing it selects the fallback encoder below.
      if (IMG_SavePNG_RW(s, rw, 1) != 0) png.clear();
    }
    SDL_FreeSurface(s);
  }
  if (png.empty()) return engine::encodePng(w, h, 3, pixels.data());  // larger, never fails
  return png;
}

bool DesktopFrontEnd::saveScreenshot(const std::filesystem::path& file, std::string& error) {
  const auto png = capturePng();
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  // Closing flushes, so a full disk may show up only now; the check has to follow it. A file that
  // failed to open ends up there too.
  out.close();
  if (!out) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

// ---- input ----

void DesktopFrontEnd::handleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      device_.quit();
      break;
    case SDL_WINDOWEVENT:
      windowEvent(e.window);
      break;
    case SDL_APP_DIDENTERBACKGROUND:
      minimised_ = true;
      updatePaused();
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      minimised_ = false;
      updatePaused();
      break;
    case SDL_MOUSEBUTTONDOWN:
      // Touches arrive as finger events; SDL's mouse copies of them are ignored.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
          pointer_.down)
        break;
      pointer_.touch = false;
      pointerDown({float(e.button.x), float(e.button.y)});
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID && pointer_.down && !pointer_.touch)
        pointerMove({float(e.motion.x), float(e.motion.y)});
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT &&
          pointer_.down && !pointer_.touch)
        pointerUp({float(e.button.x), float(e.button.y)});
      break;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      float notches = e.wheel.preciseY;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      wheel({float(e.wheel.mouseX), float(e.wheel.mouseY)}, notches);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      int ww = 0, wh = 0;
      windowSize(ww, wh);
      const engine::Point at{e.tfinger.x * float(ww), e.tfinger.y * float(wh)};
      if (e.type == SDL_FINGERDOWN) {
        if (pointer_.down) break;
        pointer_.touch = true;
        pointer_.finger = e.tfinger.fingerId;
        pointerDown(at);
      } else if (pointer_.down && pointer_.touch && pointer_.finger == e.tfinger.fingerId) {
        if (e.type == SDL_FINGERMOTION)
          pointerMove(at);
        else
          pointerUp(at);
      }
      break;
    }
    case SDL_TEXTINPUT:
      if (auto* f = engine::typingField(device_))
        f->typeText(e.text.text);
      else
        keyboard_.text(e.text.text);
      break;
    case SDL_KEYDOWN: {
      const auto key = e.key.keysym.sym;
      const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
      if (auto* f = engine::typingField(device_)) {
        if (key == SDLK_BACKSPACE)
          f->backspace();
        else if (enter && !e.key.repeat)
          f->submit();
        else if (key == SDLK_ESCAPE && !e.key.repeat) {
          f->blur();  // the field lets go, and Escape presses the dialog's cancel as without it
          keyboard_.key("Escape");
        }
      } else if (!e.key.repeat) {
        if (key == SDLK_BACKSPACE) keyboard_.key("Backspace");
        else if (enter) keyboard_.key("Return");
        else if (key == SDLK_ESCAPE) keyboard_.key("Escape");
        else if (key == SDLK_DELETE) keyboard_.key("Delete");
        else if (key == SDLK_TAB) keyboard_.key("Tab");
      }
      break;
    }
    default:
      break;
  }
  syncTextInput();
}

void DesktopFrontEnd::pointerDown(engine::Point window) {
  const bool touch = pointer_.touch;
  const SDL_FingerID finger = pointer_.finger;
  // The reset comes before the bar check, so a press on a bar leaves down false and its later
  // moves and release are ignored.
  pointer_ = {};
  const auto c = transform().windowToCanvas(window);
  if (!c) return;  // on a bar beside the canvas
  pointer_.down = true;
  pointer_.touch = touch;
  pointer_.finger = finger;
  pointer_.start = pointer_.last = *c;
  // The two can differ: on a button's label, pressed is the button and target is the label.
  pointer_.pressed = buttonAt(device_.scenes(), *c);
  pointer_.target = engine::topmostAt(device_.scenes(), *c);
}

void DesktopFrontEnd::pointerMove(engine::Point window) {
  const engine::Point c = transform().windowToCanvasUnbounded(window);
  // Once set, moved stays set until the press ends, so returning to the start does not turn a drag
  // back into a tap. A distance of exactly 24 still counts as a tap.
  if (!pointer_.moved && std::hypot(c.x - pointer_.start.x, c.y - pointer_.start.y) > kTapSlop) {
    pointer_.moved = true;
    pointer_.pressed = nullptr;
  }
  if (pointer_.moved) {
    // The list is looked up again at the starting point on each move, so no pointer to it is kept
    // while scenes may change. Moving up from y 500 to 470 scrolls by +30.
    if (auto* list = engine::listAt(device_.scenes(), pointer_.start))
      list->scrollBy(pointer_.last.y - c.y);
  }
  // Updated even within the slop, so the first scroll covers just the step that crossed it and the
  // list does not jump by the whole distance.
  pointer_.last = c;
}

void DesktopFrontEnd::pointerUp(engine::Point window) {
  // The release position counts as a last move: letting go far from the start is a drag even if no
  // motion event came before.
  pointerMove(window);
  // A tap lands where the press began, and only on what was there when it began (a scene that
  // changed under a held finger is not tapped by its release).
  const bool tap =
      !pointer_.moved && engine::topmostAt(device_.scenes(), pointer_.start) == pointer_.target;
  // Copied out first, since the reset clears it; the press is then already over when the tap takes
  // effect.
  const engine::Point at = pointer_.start;
  pointer_ = {};
  if (tap) engine::tapAt(device_, at);
}

void DesktopFrontEnd::wheel(engine::Point window, float notches) {
  const auto c = transform().windowToCanvas(window);
  if (!c) return;
  // Wheel up is positive, and one notch scrolls by -120, the same direction as dragging the
  // content down.
  if (auto* list = engine::listAt(device_.scenes(), *c)) list->scrollBy(-notches * kWheelStep);
}

void DesktopFrontEnd::windowEvent(const SDL_WindowEvent& e) {
  if (e.event == SDL_WINDOWEVENT_EXPOSED || e.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
      e.event == SDL_WINDOWEVENT_RESIZED || e.event == SDL_WINDOWEVENT_RESTORED ||
      e.event == SDL_WINDOWEVENT_SHOWN)
    mustDraw_ = true;
  switch (e.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      minimised_ = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
      minimised_ = false;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      unfocused_ = true;
      pointer_ = {};  // a press the window will not see the end of
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      unfocused_ = false;
      break;
    default:
      return;
  }
  updatePaused();
}

void DesktopFrontEnd::updatePaused() {
  // Either reason is enough to pause, so a window that is restored but still unfocused stays
  // paused until the focus returns.
  const bool paused = minimised_ || unfocused_;
  // The device hears only of real changes; losing focus and then being minimised pauses it once.
  if (paused == paused_) return;
  paused_ = paused;
  device_.setPaused(paused);
}

void DesktopFrontEnd::syncTextInput() {
  // Typed text is asked for only while something takes it: a field, or buttons pressed by it.
  const bool want = engine::typingField(device_) != nullptr || keyboard_.wantsCharacters();
  if (want == textInput_) return;
  textInput_ = want;
  if (want)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

}  // namespace quorvalle::frontend
