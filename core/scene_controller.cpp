/*
 * Lets one handler serve buttons with different targets, since the destination is read from the
 * button at each press.
 */
#include "core/scene_controller.h"

#include "engine/device.h"

namespace quorvalle::core {

void SceneController::bind(engine::Binder& b) {
  b.handler("changeScenes", [this](engine::Button& pressed) { changeScenes(pressed); });
}

void SceneController::changeScenes(engine::Button& pressed) {
  device().scenes().load(pressed.object().tag);
}

}  // namespace quorvalle::core
