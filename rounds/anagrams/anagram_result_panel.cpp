/*
 * Writes a round's result into the scene's text objects and runs the solved animation. bind() has
 * to come first, since the other methods use the pointers it fills without a null check.
 */
#include "rounds/anagrams/anagram_result_panel.h"

#include "engine/scene_object.h"
#include "rounds/common/round_score_panel.h"

namespace quorvalle::anagrams {

void AnagramResultPanel::bind(engine::Binder& b) {
  answers_ = &b.object("answerArea");
  answersAnimator_ = &b.animator("answerArea");
  you_ = &b.text("you");
  device_ = &b.text("device");
  yourScore_ = &b.text("yourscore");
  deviceScore_ = &b.text("devicescore");
  percentage_ = &b.text("percentage");
  answerWord_ = &b.text("answerWord");
}

void AnagramResultPanel::show() {
  for (auto* t : {you_, device_, yourScore_, deviceScore_, percentage_, answerWord_}) t->object().setActive(true);
}

void AnagramResultPanel::hideAnswers() {
  answers_->setActive(false);
  answersAnimator_->setEnabled(false);
}

void AnagramResultPanel::showAnswer(const std::string& word, const std::string& yourLabel) {
  answerWord_->string = word;
  you_->string = yourLabel;
}

// The percentage stays inactive after this until show() turns it on again for the next results.
void AnagramResultPanel::showLiveResult(const core::SharedState& s, engine::SceneObject& boards) {
  percentage_->object().setActive(false);
  boards.setActive(false);
  rounds::showLiveTotals(*yourScore_, *deviceScore_, s);
}

void AnagramResultPanel::showTotals(std::string your, std::string device, std::string percentage) {
  yourScore_->string = std::move(your);
  deviceScore_->string = std::move(device);
  percentage_->string = std::move(percentage);
}

// Leaves the answer text inactive, again until show(). The animator is enabled before play()
// because hideAnswers() may have left it off at the start of the round.
void AnagramResultPanel::greatJob() {
  answerWord_->object().setActive(false);
  answers_->setActive(false);
  answers_->setActive(true);
  answersAnimator_->setEnabled(false);
  answersAnimator_->setEnabled(true);
  answersAnimator_->play("solved");
}

}  // namespace quorvalle::anagrams
