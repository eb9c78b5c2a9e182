#include "boards/boards_scripts.h"

#include "boards/stats_scene.h"

namespace quorvalle::boards {

void registerBoardsScripts(engine::ScriptRegistry& registry) { registry.add<StatsScene>("stats"); }

}  // namespace quorvalle::boards
