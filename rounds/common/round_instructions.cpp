#include "rounds/common/round_instructions.h"

#include "engine/scene_object.h"

namespace quorvalle::rounds {

void RoundInstructions::bind(engine::Binder& b) {
  panel_ = &b.object("instructionsPanel");
  text_ = &b.text("instructionsText");
  button_ = &b.object("showInstructionsButton");
  image_ = &b.object("instructionsImage");
  b.handler("showInstructions", [this] { open(); });
}

void RoundInstructions::setText(std::string text) { text_->string = std::move(text); }

void RoundInstructions::open() {
  panel_->setActive(true);
  button_->setActive(false);
}

void RoundInstructions::fold() {
  panel_->setActive(false);
  button_->setActive(true);
}

void RoundInstructions::hide() {
  panel_->setActive(false);
  button_->setActive(false);
}

void RoundInstructions::showImage(bool on) { image_->setActive(on); }

}  // namespace quorvalle::rounds
