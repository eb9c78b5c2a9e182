// stats: the statistics scene. It shows the player's statistics from the shared state (the
// profile as the menu loaded it, with every change the rounds stored since), offers the per-level
// resets, the confirmed reset of everything, the level and badges panels and the way to the
// boards. The lines are built by stats_lines.h and the resets done by stats_reset.h; this script
// wires them to the scene's objects. The way back to the menu is the scene switch's button.
// Main thread only.
//
//   shown --resetScores--> confirming --Reset--> shown (everything cleared, redrawn)
//                          confirming --No-----> shown
//   shown --levelInfoClicked--> levels panel --okLevel--> shown
//   shown --infoClicked--> badges panel --okClicked--> shown
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "boards/stats_reset.h"
#include "engine/script.h"

namespace quorvalle::core {
struct SharedState;
}

namespace quorvalle::boards {

class StatsScene final : public engine::Script {
 public:
  void bind(engine::Binder& b) override;
  void start() override;

  // ---- The boards ----
  void leaderboardsClicked();
  // ---- Resets ----
  void resetScores();
  void Reset();
  void No();
  void resetLetterLevel();
  void resetNumberLevel();
  void resetConundrumLevel();
  // ---- Panels ----
  void levelInfoClicked();
  void okLevel();
  void infoClicked();
  void okClicked();

  // The last percentage the screen computed (a percentage line whose guard let it divide).
  double dpercentage = 0;

 private:
  core::SharedState& state() const;
  // Hides the badges and confirmation panels and sets every line from the shared state.
  void redraw();
  void resetLevel(Game game);

  std::vector<std::pair<std::string, engine::Text*>> lines_;
  engine::SceneObject* resetAlert_ = nullptr;
  engine::SceneObject* badgesinfoimage_ = nullptr;
  engine::SceneObject* levelInfoAlert_ = nullptr;
  engine::Text* levels_ = nullptr;
};

}  // namespace quorvalle::boards
