// The scene scripts of the numbers round, registered under the names scene files use.
#pragma once

#include "engine/script.h"

namespace quorvalle::numbers {

void registerNumbersScripts(engine::ScriptRegistry& registry);

}  // namespace quorvalle::numbers
