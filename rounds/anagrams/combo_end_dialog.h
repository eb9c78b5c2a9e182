// ComboEndDialog: the conundrum's end of a combo match — the match's combo badges (once per
// match), then the combo score dialog (the definition panel with its own close button), and its
// close, which ends the match and posts the lifetime combo percentage. The rules are combo_end.h;
// this part shows them. Owned by the conundrum scene, bound from its bind(). Main thread only.
//
// Objects: definitionAlert with definitionText, exitDefinitionButton, closeComboScoreButton,
// wordLoverButton. Handler it declares: closeComboScore.
#pragma once

#include <optional>

#include "engine/script.h"
#include "core/play_mode.h"
#include "rounds/anagrams/combo_end.h"

namespace quorvalle::rounds {
class RoundNotices;
class LevelPanel;
}  // namespace quorvalle::rounds

namespace quorvalle::anagrams {

class ComboEndDialog {
 public:
  void bind(engine::Script& owner, engine::Binder& b, rounds::RoundNotices& notices,
            rounds::LevelPanel& levels);

  // The combo end step of a match against the device: `badges` once per match, then the dialog.
  std::optional<double> showBadgesThenScore(ComboBadges badges, const core::PlayMode& mode);
  // Opens the dialog. Returns the lifetime combo percentage it shows (none in free play).
  std::optional<double> showScore(const core::PlayMode& mode);
  void closeComboScore();

 private:
  engine::Script* owner_ = nullptr;
  rounds::RoundNotices* notices_ = nullptr;
  rounds::LevelPanel* levels_ = nullptr;
  bool awarded_ = false;  // the match's badges are given once
  engine::SceneObject* dialog_ = nullptr;
  engine::Text* text_ = nullptr;
  engine::SceneObject* exitDefinition_ = nullptr;
  engine::SceneObject* close_ = nullptr;
  engine::SceneObject* wordLover_ = nullptr;
};

}  // namespace quorvalle::anagrams
