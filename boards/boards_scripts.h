// The scene scripts of the boards, posted games, results and statistics screens, registered under
// the names scene files use.
#pragma once

#include "engine/script.h"

namespace quorvalle::boards {

void registerBoardsScripts(engine::ScriptRegistry& registry);

}  // namespace quorvalle::boards
