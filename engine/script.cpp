/*
 * Carries out what a script declares through Binder while it loads, and the calls it later makes
 * to its scene's timers, coroutines and device. Binder notes failed lookups in errors_ instead of
 * throwing, so bind() runs on and one load can report several of them. Script gets everything
 * through scene_, which starts null and must be set before these calls.
 */
#include "engine/script.h"

#include "engine/device.h"
#include "engine/scene.h"

namespace quorvalle::engine {

Device& Script::device() const { return scene_->device(); }

TimerHandle Script::invokeRepeating(std::function<void()> step, double delay, double period) {
  return scene_->timers().repeat(delay, period, std::move(step));
}

void Script::offerEvents() {
  Events& events = device().events();
  // An event raised by a handler can reach a handler declared later in this same pass, but one
  // declared earlier waits for the next call.
  for (auto& h : eventHandlers_) {
    if (!events.anyPending()) return;
    if (!events.pending(h.event)) continue;
    // Taken out while handled, so what the handler raises anew stays for the next offer.
    events.withdraw(h.event);
    if (!h.take()) events.raise(h.event);
  }
}

CoroutineHandle Script::startCoroutine(Task task) { return scene_->coroutines().start(std::move(task)); }

void Binder::handler(std::string name, std::function<void()> fn) {
  handlers_.push_back({std::move(name), Handler{std::move(fn), nullptr}});
}

void Binder::handler(std::string name, ButtonHandler fn) {
  handlers_.push_back({std::move(name), Handler{nullptr, std::move(fn)}});
}

void Binder::event(std::string name, std::function<bool()> take) {
  events_.emplace_back(std::move(name), std::move(take));
}

SceneObject& Binder::standIn() {
  // Held by pointer so that references already handed out survive growth of the vector.
  // component() recognises the name "(missing)" and then adds no second error for the same lookup.
  standIns_.push_back(std::make_unique<SceneObject>(scene_, ObjectKind::kPanel, "(missing)"));
  return *standIns_.back();
}

Device& Binder::device() const { return scene_.device(); }

void Binder::missingService(std::string_view name) {
  errors_.push_back("script " + script_ + " needs the service '" + std::string(name) +
                    "', which the device was not given");
}

SceneObject& Binder::object(std::string_view name) {
  if (SceneObject* o = scene_.find(name)) return *o;
  errors_.push_back("script " + script_ + " needs an object named '" + std::string(name) +
                    "', which the scene does not have");
  return standIn();
}

void ScriptRegistry::add(std::string className, Factory factory) {
  factories_.emplace_back(std::move(className), std::move(factory));
}

std::unique_ptr<Script> ScriptRegistry::create(std::string_view className) const {
  // Searched in the order added, so the first factory under a name wins.
  for (auto& [name, f] : factories_)
    if (name == className) return f();
  return nullptr;
}

bool ScriptRegistry::has(std::string_view className) const {
  for (auto& [name, f] : factories_)
    if (name == className) return true;
  return false;
}

}  // namespace quorvalle::engine
