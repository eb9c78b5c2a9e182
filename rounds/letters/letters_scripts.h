// The scene scripts of the letters round, registered under the names scene files use.
#pragma once

#include "engine/script.h"

namespace quorvalle::letters {

void registerLettersScripts(engine::ScriptRegistry& registry);

}  // namespace quorvalle::letters
