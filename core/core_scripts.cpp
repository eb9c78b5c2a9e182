#include "core/core_scripts.h"

#include "core/menu_script.h"
#include "core/name_prompt.h"
#include "core/scene_controller.h"

namespace quorvalle::core {

void registerCoreScripts(engine::ScriptRegistry& registry) {
  registry.add<MenuScript>("menuScript");
  registry.add<NamePrompt>("namePrompt");
  registry.add<SceneController>("sceneController");
}

}  // namespace quorvalle::core
