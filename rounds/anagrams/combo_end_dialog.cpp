/*
 * Shows the end of a combo match and writes the outcome back to the shared state. bind must run
 * first, as the other methods use the pointers it fills. showBadgesThenScore awards badges and
 * goes on to showScore, which opens the panel; the close button leads to closeComboScore, which
 * clears the match and readies awarded_ for the next one. The arithmetic and texts come from the
 * value functions comboScoreDialog and anagrams::closeComboScore.
 */
#include "rounds/anagrams/combo_end_dialog.h"

#include <string>

#include "community/round_posts.h"
#include "core/display_name.h"
#include "core/name_prompt.h"
#include "core/shared_state.h"
#include "engine/device.h"
#include "engine/scene.h"
#include "platform/online_services.h"
#include "rounds/anagrams/combo_end.h"
#include "rounds/common/round_notices.h"
#include "rounds/common/round_skeleton.h"
#include "rounds/common/round_steps.h"

namespace quorvalle::anagrams {

void ComboEndDialog::bind(engine::Script& owner, engine::Binder& b, rounds::RoundNotices& notices,
                          rounds::LevelPanel& levels) {
  owner_ = &owner;
  notices_ = &notices;
  levels_ = &levels;
  dialog_ = &b.object("definitionAlert");
  text_ = &b.text("definitionText");
  exitDefinition_ = &b.object("exitDefinitionButton");
  close_ = &b.object("closeComboScoreButton");
  wordLover_ = &b.object("wordLoverButton");
  b.handler("closeComboScore", [this] { closeComboScore(); });
}

std::optional<double> ComboEndDialog::showBadgesThenScore(ComboBadges badges, const core::PlayMode& mode) {
  auto& device = owner_->device();
  // The dialog can open several times in one match, for instance after a level notice closes; the
  // flag is set even when no badges are due and stays set until closeComboScore.
  if (!awarded_) {
    awarded_ = true;
    if (badges != ComboBadges::none) {
      notices_->showBadge(std::string(comboBadgeNotice(badges)),
                          engine::Colour{255, 255, 255, 255});
      const std::string name = device.get<core::SharedState>().displayname.value_or(core::kNoName);
      if (name != core::kOptedOut && device.get<Reachability>().isReachable())
        rounds::postBadges(device);
    }
  }
  return showScore(mode);
}

std::optional<double> ComboEndDialog::showScore(const core::PlayMode& mode) {
  auto& s = owner_->device().get<core::SharedState>();
  wordLover_->setActive(false);
  const ComboDialog dialog = comboScoreDialog({.play = mode.play,
                                               .yourComboScore = s.yourComboScore,
                                               .deviceComboScore = s.deviceComboScore,
                                               .yourTotalComboScore = s.yourTotalComboScore,
                                               .deviceTotalComboScore = s.deviceTotalComboScore,
                                               .yourScore = s.yourScore,
                                               .opponentScore = s.opponentScore});
  if (!dialog.percentageLine.empty()) levels_->text().string = dialog.percentageLine;
  // A live match's totals come back with the last round added, so a repeated call would add it
  // twice; in other modes the same values return.
  s.yourComboScore = dialog.yourComboScore;
  s.deviceComboScore = dialog.deviceComboScore;
  text_->string = dialog.text;
  exitDefinition_->setActive(false);
  close_->setActive(true);
  dialog_->setActive(true);
  // No value tells the caller to leave its own percentage as it is.
  if (mode.freePlay()) return std::nullopt;
  return dialog.dpercentage;
}

void ComboEndDialog::closeComboScore() {
  auto& device = owner_->device();
  auto& s = device.get<core::SharedState>();
  // The namespace is needed because the member of the same name hides the free function.
  const ComboClose close = anagrams::closeComboScore(s);
  dialog_->setActive(false);
  close_->setActive(false);
  exitDefinition_->setActive(true);
  if (close.levelPanelShown) levels_->panel().setActive(true);
  s.comboMatch = close.mode.comboMatch;
  s.comboRound = close.mode.comboRound;
  awarded_ = false;
  if (close.postComboPercentage)
    rounds::postPercentageOrAskForName(device, owner_->scene().script<core::NamePrompt>(),
                                       Game::combo,
                                       /*askOnlyOnline=*/true);
  if (close.timeLimit) s.timeLimit = float(*close.timeLimit);
  if (close.deviceComboScoreReset) s.deviceComboScore = 0;
  // Left to the end so that the state is reset before the results open.
  if (close.toResults) device.get<community::RoundPosts>().showComboChallengeResults();
}

}  // namespace quorvalle::anagrams
