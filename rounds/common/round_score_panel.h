// RoundScorePanel: the result of a round against the device or a live opponent — your answer
// (with its "pulse" for a great job), the device's answer, both scores with their totals, and
// today's percentage. Used by the letters and numbers rounds, which name their answer texts.
// Owned by the scene, bound from its bind(); main thread only. The panel shows with the scene's
// results and reviewing phases (the device's numbers answer with the results alone, the review
// writing your answer in its place); the percentage shows inside them only where a round gives one.
//
// Objects: `yourscore`, `devicescore`, `percentageText`, and per round the two answer texts
// (with an animator on yours) and the percentage panel.
#pragma once

#include <string>
#include <string_view>

#include "core/shared_state.h"
#include "engine/script.h"

namespace quorvalle::rounds {

// A live match's totals on the two score texts: each player's name over their game total.
void showLiveTotals(engine::Text& yours, engine::Text& opponents, const core::SharedState& s);

class RoundScorePanel {
 public:
  void bind(engine::Binder& b, std::string_view yourAnswer, std::string_view deviceAnswer,
            std::string_view percentagePanel);

  // A live match's totals: each player's name over their game total.
  void showLiveTotals(const core::SharedState& s);
  // Free play keeps its own totals.
  void showFreePlayTotals(int your, int device, std::string percentage);
  // The level's totals ("Your Letters \n Total 12"); `word` names the round ("Letters").
  void showLevelTotals(std::string_view word, int your, int device, std::string percentage);
  // A great job: your answer pulses.
  void pulse();
  // Your answer's animation back to its start, for the next round.
  void resetPulse();
  void stopPulse();

  engine::Text& yourAnswer() const { return *yourAnswer_; }
  engine::Text& deviceAnswer() const { return *deviceAnswer_; }
  engine::Text& yourScore() const { return *yourScore_; }
  engine::Text& deviceScore() const { return *deviceScore_; }
  engine::Text& percentageText() const { return *percentageText_; }
  engine::SceneObject& percentagePanel() const { return *percentagePanel_; }

 private:
  engine::Text* yourAnswer_ = nullptr;
  engine::Animator* yourAnswerAnimator_ = nullptr;
  engine::Text* deviceAnswer_ = nullptr;
  engine::Text* yourScore_ = nullptr;
  engine::Text* deviceScore_ = nullptr;
  engine::SceneObject* percentagePanel_ = nullptr;
  engine::Text* percentageText_ = nullptr;
};

}  // namespace quorvalle::rounds
