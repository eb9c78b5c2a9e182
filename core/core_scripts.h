// The scene scripts of the menu's layer, registered under the names scene files use.
#pragma once

#include "engine/script.h"

namespace quorvalle::core {

void registerCoreScripts(engine::ScriptRegistry& registry);

}  // namespace quorvalle::core
