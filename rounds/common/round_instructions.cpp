/*
 * Switches a round's instructions between open (panel without button), folded (button without
 * panel) and hidden (neither). bind() must run first, because the other methods use the pointers
 * it fills.
 */
#include "rounds/common/round_instructions.h"

#include "engine/scene_object.h"

namespace quorvalle::rounds {

void RoundInstructions::bind(engine::Binder& b, const std::vector<std::string_view>& pageButtons) {
  // Names are appended and the list isn't cleared, so a second bind() would list the page buttons
  // twice.
  for (std::string_view name : pageButtons) pageButtons_.push_back(&b.object(name));
  panel_ = &b.object("instructionsPanel");
  text_ = &b.text("instructionsText");
  button_ = &b.object("showInstructionsButton");
  b.handler("showInstructions", [this] { open(); });
}

void RoundInstructions::setText(std::string text) { text_->string = std::move(text); }

void RoundInstructions::showPanel(bool on) {
  panel_->setActive(on);
  for (auto* page : pageButtons_) page->setActive(on);
}

void RoundInstructions::open() {
  showPanel(true);
  button_->setActive(false);
}

void RoundInstructions::fold() {
  showPanel(false);
  button_->setActive(true);
}

void RoundInstructions::hide() {
  showPanel(false);
  button_->setActive(false);
}

}  // namespace quorvalle::rounds
