// leaderboardResults: one community board, chosen in the hub through `leaderboardToView`. The
// badges board shows at once; the others first show a menu (seven days for a daily challenge or
// combo board, game types and then levels for the percentages) and a press shows the board as the
// caches hold it then. Back leaves a board for its first menu and a menu for the hub. Main thread.
//
//   menu --viewResults--> board --back--> menu (populate again) --back--> hub
//   game types --displayLevels--> levels --viewResults--> board
#pragma once

#include <optional>
#include <string>

#include "boards/board_lines.h"
#include "engine/script.h"

namespace quorvalle::core {
struct SharedState;
}

namespace quorvalle::boards {

class LeaderboardResultsScene final : public engine::Script {
 public:
  void bind(engine::Binder& b) override;
  void start() override;
  void onApplicationPause(bool paused) override;

  void populate();
  void displayLevels(Game game);
  void viewResults(engine::Button& pressed);
  void back();

  bool viewingResults = false;
  Game gameType = Game::letters;  // the percentage board's game

 private:
  core::SharedState& state() const;
  // A menu button named `i` from the menu template; no label: the template's text stays.
  engine::Button& addMenuButton(int i, std::optional<std::string> label);
  void showRows(const std::vector<BoardRow>& rows);

  engine::ListContainer* content_ = nullptr;
  engine::Text* title_ = nullptr;
  engine::SceneObject* noResults_ = nullptr;  // shown while the list shows no entry
};

}  // namespace quorvalle::boards
