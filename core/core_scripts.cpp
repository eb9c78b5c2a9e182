/*
 * Ties script classes to string keys that stand apart from the class names (AddressNoticeScene is
 * "addressNotice"), so renaming a class need not touch a scene file.
 */
#include "core/core_scripts.h"

#include "core/address_notice.h"
#include "core/menu_script.h"
#include "core/name_prompt.h"
#include "core/scene_controller.h"
#include "core/settings_scene.h"

namespace quorvalle::core {

void registerCoreScripts(engine::ScriptRegistry& registry) {
  registry.add<AddressNoticeScene>("addressNotice");
  registry.add<MenuScript>("menuScript");
  registry.add<NamePrompt>("namePrompt");
  registry.add<SceneController>("sceneController");
  registry.add<Settings>("Settings");
}

}  // namespace quorvalle::core
