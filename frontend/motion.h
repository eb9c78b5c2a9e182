// Motion: how the desktop window eases what changes on it, rather than showing each change in one
// step. A new scene fades in over the last frame of the one before it; a dialog arrives scaled up
// from 95 % and fading in (its dimming veil with it); a button held down sinks a little, its
// pressed look going down with it, and rises again when let go; a tile that comes to show a new face (a letter or number appears, a tile is
// revealed, a slot filled) drops into its place. Every motion is
// eased out and lasts 120-250 ms.
//
// It is presentation only, kept by the front-end and driven by the frame times the front-end is
// given (the window's wall clock): the scenes change at once as before — a tap on the new scene
// or on an arriving dialog reaches it at once, the rounds' timers run as before — and nothing of
// it is in the device, so the headless runner, which has no front-end, sees the very same frames.
// What is on screen when the front-end starts is shown settled. Main thread only; object pointers
// are compared, never dereferenced after their frame.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/scene_manager.h"

namespace quorvalle::frontend {

inline constexpr double kSceneFadeSeconds = 0.2;
inline constexpr double kDialogArrivalSeconds = 0.18;
inline constexpr double kPressSinkSeconds = 0.12;
inline constexpr double kTileRevealSeconds = 0.22;
inline constexpr float kDialogArrivalScale = 0.95f;
inline constexpr float kPressSinkScale = 0.94f;
inline constexpr float kPressSinkDepth = 6;     // canvas units the pressed button goes down
inline constexpr float kTileRevealDrop = 48;    // canvas units a revealed tile falls into place

// Eased out (cubic): fast at first, settling gently. `t` in [0, 1].
double easeOut(double t);

// Drawn on top of an object's own pose, about its centre: scaled, then moved, faded.
struct MotionPose {
  float dx = 0, dy = 0, scale = 1, alpha = 1;
  float press = 0;  // how far a button's pressed look has gone: 0 up, 1 all the way down
};

class Motion {
 public:
  // Once a frame, before it is drawn: `dt` the frame's time step, `pressed` the button held down
  // (null when none), `lookChanged` whether anything drawn changed since the last frame (only then
  // can a dialog or a tile have appeared).
  void advance(double dt, const engine::SceneManager& scenes, const void* pressed, bool lookChanged);

  // True while anything moves: the window draws every frame until it settles.
  bool moving() const;
  // This frame loads a new scene: the front-end keeps the last frame to fade it out.
  bool sceneChanged() const { return sceneChanged_; }
  // How much of the last frame before the scene change still lies over the new one (1 to 0).
  float previousFrameAlpha() const;
  // What is drawn moved this frame, by object; the rest is drawn as it is.
  const std::unordered_map<const void*, MotionPose>& poses() const { return poses_; }

 private:
  void sceneChange(const engine::SceneManager& scenes);
  void noteDialogs(const engine::SceneManager& scenes, bool settled);
  void noteTiles(const engine::SceneManager& scenes, bool settled);
  void updatePoses();

  bool started_ = false;
  bool sceneChanged_ = false;
  std::vector<const void*> scenes_;  // the loaded scenes, in order, as last seen
  double fade_ = 1;                  // seconds into the scene change's fade

  std::unordered_map<const void*, double> dialogs_;  // shown, with seconds since they arrived
  std::unordered_map<const void*, size_t> tilesShown_;  // tiles with a face, as last seen
  std::unordered_map<const void*, double> reveals_;  // tiles dropping in, seconds since
  const void* sinking_ = nullptr;                    // the button going down or coming up
  double sink_ = 0;                                  // 0 up .. 1 fully down (linear)
  bool rising_ = false;                              // let go: on its way up

  std::unordered_map<const void*, MotionPose> poses_;
};

}  // namespace quorvalle::frontend
