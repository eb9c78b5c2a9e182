// Device: one running copy of the game — its clock, log, random generator, main-thread queue,
// screen, audio sink, scene manager, and the services and game state the application provides to
// it. Nothing of a device is global, so several devices run side by side in one process (how two
// players of a live match are tested).
//
// Ownership: the device owns everything provided to it with provide(unique_ptr) and destroys it
// after its scenes, last provided first. Threads: everything here is main-thread only, except
// mainThread().post(), which any thread may call.
//
// A frame: drain the main-thread queue; run frame hooks; start new scripts; offer each script the
// pending events it handles (engine/events.h), then update it; advance timers, coroutines and
// animators; (the front-end draws); end-of-frame coroutines; retired objects freed; scene loads
// applied.
#pragma once

#include <cassert>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/audio.h"
#include "engine/background_work.h"
#include "engine/events.h"
#include "engine/random.h"
#include "engine/scene_manager.h"
#include "engine/screen.h"
#include "engine/script.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/main_thread_queue.h"

namespace quorvalle::engine {

struct DeviceSetup {
  std::filesystem::path assetsDir;      // holds scenes/, pictures/, sounds/, words/
  std::filesystem::path dataDir;        // the player's data folder (may be empty for a test)
  uint64_t seed = 1;                    // the general random generator's seed
  std::shared_ptr<const ScriptRegistry> scripts;
  std::unique_ptr<Clock> clock;         // default: SystemClock
  std::unique_ptr<Log> log;             // default: StderrLog
  std::unique_ptr<AudioSink> audio;     // default: RecordingAudioSink
};

class Device {
 public:
  explicit Device(DeviceSetup setup);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Loads the first scene at once (not at a frame's end). False, with the error logged, when it
  // cannot be loaded.
  bool boot(const std::string& firstScene);
  // What the application does before its first scene loads, whichever scene that is (it reads
  // what every scene relies on): run once, in the order added, by the first boot().
  void addBootStep(std::function<void()> step) { bootSteps_.push_back(std::move(step)); }

  void frame(double dt) {
    beginFrame(dt);
    endFrame();
  }
  void beginFrame(double dt);
  void endFrame();

  // Runs every loaded script's onApplicationQuit and marks the device as quitting; the front-end
  // then stops its frame loop. Asking again does nothing.
  void quit();
  bool quitRequested() const { return quitting_; }
  void setPaused(bool paused);

  MainThreadQueue& mainThread() { return queue_; }
  Clock& clock() { return *clock_; }
  Log& log() { return *log_; }
  Random& random() { return random_; }
  Screen& screen() { return screen_; }
  BackgroundWork& backgroundWork() { return backgroundWork_; }
  Events& events() { return events_; }
  AudioSink& audio() { return *audio_; }
  SceneManager& scenes() { return *scenes_; }
  const ScriptRegistry& scripts() const { return *scripts_; }
  const std::filesystem::path& assetsDir() const { return assetsDir_; }
  const std::filesystem::path& dataDir() const { return dataDir_; }

  // A counter raised each time an object or a scene is shown; orders dialogs by "shown last".
  uint64_t nextShowStamp() { return ++showStamps_; }

  uint64_t frameCount() const { return frames_; }
  double frameTime() const { return time_; }  // seconds of frame time since the device began

  InputField* focusedField() const { return focused_; }
  void setFocus(InputField* field);

  // Runs every frame, right after the main-thread queue (services driven by frame time).
  void addFrameHook(std::function<void(double dt)> hook) { hooks_.push_back(std::move(hook)); }

  // Services and game state of this device, one object per type.
  template <class T> T& provide(std::unique_ptr<T> object) {
    T& ref = *object;
    put(typeid(T), &ref, std::shared_ptr<void>(std::move(object)));
    return ref;
  }
  template <class T> T& provide(T& borrowed) {
    put(typeid(T), &borrowed, nullptr);
    return borrowed;
  }
  template <class T> T* find() const {
    auto it = registry_.find(typeid(T));
    return it == registry_.end() ? nullptr : static_cast<T*>(it->second);
  }
  // Requires: the service was provided (a programming error otherwise: the process stops with a
  // message naming the type, in every build).
  template <class T> T& get() const {
    T* t = find<T>();
    if (!t) missingService(typeid(T).name());
    return *t;
  }

  // The focused field loses its focus when its scene goes; the scene manager tells the device.
  void forgetObjectsOf(Scene& scene);

 private:
  void put(std::type_index type, void* object, std::shared_ptr<void> owner);
  [[noreturn]] static void missingService(const char* typeName);

  std::filesystem::path assetsDir_;
  std::filesystem::path dataDir_;
  std::shared_ptr<const ScriptRegistry> scripts_;
  MainThreadQueue queue_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<Log> log_;
  std::unique_ptr<AudioSink> audio_;
  Random random_;
  Screen screen_;
  BackgroundWork backgroundWork_;
  Events events_;
  std::unordered_map<std::type_index, void*> registry_;
  std::vector<std::shared_ptr<void>> owned_;  // destroyed last first
  std::vector<std::function<void(double)>> hooks_;
  std::vector<std::function<void()>> bootSteps_;
  std::unique_ptr<SceneManager> scenes_;
  InputField* focused_ = nullptr;
  uint64_t frames_ = 0;
  uint64_t showStamps_ = 0;
  double time_ = 0;
  bool quitting_ = false;
};

}  // namespace quorvalle::engine
