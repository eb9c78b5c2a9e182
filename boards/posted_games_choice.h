// postedGamesChoice: the menu's choice of posted letters or numbers games, carried by the menu
// scene beside its own script. The choice plays against the device, sets the posted-games mode,
// records it and reads that kind's posted games; once they are in, the posted-games table opens.
// FIXME(the menu reading the community layer): move these handlers into the menu's script.
// Main thread only.
#pragma once

#include "community/nodes.h"
#include "engine/script.h"

namespace quorvalle::boards {

class PostedGamesChoice final : public engine::Script {
 public:
  void bind(engine::Binder& b) override;
  void update(float dt) override;

  void postedLetterGamesClicked();
  void postedNumberGamesClicked();

 private:
  void choose(community::GameKind kind);

  engine::Button* playDeviceButton_ = nullptr;
};

}  // namespace quorvalle::boards
