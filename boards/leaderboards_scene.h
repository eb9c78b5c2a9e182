// leaderboards: the boards hub. Nine champion labels (today's badges, yesterday's two combo
// challenges, this week's six daily-challenge kinds), each with its flag, filled from the
// community caches; the board buttons open the board results on the board their tag names, the
// hall-of-fame button opens the hall of fame over the hub, two buttons open the best-player pages
// and back returns to the menu. Main thread only.
//
// On entry with the network reachable the hub marks the online services ready, records its visit
// and starts fresh reads of everything it shows; a label still showing its placeholder is set
// again each time the community has filled the caches (the event community::kCachesFilled), so
// it follows its cache to the first real champion and then stays.
#pragma once

#include <array>

#include "boards/board_lines.h"
#include "engine/script.h"

namespace quorvalle::core {
struct SharedState;
}

namespace quorvalle::boards {

class LeaderboardsScene final : public engine::Script {
 public:
  void bind(engine::Binder& b) override;
  void start() override;

  // ---- Boards ----
  void viewResultsClicked(engine::Button& pressed);
  void hallOfFameClicked();
  void goToBestPlayersNumbers();
  void goToBestPlayersLetters();
  void back();

  // ---- Champions ----
  // Sets a label and its flag from its cache; a missing or empty source leaves both as they are.
  void setupChampion(Champion champion);
  // Each label still showing its placeholder, from its cache.
  void refreshPlaceholders();

 private:
  core::SharedState& state() const;

  struct Label {
    engine::Text* text = nullptr;
    engine::Image* flag = nullptr;
  };
  std::array<Label, kChampionCount> labels_;  // by championIndex
};

}  // namespace quorvalle::boards
