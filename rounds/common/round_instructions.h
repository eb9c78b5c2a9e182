// RoundInstructions: a round's instructions — the panel (`instructionsPanel` with
// `instructionsText`) that opens with the round's choice, the button that opens it again
// (`showInstructionsButton`, handler showInstructions); in the numbers round also the panel's page
// buttons, shown while the panel is open. (The hint beside the board while the tiles come and the
// round runs, `instructionsImage`, shows with those phases.) Used by the letters and numbers rounds. Owned by the scene, bound
// from its bind(); main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/script.h"

namespace quorvalle::rounds {

class RoundInstructions {
 public:
  // `pageButtons`: objects shown with the open panel and hidden with it.
  void bind(engine::Binder& b, const std::vector<std::string_view>& pageButtons = {});

  void setText(std::string text);
  // The panel opens with its page buttons and its button goes (showInstructions).
  void open();
  // The panel folds away behind its button.
  void fold();
  // Panel and button go (the round is drawn).
  void hide();

  engine::SceneObject* panel() const { return panel_; }
  engine::SceneObject* button() const { return button_; }

 private:
  engine::SceneObject* panel_ = nullptr;
  engine::Text* text_ = nullptr;
  engine::SceneObject* button_ = nullptr;
  std::vector<engine::SceneObject*> pageButtons_;

  void showPanel(bool on);
};

}  // namespace quorvalle::rounds
