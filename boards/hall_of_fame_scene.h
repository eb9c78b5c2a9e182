// hallOfFameResults: the hall of fame, loaded over the scene that opens it (the hub, or a round
// whose player has just entered it) and unloaded by its close button, so the scene below goes on
// as it was. Three tabs list the players of the letters, numbers and conundrum halls as the caches
// hold them when the tab is built. Main thread only.
#pragma once

#include <string>

#include "community/nodes.h"
#include "engine/script.h"

namespace quorvalle::core {
struct SharedState;
}

namespace quorvalle::boards {

class HallOfFameScene final : public engine::Script {
 public:
  void bind(engine::Binder& b) override;
  void start() override;

  void populate();
  void lettersClicked();
  void numbersClicked();
  void conundrumClicked();
  void muteMusicNow();
  void returnToScene();

  std::string musicMuted = "false";  // never stored: the music plays whenever the scene opens

 private:
  core::SharedState& state() const;
  void choose(Game tab);

  engine::ListContainer* content_ = nullptr;
  engine::Image* tabs_[3] = {};
  engine::SceneObject* tabMarker_ = nullptr;  // the bar under the open tab
  engine::Image* muteSoundsButtonImage_ = nullptr;
  engine::AudioSource* music_ = nullptr;
};

}  // namespace quorvalle::boards
