/*
 * Fills one of three tabs with rows from the caches. The open tab is kept as a game name in
 * SharedState's leaderboardToView: start and choose both mark the tab, store its name and call
 * populate, which reads the name back and builds the rows. bind has to run first, as it sets the
 * pointers they use.
 */
#include "boards/hall_of_fame_scene.h"

#include "boards/board_lines.h"
#include "boards/board_rows.h"

#include <optional>
#include "community/caches.h"
#include "core/shared_state.h"
#include "engine/device.h"

namespace quorvalle::boards {

namespace {

constexpr engine::Colour kBlack{0, 0, 0, 255};

// The tab `leaderboardToView` names; "default" (and anything else) is the letters tab.
Game tabOf(const std::string& view) {
  // A game that has a name but no hall also falls back to letters, because the result serves as an
  // index into the three tabs.
  const std::optional<Game> game = gameNamed(view);
  return game && hasHallOfFame(*game) ? *game : Game::letters;
}
}  // namespace

core::SharedState& HallOfFameScene::state() const { return device().get<core::SharedState>(); }

void HallOfFameScene::bind(engine::Binder& b) {
  content_ = &b.list("Content");
  // The slots have to follow the order of the Game values, since markTab gets size_t(tab) together
  // with this array.
  tabs_[0] = &b.image("lettersButton");
  tabs_[1] = &b.image("numbersButton");
  tabs_[2] = &b.image("conundrumButton");
  tabMarker_ = &b.object("tabMarker");
  muteSoundsButtonImage_ = &b.image("muteSoundsButtonImage");
  music_ = &b.audio("hallOfFamePanel");  // the panel carries the music
  b.handler("lettersClicked", [this] { lettersClicked(); });
  b.handler("numbersClicked", [this] { numbersClicked(); });
  b.handler("conundrumClicked", [this] { conundrumClicked(); });
  b.handler("muteMusicNow", [this] { muteMusicNow(); });
  b.handler("returnToScene", [this] { returnToScene(); });
}

void HallOfFameScene::start() {
  musicMuted = "false";
  music_->setVolume(1);
  // "default" is how the hub opens it: the letters tab.
  const Game tab = tabOf(state().leaderboardToView);
  markTab(tabs_, size_t(tab), *tabMarker_);
  // Stores the resolved name, so populate lands on the same tab that was just marked.
  state().leaderboardToView = std::string(gameName(tab));
  populate();
}

void HallOfFameScene::populate() {
  content_->destroyChildren();
  const Game tab = tabOf(state().leaderboardToView);
  const auto& caches = device().get<community::Caches>();
  for (const BoardRow& r : hallOfFameRows(caches.hallOfFame(tab), tab)) {
    engine::SceneObject& row = addBoardRow(*content_, "fameRow", r, "fameName", "fameFlag");
    row.findInChildren("fameName")->get<engine::Text>()->colour = kBlack;
  }
}

void HallOfFameScene::choose(Game tab) {
  markTab(tabs_, size_t(tab), *tabMarker_);
  state().leaderboardToView = std::string(gameName(tab));
  populate();
}

void HallOfFameScene::lettersClicked() { choose(Game::letters); }
void HallOfFameScene::numbersClicked() { choose(Game::numbers); }
void HallOfFameScene::conundrumClicked() { choose(Game::conundrum); }

void HallOfFameScene::muteMusicNow() {
  // The picture offers what the next press will do: the first press turns "false" into "true",
  // sets the volume to 0 and shows unmuteSoundsImage.
  const bool mute = musicMuted == "false";
  musicMuted = mute ? "true" : "false";
  music_->setVolume(mute ? 0 : 1);
  muteSoundsButtonImage_->picture = mute ? "unmuteSoundsImage" : "muteSoundsImage";
}

void HallOfFameScene::returnToScene() { device().scenes().unload("hallOfFame"); }

}  // namespace quorvalle::boards
