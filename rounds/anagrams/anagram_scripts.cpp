#include "rounds/anagrams/anagram_scripts.h"

#include "rounds/anagrams/conundrum_scene.h"

namespace quorvalle::anagrams {

void registerAnagramScripts(engine::ScriptRegistry& registry) { registry.add<ConundrumScene>("conundrum"); }

}  // namespace quorvalle::anagrams
