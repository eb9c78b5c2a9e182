// The scene scripts of the conundrum and word mix rounds, registered under the names scene files
// use.
#pragma once

#include "engine/script.h"

namespace quorvalle::anagrams {

void registerAnagramScripts(engine::ScriptRegistry& registry);

}  // namespace quorvalle::anagrams
