/*
 * Lists posted games from the community caches and turns a press on a row into a chosen game and a
 * change of scene. Each view is built whole by build(), which gives a row's button a handler
 * holding the game's kind and id. A press goes through choose(), which looks the id up in the
 * current cache and copies the game into the shared state before the next scene loads. When the
 * lookup fails, the same view is built again and the scene stays.
 */
#include "boards/posted_games_scene.h"

#include "boards/board_lines.h"
#include "boards/board_rows.h"
#include "community/caches.h"
#include "core/shared_state.h"
#include "engine/device.h"
#include "platform/online_services.h"

namespace quorvalle::boards {


core::SharedState& PostedGamesScene::state() const { return device().get<core::SharedState>(); }

void PostedGamesScene::bind(engine::Binder& b) {
  content_ = &b.list("Content");
  tabs_[0] = &b.image("unplayedButton");
  tabs_[1] = &b.image("playedButton");
  tabMarker_ = &b.object("tabMarker");
  emptyNotes_[0] = &b.object("noUnplayedGames");
  emptyNotes_[1] = &b.object("noPlayedGames");
  b.handler("populateUnplayed", [this] { populateUnplayed(); });
  b.handler("populatePlayed", [this] { populatePlayed(); });
  b.handler("back", [this] { back(); });
}

// With no network the scene leaves before a row is built, through back(), so the play mode is put
// right on this path too.
void PostedGamesScene::start() {
  if (!device().get<Reachability>().isReachable()) {
    back();
    return;
  }
  populateUnplayed();
}

void PostedGamesScene::onApplicationPause(bool paused) {
  if (paused) back();
}

void PostedGamesScene::build(bool played) {
  // Remembered so that a press on a vanished game can rebuild the view the player was looking at.
  playedView_ = played;
  // Without this, switching tabs would append the new view's rows below the old ones.
  content_->destroyChildren();
  const auto& s = state();
  const auto& caches = device().get<community::Caches>();
  const std::string name = s.displayname.value_or("");
  auto add = [&](Game kind, const std::vector<PostedRow>& rows) {
    for (const PostedRow& r : rows) {
      engine::SceneObject& row = content_->instantiate("gameRow");
      row.setName("game" + std::to_string(r.index));
      engine::Button* button = rowButton(row);
      button->object().setName(std::to_string(r.index));
      button->object().get<engine::Text>()->string = r.text;
      // The handler outlives the row data, which is gone when build() returns, so it keeps its own
      // copy of the id.
      const std::string id = r.gameid;
      button->handlers = {[this, kind, id, played](engine::Button&) {
        if (played) viewResults(kind, id);
        else gameSelected(kind, id);
      }};
    }
  };
  if (s.postedGamePlayed() == Game::letters && caches.letterData)
    add(Game::letters, postedRows(*caches.letterData, name, played));
  if (s.postedGamePlayed() == Game::numbers && caches.numberData)
    add(Game::numbers, postedRows(*caches.numberData, name, played));
  markTab(tabs_, played ? 1 : 0, *tabMarker_);
  // The two notes share the list's space: for the played view (played true) note 0 is hidden here
  // and note 1 follows the list's content below.
  emptyNotes_[played ? 0 : 1]->setActive(false);
  noteWhenEmpty(*content_, *emptyNotes_[played ? 1 : 0]);
}

void PostedGamesScene::populateUnplayed() { build(false); }
void PostedGamesScene::populatePlayed() { build(true); }

bool PostedGamesScene::choose(Game kind, const std::string& gameid) {
  auto& s = state();
  const auto& caches = device().get<community::Caches>();
  auto find = [&](const auto& games, auto& chosen) {
    if (!games) return false;
    for (size_t i = 0; i < games->size(); ++i)
      if ((*games)[i].gameid == gameid) {
        // The record is copied, so the choice survives a later refill of the cache. gameNumber is
        // its place in the cached list, not in the filtered view: the third cached game gives 2.
        chosen = (*games)[i];
        s.gameNumber = int32_t(i);
        return true;
      }
    return false;
  };
  return kind == Game::letters ? find(caches.letterData, s.postedLettersGame)
                                    : find(caches.numberData, s.postedNumbersGame);
}

void PostedGamesScene::gameSelected(Game kind, const std::string& gameid) {
  if (!choose(kind, gameid)) {
    device().log().info("posted game " + gameid + " is no longer listed; the table is built again");
    build(playedView_);
    return;
  }
  device().scenes().load(std::string(gameName(kind)));
}

void PostedGamesScene::viewResults(Game kind, const std::string& gameid) {
  if (!choose(kind, gameid)) {
    device().log().info("posted game " + gameid + " is no longer listed; the table is built again");
    build(playedView_);
    return;
  }
  device().scenes().load("results");
}

void PostedGamesScene::back() {
  auto& s = state();
  // The posted game ends, and so do the letters, numbers and supreme numbers challenges.
  const auto challenge = s.dailyChallenge();
  if (s.postedGamePlayed() || challenge == Challenge::letters || challenge == Challenge::numbers ||
      challenge == Challenge::supremeNumbers)
    s.play = core::Play::againstDevice;
  device().scenes().load("menu");
}

}  // namespace quorvalle::boards
