#include "frontend/motion.h"

#include <algorithm>

#include "engine/hit_test.h"
#include "engine/scene.h"

namespace quorvalle::frontend {

double easeOut(double t) {
  t = std::clamp(t, 0.0, 1.0);
  const double u = 1 - t;
  return 1 - u * u * u;
}

namespace {

// A tile: a button drawn on a picture with a label on it (a letter, a number, a sign). Its face is
// the two together; 0 while it shows nothing.
size_t tileFace(const engine::SceneObject& o) {
  const auto* b = o.get<engine::Button>();
  const auto* img = o.get<engine::Image>();
  const auto* text = o.get<engine::Text>();
  if (!b || !img || !img->enabled || img->picture.empty() || !text || text->string.empty()) return 0;
  const size_t face = std::hash<std::string>{}(img->picture) * 31 + std::hash<std::string>{}(text->string);
  return face ? face : 1;
}

}  // namespace

void Motion::advance(double dt, const engine::SceneManager& scenes, const void* pressed,
                     bool lookChanged) {
  sceneChanged_ = false;
  // The button held down goes down; let go (or another pressed), it comes up again.
  const double step = dt / kPressSinkSeconds;
  if (pressed && pressed != sinking_) {
    sinking_ = pressed;
    sink_ = 0;
  }
  if (pressed) {
    rising_ = false;
    sink_ = std::min(1.0, sink_ + step);
  } else if (sinking_) {
    rising_ = true;
    sink_ -= step;
    if (sink_ <= 0) sinking_ = nullptr;
  }
  std::vector<const void*> loaded;
  for (auto& s : scenes.scenes()) loaded.push_back(s.get());
  if (!started_ || loaded != scenes_) {
    // What the window shows first, or a new scene: shown settled, the new scene faded in over the
    // last frame of the old one.
    sceneChanged_ = started_;
    fade_ = started_ ? 0 : kSceneFadeSeconds;
    started_ = true;
    scenes_ = std::move(loaded);
    dialogs_.clear();
    tilesShown_.clear();
    reveals_.clear();
    sinking_ = nullptr;
    noteDialogs(scenes, /*settled=*/true);
    noteTiles(scenes, /*settled=*/true);
  } else {
    fade_ = std::min(fade_ + dt, kSceneFadeSeconds);
    for (auto& [o, age] : dialogs_) age = std::min(age + dt, kDialogArrivalSeconds);
    for (auto& [o, age] : reveals_) age += dt;
    std::erase_if(reveals_, [](const auto& r) { return r.second >= kTileRevealSeconds; });
    if (lookChanged) {
      noteDialogs(scenes, /*settled=*/false);
      noteTiles(scenes, /*settled=*/false);
    }
  }
  updatePoses();
}

void Motion::noteDialogs(const engine::SceneManager& scenes, bool settled) {
  const auto shown = engine::shownDialogs(scenes);
  std::erase_if(dialogs_, [&](const auto& d) {
    return std::find(shown.begin(), shown.end(), d.first) == shown.end();
  });
  for (const engine::SceneObject* d : shown)
    dialogs_.try_emplace(d, settled ? kDialogArrivalSeconds : 0.0);
}

void Motion::noteTiles(const engine::SceneManager& scenes, bool settled) {
  // A tile that comes to show a face it did not show a frame ago drops into place: one that
  // appears, one turned over (a letter revealed, a slot filled), one given back — but not the
  // one just pressed, which sinks instead.
  std::unordered_map<const void*, size_t> now;
  for (auto& s : scenes.scenes())
    for (auto& r : s->roots())
      engine::visitShown(*r, [&](engine::SceneObject& o) {
        if (const size_t face = tileFace(o)) now.emplace(&o, face);
      });
  for (const auto& [t, face] : now) {
    const auto was = tilesShown_.find(t);
    if (!settled && t != sinking_ && (was == tilesShown_.end() || was->second != face))
      reveals_[t] = 0;
  }
  std::erase_if(reveals_, [&](const auto& r) { return !now.count(r.first); });
  tilesShown_ = std::move(now);
}

void Motion::updatePoses() {
  poses_.clear();
  for (auto& [d, age] : dialogs_) {
    if (age >= kDialogArrivalSeconds) continue;
    const float t = float(easeOut(age / kDialogArrivalSeconds));
    poses_[d] = {0, 0, kDialogArrivalScale + (1 - kDialogArrivalScale) * t, t};
  }
  for (auto& [tile, age] : reveals_) {
    const float t = float(easeOut(age / kTileRevealSeconds));
    poses_[tile] = {0, -kTileRevealDrop * (1 - t), 1, t};
  }
  if (sinking_) {
    // Eased out both ways: quick to go down when pressed, quick to come up when let go.
    const float depth = float(rising_ ? 1 - easeOut(1 - sink_) : easeOut(sink_));
    MotionPose& p = poses_[sinking_];
    p.dy += kPressSinkDepth * depth;
    p.scale *= 1 - (1 - kPressSinkScale) * depth;
    p.press = depth;
  }
}

bool Motion::moving() const {
  if (fade_ < kSceneFadeSeconds || !reveals_.empty()) return true;
  if (sinking_ && (rising_ || sink_ < 1)) return true;
  return std::any_of(dialogs_.begin(), dialogs_.end(),
                     [](const auto& d) { return d.second < kDialogArrivalSeconds; });
}

float Motion::previousFrameAlpha() const {
  return float(1 - easeOut(fade_ / kSceneFadeSeconds));
}

}  // namespace quorvalle::frontend
