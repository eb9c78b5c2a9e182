/*
 * Connects the statistics screen to its scene objects. bind must run first: it looks up the
 * controls and panels that the other methods use through stored pointers, and registers the button
 * handlers. Drawing takes one path, from the shared state through a list of lines to the text
 * controls. A reset goes to the preference store and the shared state together, then redraws
 * whether or not the store accepted it.
 */
#include "boards/stats_scene.h"

#include "boards/stats_lines.h"
#include "core/shared_state.h"
#include "engine/device.h"
#include "platform/online_services.h"
#include "platform/preference_store.h"

namespace quorvalle::boards {

core::SharedState& StatsScene::state() const { return device().get<core::SharedState>(); }

void StatsScene::bind(engine::Binder& b) {
  // Every line the screen shows needs its text control; a scene without one fails to load.
  for (const StatsLine& line : statsLines(core::SharedState{})) lines_.emplace_back(line.control, &b.text(line.control));
  resetAlert_ = &b.object("resetAlert");
  badgesinfoimage_ = &b.object("badgesinfoimage");
  levelInfoAlert_ = &b.object("levelInfoAlert");
  levels_ = &b.text("levels");

  b.handler("leaderboardsClicked", [this] { leaderboardsClicked(); });
  b.handler("resetScores", [this] { resetScores(); });
  b.handler("Reset", [this] { Reset(); });
  b.handler("No", [this] { No(); });
  b.handler("resetLetterLevel", [this] { resetLetterLevel(); });
  b.handler("resetNumberLevel", [this] { resetNumberLevel(); });
  b.handler("resetConundrumLevel", [this] { resetConundrumLevel(); });
  b.handler("levelInfoClicked", [this] { levelInfoClicked(); });
  b.handler("okLevel", [this] { okLevel(); });
  b.handler("infoClicked", [this] { infoClicked(); });
  b.handler("okClicked", [this] { okClicked(); });
}

void StatsScene::start() {
  redraw();
}

void StatsScene::redraw() {
  badgesinfoimage_->setActive(false);
  resetAlert_->setActive(false);
  const std::vector<StatsLine> lines = statsLines(state(), &dpercentage);
  // Lines and controls are paired by index. bind filled lines_ from a default state, so statsLines
  // must give the same controls in the same order whatever the state holds.
  for (size_t k = 0; k < lines.size(); ++k) lines_[k].second->string = lines[k].text;
}

// ---- The boards ----

void StatsScene::leaderboardsClicked() {
  if (device().get<Reachability>().isReachable()) device().scenes().load("leaderboards");
}

// ---- Resets ----

void StatsScene::resetScores() { resetAlert_->setActive(true); }

// The redraw also closes the confirmation panel, after a refusal too, when the unchanged
// statistics are shown again.
void StatsScene::Reset() {
  if (!resetAllStatistics(state(), device().get<PreferenceStore>()))
    device().log().error("statistics reset not stored: the statistics stay as they were");
  redraw();
}

void StatsScene::No() { resetAlert_->setActive(false); }

// Runs at once, without the confirmation panel. `game` must have levels, as resetLevelScores
// requires.
void StatsScene::resetLevel(Game game) {
  if (!resetLevelScores(game, state(), device().get<PreferenceStore>()))
    device().log().error("level scores reset not stored: they stay as they were");
  redraw();
}

void StatsScene::resetLetterLevel() { resetLevel(Game::letters); }
void StatsScene::resetNumberLevel() { resetLevel(Game::numbers); }
void StatsScene::resetConundrumLevel() { resetLevel(Game::conundrum); }

// ---- Panels ----

void StatsScene::levelInfoClicked() {
  levelInfoAlert_->setActive(true);
  // Built at each opening, so levels that a full reset put back to 1 show the next time.
  levels_->string = levelsText(state());
}

void StatsScene::okLevel() { levelInfoAlert_->setActive(false); }

void StatsScene::infoClicked() { badgesinfoimage_->setActive(true); }

void StatsScene::okClicked() { badgesinfoimage_->setActive(false); }

}  // namespace quorvalle::boards
