/*
 * Drives one device through boot, frames and shutdown. Each frame passes from queued work and
 * hooks to the scenes' scripts and timers, and ends by applying the scene loads asked for on the
 * way. Services sit in a registry by type, with ownership kept apart from lookup.
 */
#include "engine/device.h"

#include <cstdio>
#include <cstdlib>

namespace quorvalle::engine {

// The scene manager takes its path from assetsDir_, since the one in setup has been moved out by
// then.
Device::Device(DeviceSetup setup)
    : assetsDir_(std::move(setup.assetsDir)),
      dataDir_(std::move(setup.dataDir)),
      scripts_(setup.scripts ? std::move(setup.scripts) : std::make_shared<ScriptRegistry>()),
      clock_(setup.clock ? std::move(setup.clock) : std::make_unique<SystemClock>()),
      log_(setup.log ? std::move(setup.log) : std::make_unique<StderrLog>()),
      audio_(setup.audio ? std::move(setup.audio) : std::make_unique<RecordingAudioSink>()),
      random_(setup.seed),
      scenes_(std::make_unique<SceneManager>(*this, assetsDir_ / "scenes")) {}

Device::~Device() {
  // Scenes first: their scripts hold handles into the services.
  scenes_->unloadAll();
  hooks_.clear();
  while (!owned_.empty()) owned_.pop_back();
  registry_.clear();
}

bool Device::boot(const std::string& firstScene) {
  // Checked before the boot steps are taken, so a failed boot leaves them for a later call.
  if (!scenes_->sceneFileExists(firstScene)) {
    log_->error("cannot start: there is no scene named '" + firstScene + "'");
    return false;
  }
  auto steps = std::move(bootSteps_);
  bootSteps_.clear();
  for (auto& step : steps) step();
  scenes_->load(firstScene);
  scenes_->applyPending();
  return scenes_->isLoaded(firstScene);
}

void Device::beginFrame(double dt) {
  ++frames_;
  time_ += dt;
  queue_.drain();
  for (auto& h : hooks_) h(dt);
  // Scenes loaded last frame start now; a start step that loads a scene only asks for it.
  const auto scenes = scenes_->scenes().size();
  for (size_t i = 0; i < scenes && i < scenes_->scenes().size(); ++i) scenes_->scenes()[i]->startScripts();
  for (size_t i = 0; i < scenes_->scenes().size(); ++i) scenes_->scenes()[i]->updateScripts(float(dt));
  for (size_t i = 0; i < scenes_->scenes().size(); ++i) scenes_->scenes()[i]->advance(float(dt));
}

void Device::endFrame() {
  for (size_t i = 0; i < scenes_->scenes().size(); ++i) scenes_->scenes()[i]->endOfFrame();
  scenes_->applyPending();
}

void Device::quit() {
  if (quitting_) return;
  // Set before the scripts are told, so a script that calls quit() from its handler returns at the
  // check above.
  quitting_ = true;
  for (size_t i = 0; i < scenes_->scenes().size(); ++i) scenes_->scenes()[i]->quit();
}

void Device::setPaused(bool paused) {
  for (size_t i = 0; i < scenes_->scenes().size(); ++i) scenes_->scenes()[i]->pause(paused);
}

void Device::setFocus(InputField* field) {
  if (focused_ && focused_ != field) focused_->focused = false;
  focused_ = field;
  if (field) field->focused = true;
}

// Call this while the focused field still exists: it is followed to its scene here.
void Device::forgetObjectsOf(Scene& scene) {
  if (focused_ && &focused_->object().scene() == &scene) focused_ = nullptr;
}

void Device::missingService(const char* typeName) {
  std::fprintf(stderr, "this device was not given a service of type %s; app/ decides what a game device holds\n",
               typeName);
  std::abort();
}

void Device::put(std::type_index type, void* object, std::shared_ptr<void> owner) {
  assert(!registry_.count(type) && "this device already holds a service of that type");
  registry_[type] = object;
  // A borrowed object comes with a null owner, so it can be looked up but is not destroyed by the
  // device.
  if (owner) owned_.push_back(std::move(owner));
}

}  // namespace quorvalle::engine
