// Script: the behaviour of a scene. Each scene file names one or more script classes; the scene
// creates one instance of each when it loads. Lifecycle, in this order:
//
//   bind()      at load: declare handlers by name and look up the objects the script uses;
//               a missing object or a handler the scene file names but no script declares fails
//               the load with a message naming both.
//   awake()     at load, after every script of the scene is bound (the creation step).
//   start()     at the first frame of the scene, before its first update().
//   update(dt)  every frame, dt in seconds; just before it, the handlers of the device's events
//               the script declared are offered what is pending (engine/events.h).
//   onApplicationPause(paused), onApplicationQuit()   when the application is paused / quits.
//   onDisable(), onDestroy()   when the scene is unloaded.
//
// Main thread only. Scripts reach everything else through device() and scene().
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/coroutine.h"
#include "engine/scene_object.h"
#include "engine/timers.h"

namespace quorvalle::engine {

class Device;
class Scene;
class Binder;

class Script {
 public:
  Script() = default;
  virtual ~Script() = default;
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  virtual void bind(Binder& binder) = 0;
  virtual void awake() {}
  virtual void start() {}
  virtual void update(float /*dt*/) {}
  virtual void onApplicationPause(bool /*paused*/) {}
  virtual void onApplicationQuit() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  // The keyboard (engine/keyboard.h) offers the scripts what the buttons' keys leave open, while
  // no dialog is shown: a typed character before any button is pressed by it (a round takes a
  // letter its board already holds), and a named key ("Escape") that no pressable button lists.
  // True when the script took it; a character taken presses no button.
  virtual bool characterTyped(std::string_view /*character*/) { return false; }
  virtual bool keyPressed(std::string_view /*name*/) { return false; }

  Device& device() const;
  Scene& scene() const { return *scene_; }

 protected:
  // The tile reveal and other repeating steps: first run after `delay` seconds, then every
  // `period`. Keep the handle; dropping it cancels the timer.
  [[nodiscard]] TimerHandle invokeRepeating(std::function<void()> step, double delay, double period);
  CoroutineHandle startCoroutine(Task task);

 private:
  friend class Scene;
  friend std::unique_ptr<Scene> buildScene(Device&, const struct SceneFile&);
  // The handlers of the device's events it declared, in the order declared: each is offered
  // its event, while pending, before every update.
  struct EventHandler {
    std::string event;
    std::function<bool()> take;
  };
  void offerEvents();

  Scene* scene_ = nullptr;
  bool started_ = false;
  std::vector<EventHandler> eventHandlers_;
};

// Handed to Script::bind(). Lookups return references that stay valid while the scene is loaded;
// a failed lookup is recorded (the load then fails) and returns a stand-in so bind() can go on.
class Binder {
 public:
  Binder(Scene& scene, std::string scriptName) : scene_(scene), script_(std::move(scriptName)) {}

  void handler(std::string name, std::function<void()> fn);
  void handler(std::string name, ButtonHandler fn);  // receives the pressed button
  // What the script does when the device's event `name` is pending (engine/events.h): `take`
  // returns true when it took the event, false to leave it pending for another scene or frame.
  void event(std::string name, std::function<bool()> take);

  SceneObject& object(std::string_view name);
  Text& text(std::string_view name) { return component<Text>(name, "a text"); }
  Button& button(std::string_view name) { return component<Button>(name, "a button"); }
  Image& image(std::string_view name) { return component<Image>(name, "an image"); }
  InputField& input(std::string_view name) { return component<InputField>(name, "an input field"); }
  ListContainer& list(std::string_view name) { return component<ListContainer>(name, "a list"); }
  Animator& animator(std::string_view name) { return component<Animator>(name, "an animator"); }
  AudioSource& audio(std::string_view name) { return component<AudioSource>(name, "an audio source"); }

  // A service of the device the script needs (Device::find). A missing one fails the load with
  // `name`, as a missing object does; the result is then null and must not be used.
  template <class T, class D = Device> T* service(std::string_view name) {
    D& d = device();
    T* t = d.template find<T>();
    if (!t) missingService(name);
    return t;
  }

  const std::vector<std::string>& errors() const { return errors_; }

  // A declared handler: one of the two is set.
  struct Handler {
    std::function<void()> plain;
    ButtonHandler withButton;
  };

 private:
  friend std::unique_ptr<Scene> buildScene(Device&, const struct SceneFile&);
  template <class T> T& component(std::string_view name, const char* what);
  SceneObject& standIn();
  Device& device() const;
  void missingService(std::string_view name);

  Scene& scene_;
  std::string script_;
  std::vector<std::string> errors_;
  std::vector<std::pair<std::string, Handler>> handlers_;
  std::vector<std::pair<std::string, std::function<bool()>>> events_;
  std::vector<std::unique_ptr<SceneObject>> standIns_;
};

template <class T> T& Binder::component(std::string_view name, const char* what) {
  SceneObject& o = object(name);
  if (T* c = o.get<T>()) return *c;
  if (o.name() != "(missing)")
    errors_.push_back("script " + script_ + " needs '" + std::string(name) + "' to be " + what);
  return standIn().add<T>();
}

// Creates the script classes a scene file names. Built by the application (or a test) and handed
// to the device; holds no state beyond its factories.
class ScriptRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Script>()>;
  void add(std::string className, Factory factory);
  template <class T> void add(std::string className) {
    add(std::move(className), [] { return std::make_unique<T>(); });
  }
  std::unique_ptr<Script> create(std::string_view className) const;  // null when unknown
  bool has(std::string_view className) const;

 private:
  std::vector<std::pair<std::string, Factory>> factories_;
};

}  // namespace quorvalle::engine
