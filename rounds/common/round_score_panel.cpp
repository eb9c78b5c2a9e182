/*
 * Writes the two score texts and the percentage of a round, and drives the pulse on the player's
 * answer. The live, free-play and level variants write to the same two score texts, so the last
 * call stands. bind() must run before any of them.
 */
#include "rounds/common/round_score_panel.h"

#include "core/display_name.h"
#include "engine/rich_text.h"
#include "engine/scene_object.h"
#include "rounds/common/match_exchange.h"
#include "rounds/common/round_board.h"

namespace quorvalle::rounds {

void RoundScorePanel::bind(engine::Binder& b, std::string_view yourAnswer, std::string_view deviceAnswer,
                           std::string_view percentagePanel) {
  yourAnswer_ = &b.text(yourAnswer);
  yourAnswerAnimator_ = &b.animator(yourAnswer);
  deviceAnswer_ = &b.text(deviceAnswer);
  yourScore_ = &b.text("yourscore");
  deviceScore_ = &b.text("devicescore");
  percentagePanel_ = &b.object(percentagePanel);
  percentageText_ = &b.text("percentageText");
}

void showLiveTotals(engine::Text& yours, engine::Text& opponents, const core::SharedState& s) {
  // The name is escaped so that markup typed into it shows as plain characters; without a name,
  // kNoName stands in.
  yours.string = engine::escapeRichText(s.displayname.value_or(core::kNoName)) + "\n Total " +
                 std::to_string(s.yourGameScore);
  opponents.string = shownPeerText(s.yourOpponent.value_or(""), kShownNameLimit) + "\n Total " +
                     std::to_string(s.opponentGameScore);
}

// The qualifier reaches the free function, which this member's own name would otherwise hide.
void RoundScorePanel::showLiveTotals(const core::SharedState& s) { rounds::showLiveTotals(*yourScore_, *deviceScore_, s); }

void RoundScorePanel::showFreePlayTotals(int your, int device, std::string percentage) {
  yourScore_->string = "Free Play \n Your Total " + std::to_string(your);
  deviceScore_->string = "Free Play \n Device Total " + std::to_string(device);
  percentageText_->string = std::move(percentage);
}

void RoundScorePanel::showLevelTotals(std::string_view word, int your, int device, std::string percentage) {
  // With the word "Level" and 120 points this gives "Your Level" with "Total 120" on the next
  // line.
  yourScore_->string = "Your " + std::string(word) + " \n Total " + std::to_string(your);
  deviceScore_->string = "Device " + std::string(word) + " \n Total " + std::to_string(device);
  percentageText_->string = std::move(percentage);
}

void RoundScorePanel::pulse() {
  // Disabled first, so a pulse still playing is cut off; enabling afterwards also makes this work
  // after stopPulse().
  yourAnswerAnimator_->setEnabled(false);
  yourAnswerAnimator_->setEnabled(true);
  yourAnswerAnimator_->play("pulse");
}

void RoundScorePanel::resetPulse() { board::resetAnimator(*yourAnswerAnimator_); }

void RoundScorePanel::stopPulse() { yourAnswerAnimator_->setEnabled(false); }

}  // namespace quorvalle::rounds
