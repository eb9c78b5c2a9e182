/*
 * Registers NumbersScene as "numbers" in the script registry passed by the caller.
 */
#include "rounds/numbers/numbers_scripts.h"

#include "rounds/numbers/numbers_scene.h"

namespace quorvalle::numbers {

void registerNumbersScripts(engine::ScriptRegistry& registry) { registry.add<NumbersScene>("numbers"); }

}  // namespace quorvalle::numbers
