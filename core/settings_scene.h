// Settings: the settings scene — the application's version, the change-name dialog (the scene's
// name prompt, core/name_prompt.h) and buttons that leave the game for the maker's pages, the
// store pages and the feedback e-mail (core/links.h). The way back to the menu is the generic
// scene switch (core/scene_controller.h). Main thread only.
//
// Scene objects: `versionText`. Handlers: the page buttons (gotToPrivacy, gotToEULA,
// goToVocabularyGame, goToAlgebraGame, goToTips, goToBestLetterPlayers, goToBestNumberPlayers,
// rateApp — this game's store page), sendEmail and updateUserDisplayName.
#pragma once

#include "engine/script.h"

namespace quorvalle::core {

class Settings final : public engine::Script {
 public:
  void bind(engine::Binder& b) override;
  // The version label reads "App Version", a line break, a blank and the configured version.
  void start() override;

  // The feedback e-mail, only while the network is reachable; offline it does nothing.
  void sendEmail();
  // Opens the change-name dialog.
  void updateUserDisplayName();

 private:
  engine::Text* versionText_ = nullptr;
};

}  // namespace quorvalle::core
