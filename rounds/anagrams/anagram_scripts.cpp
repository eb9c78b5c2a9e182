/*
 * Pairs two scene names with the script types that run them, in the registry passed in.
 */
#include "rounds/anagrams/anagram_scripts.h"

#include "rounds/anagrams/conundrum_scene.h"
#include "rounds/anagrams/word_mix_scene.h"

namespace quorvalle::anagrams {

void registerAnagramScripts(engine::ScriptRegistry& registry) {
  registry.add<ConundrumScene>("conundrum");
  registry.add<WordMixScene>("wordMix");
}

}  // namespace quorvalle::anagrams
