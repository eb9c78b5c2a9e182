// DesktopFrontEnd: shows one device in a resizable portrait window — or, offscreen, on an SDL
// surface with no window at all — runs its frames, draws its scenes whenever their look changed
// (engine/look.h; an idle window sleeps between frames and wakes at once for input) and feeds it
// the player's input:
// a click or a touch tap on release goes to engine::tapAt at that canvas point (a press that moved
// further than a small slop is a drag: it scrolls the list it began on and taps nothing), the
// mouse wheel scrolls the list under the pointer, typed text goes to the focused field (Backspace,
// Enter submits) or, with no field focused, presses buttons by their keys (engine/keyboard.h),
// minimising or leaving the window pauses the application, closing it quits. With motion on
// (the game's window) it eases scene changes, dialogs, presses and tiles (frontend/motion.h);
// while only those poses change, it draws and shows just the pixels the moving objects cover.
//
// Does not own the device; the device must outlive it, and an SdlSystem must outlive both. It
// installs the device's screen capture and keeps Screen::width/height at the drawn canvas's
// pixel size. Main thread only.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/device.h"
#include "engine/keyboard.h"
#include "frontend/canvas_transform.h"
#include "frontend/motion.h"
#include "frontend/picture_names.h"
#include "frontend/scene_renderer.h"

namespace quorvalle::frontend {

inline constexpr double kMaxFrameTime = 0.1;  // seconds; a longer stall counts as this much

struct FrontEndOptions {
  bool offscreen = false;
  int width =
      540;  // the window's first size (shrunk to fit the display), or the offscreen picture's
  int height = 960;
  std::string title = "Quorvalle";
  std::filesystem::path font{kDefaultFont};
  std::filesystem::path flags;  // empty: the game's own, <assets>/pictures/flags
  // Eased scene changes, dialogs, presses and tiles (frontend/motion.h), timed by the frames'
  // time steps: the game's window turns it on; tests and screenshots see each change at once.
  bool motion = false;
};

// The game's colour behind everything, shown alone while the game starts.
inline constexpr engine::Colour kLoadingColour{0x1b, 0x2a, 0x49, 255};

// The window (or offscreen surface) and its renderer, made before the game itself: it can show a
// plain loading frame at once, while the device loads the player's profile and the word lists, and
// a DesktopFrontEnd then takes it over. Needs only SDL's video (an SdlSystem).
class DesktopWindow {
 public:
  // Empty with `error` set when no window (or offscreen surface) and renderer can be made.
  static std::unique_ptr<DesktopWindow> open(const FrontEndOptions& options, std::string& error);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // A frame of the loading colour, presented now (drawn only, offscreen).
  void showLoading();
  // On X11 with OpenGL drawn by the processor, the window is drawn by SDL's software renderer from
  // now on (the loading frame is shown first with what opens soonest).
  void drawInOwnPixelsOnSoftwareGl();

  SDL_Window* window() const { return window_; }
  SDL_Surface* target() const { return target_; }  // offscreen only
  SDL_Renderer* renderer() const { return renderer_; }

 private:
  DesktopWindow() = default;
  SDL_Window* window_ = nullptr;
  SDL_Surface* target_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

class DesktopFrontEnd {
 public:
  // Empty with `error` set when no window (or offscreen surface) and renderer can be made.
  static std::unique_ptr<DesktopFrontEnd> open(engine::Device& device, FrontEndOptions options,
                                               std::string& error);
  // The same on a window opened already (showing its loading frame, say); empty in the rare case
  // that its renderer, changed for the software one, cannot be made again.
  static std::unique_ptr<DesktopFrontEnd> open(engine::Device& device,
                                               std::unique_ptr<DesktopWindow> window,
                                               FrontEndOptions options);
  ~DesktopFrontEnd();
  DesktopFrontEnd(const DesktopFrontEnd&) = delete;
  DesktopFrontEnd& operator=(const DesktopFrontEnd&) = delete;

  // Frames until the device quits: events, the device's frame (dt measured, at most
  // kMaxFrameTime), drawing when the look changed, then a wait until the display's next frame
  // (vsync, or a wait that any input ends at once).
  void run();
  // One frame with the given frame time and no events read (tests, screenshots). Drawn when the
  // look changed since the last drawn frame; true when it was drawn.
  bool frame(double dt);
  uint64_t framesDrawn() const { return framesDrawn_; }
  void handleEvent(const SDL_Event& event);

  // Where the canvas lies in the window now (its size may have changed since the last frame).
  CanvasTransform transform() const;
  // The last drawn frame's canvas as PNG bytes (drawn now if no frame is on screen).
  std::vector<uint8_t> capturePng();
  // Writes capturePng() to a file; false with `error` set when it cannot.
  bool saveScreenshot(const std::filesystem::path& file, std::string& error);

 private:
  DesktopFrontEnd(engine::Device& device, std::unique_ptr<DesktopWindow> window,
                  FrontEndOptions options);
  // `only`: just those pixels, over the frame drawn last.
  void draw(const PixelBox* only);
  void drawScenes(const PixelBox* only = nullptr);
  bool holdsLastFrame() const;
  // The pixels the software renderer draws on (0 for any other renderer).
  uint32_t pixelFormat() const;
  void present(const PixelBox* only);
  bool keptTexture();
  void windowSize(int& w, int& h) const;
  void pointerDown(engine::Point window);
  void pointerMove(engine::Point window);
  void pointerUp(engine::Point window);
  void wheel(engine::Point window, float notches);
  void windowEvent(const SDL_WindowEvent& e);
  void updatePaused();
  void syncTextInput();
  std::vector<uint8_t> readCanvas(int& w, int& h);

  engine::Device& device_;
  FrontEndOptions options_;
  std::unique_ptr<DesktopWindow> surface_;
  SDL_Window* window_ = nullptr;   // surface_'s
  SDL_Surface* target_ = nullptr;  // offscreen only
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SceneRenderer> scenes_;
  bool frameOnTarget_ = false;  // the target holds a complete frame that capture may read
  // The renderer draws onto pixels that keep what they show from one frame to the next (the
  // offscreen surface, or the window's own with the software renderer): a frame in which only a
  // few small objects moved redraws (and shows) just the pixels they moved over, with their poses
  // in the frame drawn last, `drawnPoses_`.
  bool ownPixels_ = false;
  Poses drawnPoses_;

  // One pointer at a time: the mouse, or the first finger down.
  struct Pointer {
    bool down = false;
    bool moved = false;  // beyond the slop: a drag, not a tap
    bool touch = false;
    SDL_FingerID finger = 0;
    engine::Point start, last;      // canvas
    const void* pressed = nullptr;  // the button drawn pressed; never dereferenced
    const void* target = nullptr;   // what lay on top where the press began; never dereferenced
  } pointer_;

  bool minimised_ = false, unfocused_ = false, paused_ = false;
  bool textInput_ = false;

  engine::Keyboard keyboard_;
  Motion motion_;
  // The frame drawn just before a scene loads is drawn onto `keep_` (and shown from it), then laid
  // over the new scene, fading. Every other frame goes straight to the window.
  SDL_Texture* keep_ = nullptr;
  int keepW_ = 0, keepH_ = 0;
  bool keeping_ = false;   // this frame is the last before a scene loads
  bool keptNext_ = false;  // keep_ holds the frame drawn last
  bool kept_ = false;      // keep_ holds the frame the current fade starts from
  bool overlaid_ = false;  // the back buffer holds the fade, not the scenes alone
  bool movedLast_ = false;  // something eased in the last frame
  uint64_t motionLook_ = 0;
  uint64_t drawnLook_ = 0;
  bool mustDraw_ = true;  // the window lost what it showed (exposed, resized) or nothing is drawn yet
  uint64_t framesDrawn_ = 0;
};

}  // namespace quorvalle::frontend
