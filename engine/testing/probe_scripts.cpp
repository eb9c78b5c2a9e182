/*
 * Turns engine callbacks and button presses into facts a test can read afterwards. A press runs a
 * handler registered in bind, which changes scene objects, asks the device to load or unload a
 * scene, or starts a timer or coroutine. Results go to the ProbeLog found on the device or to
 * public members of the script. Without a ProbeLog the recording is skipped and the rest still
 * runs.
 */
#include "engine/testing/probe_scripts.h"

#include <algorithm>

#include "engine/device.h"

namespace quorvalle::engine::testing {

// The scene's name goes in front, so "awake" in a scene named probe is recorded as "probe:awake"
// and scenes sharing the log can be told apart.
void ProbeScript::note(const std::string& e) {
  if (auto* log = device().find<ProbeLog>()) log->events.push_back(scene().name() + ":" + e);
}

void ProbeScript::bind(Binder& b) {
  counter_ = &b.text("counter");
  hiddenButton_ = &b.object("hiddenButton");
  list_ = &b.list("rows");
  b.handler("count", [this] {
    ++presses;
    counter_->string = std::to_string(presses);
  });
  b.handler("loadOther", [this] {
    device().scenes().load("other");
    note("asked for other");  // runs after asking: the load waits for the frame's end
  });
  b.handler("addOverlay", [this] { device().scenes().load("overlay", LoadMode::kAdditive); });
  b.handler("switchScene", [this](Button& pressed) { device().scenes().load(pressed.object().tag); });
  b.handler("startReveal", [this] {
    revealSteps = 0;
    // Assigning the new handle cancels a reveal still running, so two never count into revealSteps
    // together.
    reveal = invokeRepeating(
        [this] {
          ++revealSteps;
          revealTimes.push_back(device().frameTime());
          // With steps due at 0.001, 0.501 and so on, the ninth is due at 0.001 + 8 * 0.5 = 4.001
          // s. Cancelling from inside the step is allowed, as the timer set runs a copy of it.
          if (revealSteps == 9) reveal.cancel();
        },
        0.001, 0.5);
  });
  b.handler("startCapture", [this] { capture = startCoroutine(captureSequence()); });
  b.handler("addRows", [this] {
    for (int i = 0; i < 3; ++i) {
      auto& row = list_->instantiate("rowTemplate");
      row.setName(std::to_string(i));
      row.findInChildren("rowLabel")->get<Text>()->string = "row " + std::to_string(i);
    }
  });
  b.handler("rowPressed", [this](Button& pressed) {
    // The row's button sits under the row, which carries the index in its name.
    note("row " + pressed.object().parent()->name());
    // Comes after the note, which still needs the pressed button's row for its name.
    list_->destroyChildren();
  });
  b.handler("greet", [this] { counter_->string = "hello " + scene().findComponent<InputField>("nameField")->text; });
}

Task ProbeScript::captureSequence() {
  note("capture begins");
  co_await WaitSeconds{0.8};
  note("capture waited");
  // The desktop front end draws before it ends the device's frame, so waiting until then lets the
  // capture show this frame.
  co_await WaitEndOfFrame{};
  capturedPng = device().screen().capturePng();
  note("capture done");
}

void ProbeScript::awake() { note("awake"); }
void ProbeScript::start() { note("start"); }
void ProbeScript::update(float) { ++updates; }
void ProbeScript::onApplicationQuit() { note("quit"); }
void ProbeScript::onApplicationPause(bool paused) { note(paused ? "paused" : "resumed"); }
void ProbeScript::onDestroy() { note("destroy"); }

void OverlayScript::bind(Binder& b) {
  b.handler("close", [this] { device().scenes().unload("overlay"); });
}

void OverlayScript::onDestroy() {
  if (auto* log = device().find<ProbeLog>()) log->events.push_back("overlay:destroy");
}

void PanelsScript::bind(Binder& b) {
  auto note = [this](Button& pressed) {
    if (auto* log = device().find<ProbeLog>()) log->events.push_back("pressed " + pressed.object().name());
  };
  b.handler("note", note);
  // Holds its own copy of the note lambda, since the local one is gone by the time a press runs
  // this handler.
  b.handler("take", [note](Button& pressed) {
    note(pressed);
    pressed.interactable = false;
  });
  b.handler("show", [this](Button& pressed) { scene().find(pressed.object().tag)->setActive(true); });
  b.handler("hide", [this](Button& pressed) { scene().find(pressed.object().tag)->setActive(false); });
  b.handler("chime", [](Button& pressed) {
    if (auto* audio = pressed.object().get<AudioSource>()) audio->playOneShot(pressed.object().tag);
  });
}

// Entries stay in the list, so a listed key is taken each time it comes; an unlisted one returns
// false and leaves no record.
bool PanelsScript::took(std::string_view key) {
  if (std::find(takes.begin(), takes.end(), key) == takes.end()) return false;
  if (auto* log = device().find<ProbeLog>()) log->events.push_back("took " + std::string(key));
  return true;
}

std::shared_ptr<ScriptRegistry> probeRegistry() {
  auto r = std::make_shared<ScriptRegistry>();
  r->add<ProbeScript>("probe");
  r->add<OverlayScript>("overlay");
  r->add<PanelsScript>("panels");
  return r;
}

}  // namespace quorvalle::engine::testing
