// The scene scripts of online play, registered under the names scene files use: the lobby overlay
// every scene carries.
#pragma once

#include "engine/script.h"

namespace quorvalle::online {

void registerOnlineScripts(engine::ScriptRegistry& registry);

}  // namespace quorvalle::online
