// RoundNotices: the two notices every round shows over its board — the badge notice and the
// level-up notice with its coins to claim (the claiming itself is RoundRewards'). Written once;
// each round binds it from its bind(). Main thread only.
//
// Scene objects (assets/scenes/common/badge_notice and level_up_notice): badgeNotice with
// badgeText, levelUpAlert with level5Picture, levelUpText, levelInstructions, claimcoins and
// doublecoins. Handlers it declares: closeBadgeNotice, levelOKClicked.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/script.h"

namespace quorvalle::rounds {

class RoundNotices {
 public:
  // `afterLevelUpClosed`: what the round does when the level-up notice closes (the conundrum
  // goes on with a combo match's end); nothing when empty.
  void bind(engine::Binder& b, std::function<void()> afterLevelUpClosed = {});
  // `offer` runs when the level-up notice's OK is pressed: true when it opened the rating prompt
  // over the notice, which then stays (RoundControls::offerRating).
  void offerRatingFirst(std::function<bool()> offer) { offerRating_ = std::move(offer); }

  // Shows the badge notice with `text`, in `colour` when given (else the text keeps its colour).
  void showBadge(std::string text, std::optional<engine::Colour> colour = std::nullopt);
  void closeBadgeNotice();
  // Shows the level-up notice for reaching `newLevel`: its text, the top level's picture, and the
  // coins to claim (not yet doubled).
  void showLevelUp(std::string text, int newLevel);
  // The level-up notice's OK: the rating prompt first when it is offered, else the notice closes.
  void levelOKClicked();

  engine::SceneObject* badgeNotice() const { return badgeNotice_; }

 private:
  std::function<void()> afterLevelUpClosed_;
  std::function<bool()> offerRating_;
  engine::SceneObject* badgeNotice_ = nullptr;
  engine::Text* badgeText_ = nullptr;
  engine::SceneObject* levelUpAlert_ = nullptr;
  engine::SceneObject* level5Picture_ = nullptr;
  engine::Text* levelUpText_ = nullptr;
  engine::Text* levelInstructions_ = nullptr;
  engine::SceneObject* claimcoins_ = nullptr;
  engine::SceneObject* doublecoins_ = nullptr;
};

}  // namespace quorvalle::rounds
