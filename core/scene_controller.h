// sceneController: the generic scene switch. Buttons that only move to another scene (the menu's
// boards, statistics and settings buttons and their way back) call changeScenes, which loads the
// scene named by the pressed button's tag.
#pragma once

#include "engine/script.h"

namespace quorvalle::core {

class SceneController final : public engine::Script {
 public:
  void bind(engine::Binder& b) override;
  void changeScenes(engine::Button& pressed);
};

}  // namespace quorvalle::core
