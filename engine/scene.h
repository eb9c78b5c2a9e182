// Scene: one loaded scene file — its object tree, its scripts, its timers and coroutines.
// Owned by the SceneManager; built by buildScene() from a parsed SceneFile. When a scene is
// unloaded its scripts get onDisable/onDestroy, then its timers and coroutines stop and its objects
// are destroyed, in that order. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/coroutine.h"
#include "engine/scene_file.h"
#include "engine/scene_object.h"
#include "engine/script.h"
#include "engine/timers.h"

namespace quorvalle::engine {

class Device;

class Scene {
 public:
  Scene(Device& device, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  Device& device() const { return *device_; }
  // When the scene was added to the loaded scenes (a stamp of Device::nextShowStamp()).
  uint64_t shownStamp() const { return shown_; }
  void markShown();

  const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }
  // Depth-first over the whole tree in drawing order; null when absent. Row templates are not
  // searched (they are not on screen); created rows are.
  SceneObject* find(std::string_view name) const;
  template <class T> T* findComponent(std::string_view name) const {
    SceneObject* o = find(name);
    return o ? o->get<T>() : nullptr;
  }

  // The scene's phases, as its scene line names them (`phases=`), in order; the scene starts in
  // the first. An object that names phases (`phases=` on its line, or on the include line of the
  // fragment it heads) shows only while the scene is in one of them; inside them its own active
  // state decides (SceneObject::activeSelf). Empty: the scene has no phases, every object shows
  // by its own state. What the phases are called is the scene file's and its scripts' business.
  const std::vector<std::string>& phases() const { return phases_; }
  // The current phase's name; empty in a scene without phases.
  const std::string& phase() const;
  // Moves the scene to the phase `name`: the objects of the old phase go, those of the new one
  // come, each stamped as shown now (as setActive(true) would); a focused field that goes loses
  // the focus. Requires: `name` is one of phases() (asserts; false and nothing changed otherwise).
  bool setPhase(std::string_view name);
  // The current phase as a bit of SceneObject::phaseMask(); 0 in a scene without phases.
  uint32_t phaseBit() const { return phaseBit_; }
  // The bit of the phase `name`; 0 when the scene has no such phase.
  uint32_t phaseBitOf(std::string_view name) const;

  // The first script of that class in this scene, or null.
  template <class T> T* script() const {
    for (auto& s : scripts_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }
  std::vector<Script*> scripts() const;

  TimerSet& timers() { return timers_; }
  CoroutineRunner& coroutines() { return coroutines_; }

  // Objects removed from the tree during a frame are kept alive until the frame ends, so a
  // handler of a row may clear the list it belongs to.
  void retire(std::unique_ptr<SceneObject> object) { retired_.push_back(std::move(object)); }

  // The animators and lists of this scene's objects (row templates and retired rows included),
  // kept by their constructors and destructors, so a frame reaches them without walking every
  // object of a long list.
  void track(Animator* a);
  void untrack(Animator* a);
  void track(ListContainer* l);
  void untrack(ListContainer* l);

  // SceneManager's lifecycle calls.
  void awakeScripts();
  void startScripts();
  void updateScripts(float dt);
  void advance(float dt);  // timers, coroutines, animators
  void endOfFrame();
  void pause(bool paused);
  void quit();
  void shutDown();  // onDisable, onDestroy, stop timers and coroutines

 private:
  friend std::unique_ptr<Scene> buildScene(Device&, const SceneFile&);
  // True when `o` hangs from one of the scene's roots (not a row template, not a retired row).
  bool inTree(const SceneObject& o) const;

  Device* device_;
  std::string name_;
  // Before the objects, so they are still there while the objects' components leave them.
  std::vector<Animator*> animators_;
  std::vector<ListContainer*> lists_;
  std::vector<std::unique_ptr<SceneObject>> roots_;
  std::vector<std::unique_ptr<Script>> scripts_;
  std::vector<std::string> scriptNames_;
  TimerSet timers_;
  CoroutineRunner coroutines_;
  std::vector<std::unique_ptr<SceneObject>> retired_;
  bool shutDown_ = false;
  uint64_t shown_ = 0;
  std::vector<std::string> phases_;
  uint32_t phaseBit_ = 0;
};

// Builds a scene: objects from the file, scripts from the device's registry, then binds them.
// Throws SceneError listing every problem (unknown attribute, missing object or handler, unknown
// script class) with the file's path and line numbers. Does not call awake().
std::unique_ptr<Scene> buildScene(Device& device, const SceneFile& file);

}  // namespace quorvalle::engine
