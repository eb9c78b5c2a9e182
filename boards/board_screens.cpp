/*
 * Opens the scenes through the device's scene manager; where a method also sets a SharedState
 * field, it does so before the load, so that the new scene can read it.
 */
#include "boards/board_screens.h"

#include <string>

#include "core/shared_state.h"
#include "engine/device.h"

namespace quorvalle::boards {

void BoardScreens::showResults() {
  device_.get<core::SharedState>().timeLimit = 30;
  device_.scenes().load("results");
}

void BoardScreens::showHallOfFame(Game game) {
  device_.get<core::SharedState>().leaderboardToView = std::string(gameName(game));
  device_.scenes().load("hallOfFame", engine::LoadMode::kAdditive);
}

void BoardScreens::showComboChallengeResults() {
  device_.scenes().load("results");
}

}  // namespace quorvalle::boards
