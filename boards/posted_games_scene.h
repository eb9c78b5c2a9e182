// populateTable: the posted-games table of the kind chosen in the menu (letters or numbers
// games). Two views, each built afresh from the posted-games cache: the games the player has not
// played (a press replays one in its round) and those the player has played (a press shows its
// results). A row's press finds its game by id in the cache as it is then, so a list replaced
// since the row was made never sends the player into another game. Main thread only.
#pragma once

#include <string>

#include "community/nodes.h"
#include "engine/script.h"

namespace quorvalle::core {
struct SharedState;
}

namespace quorvalle::boards {

class PostedGamesScene final : public engine::Script {
 public:
  void bind(engine::Binder& b) override;
  void start() override;
  void onApplicationPause(bool paused) override;

  void populateUnplayed();
  void populatePlayed();
  // A row's press: the game with that id, when the cache still holds it (else the view is built
  // again from what it holds now).
  void gameSelected(Game kind, const std::string& gameid);
  void viewResults(Game kind, const std::string& gameid);
  void back();

 private:
  core::SharedState& state() const;
  void build(bool played);
  // Makes the game with `gameid` the chosen one; false when the cache no longer holds it.
  bool choose(Game kind, const std::string& gameid);

  engine::ListContainer* content_ = nullptr;
  engine::Image* tabs_[2] = {};  // the unplayed and played views' buttons
  engine::SceneObject* tabMarker_ = nullptr;
  engine::SceneObject* emptyNotes_[2] = {};  // what each view says when it lists no game
  bool playedView_ = false;
};

}  // namespace quorvalle::boards
