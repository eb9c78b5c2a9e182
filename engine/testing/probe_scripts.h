// Probe scripts: small scene scripts that exercise the engine in tests and in the scenario
// runner's own checks (tests/assets/scenes/). Not part of the game.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/script.h"

namespace quorvalle::engine::testing {

// Shared record of what the probes did, provided to the device by the test.
struct ProbeLog {
  std::vector<std::string> events;
};

class ProbeScript : public Script {
 public:
  void bind(Binder& b) override;
  void awake() override;
  void start() override;
  void update(float dt) override;
  void onApplicationQuit() override;
  void onApplicationPause(bool paused) override;
  void onDestroy() override;

  int presses = 0;
  int updates = 0;
  int revealSteps = 0;
  std::vector<double> revealTimes;  // frame time at each reveal step
  TimerHandle reveal;
  CoroutineHandle capture;
  std::vector<uint8_t> capturedPng;

 private:
  void note(const std::string& e);
  Task captureSequence();

  Text* counter_ = nullptr;
  SceneObject* hiddenButton_ = nullptr;
  ListContainer* list_ = nullptr;
};

// The overlay scene's script: unloads itself.
class OverlayScript : public Script {
 public:
  void bind(Binder& b) override;
  void onDestroy() override;
};

// The dialog and keyboard scenes' script: `note` records "pressed NAME", `take` records it and
// makes the button not interactable (a tile used up), `show` / `hide` show and hide the object the
// button's tag names, `chime` plays the clip the tag names on the button's audio source.
//
// The keyboard offers it characters and unclaimed keys: those listed in `takes` it takes,
// recording "took KEY".
class PanelsScript : public Script {
 public:
  void bind(Binder& b) override;
  bool characterTyped(std::string_view character) override { return took(character); }
  bool keyPressed(std::string_view name) override { return took(name); }

  std::vector<std::string> takes;

 private:
  bool took(std::string_view key);
};

// Registers "probe", "overlay" and "panels".
std::shared_ptr<ScriptRegistry> probeRegistry();

}  // namespace quorvalle::engine::testing
