// BoardScreens: the boards' scenes that follow a post, opened by name on the device's scene
// manager — the results scene after a posted game's or a daily challenge's result and after a
// daily combo challenge, the hall of fame over the scene shown when the player's entry arrived.
// One per device; it must not outlive the device's services. Main thread only.
#pragma once

#include "community/round_posts.h"

namespace quorvalle::engine {
class Device;
}

namespace quorvalle::boards {

class BoardScreens final : public community::PostScreens {
 public:
  // `device` must hold its SharedState.
  explicit BoardScreens(engine::Device& device) : device_(device) {}

  void showResults() override;
  void showHallOfFame(Game game) override;
  void showComboChallengeResults() override;

 private:
  engine::Device& device_;
};

}  // namespace quorvalle::boards
