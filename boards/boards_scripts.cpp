/*
 * Maps string keys to script classes; a key need not resemble its class, as PostedGamesScene goes
 * under "populateTable", so renaming a class must leave its key alone for scenes to keep finding
 * it.
 */
#include "boards/boards_scripts.h"

#include "boards/hall_of_fame_scene.h"
#include "boards/leaderboard_results_scene.h"
#include "boards/leaderboards_scene.h"
#include "boards/posted_games_scene.h"
#include "boards/results_scene.h"
#include "boards/stats_scene.h"

namespace quorvalle::boards {

void registerBoardsScripts(engine::ScriptRegistry& registry) {
  registry.add<StatsScene>("stats");
  registry.add<LeaderboardsScene>("leaderboards");
  registry.add<LeaderboardResultsScene>("leaderboardResults");
  registry.add<HallOfFameScene>("hallOfFameResults");
  registry.add<PostedGamesScene>("populateTable");
  registry.add<ResultsScene>("results");
}

}  // namespace quorvalle::boards
