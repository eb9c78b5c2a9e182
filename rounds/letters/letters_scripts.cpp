/*
 * Ties the scene name "letters" to LettersScene in the engine's script registry.
 */
#include "rounds/letters/letters_scripts.h"

#include "rounds/letters/letters_scene.h"

namespace quorvalle::letters {

void registerLettersScripts(engine::ScriptRegistry& registry) { registry.add<LettersScene>("letters"); }

}  // namespace quorvalle::letters
