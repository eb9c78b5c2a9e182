/*
 * Fills in and switches the badge and level-up notices, with bind() first because the pointers are
 * null until then.
 */
#include "rounds/common/round_notices.h"

#include "rounds/common/round_rules.h"

namespace quorvalle::rounds {

void RoundNotices::bind(engine::Binder& b, std::function<void()> afterLevelUpClosed) {
  afterLevelUpClosed_ = std::move(afterLevelUpClosed);
  badgeNotice_ = &b.object("badgeNotice");
  badgeText_ = &b.text("badgeText");
  levelUpAlert_ = &b.object("levelUpAlert");
  level5Picture_ = &b.object("level5Picture");
  levelUpText_ = &b.text("levelUpText");
  levelInstructions_ = &b.text("levelInstructions");
  claimcoins_ = &b.object("claimcoins");
  doublecoins_ = &b.object("doublecoins");
  b.handler("closeBadgeNotice", [this] { closeBadgeNotice(); });
  b.handler("levelOKClicked", [this] { levelOKClicked(); });
}

void RoundNotices::showBadge(std::string text, std::optional<engine::Colour> colour) {
  badgeText_->string = std::move(text);
  if (colour) badgeText_->colour = *colour;
  badgeNotice_->setActive(true);
}

void RoundNotices::closeBadgeNotice() {
  badgeNotice_->setActive(false);
}

void RoundNotices::showLevelUp(std::string text, int newLevel) {
  levelUpText_->string = std::move(text);
  // With kTopLevel at 5, reaching level 4 hides the picture and reaching level 5 shows it.
  level5Picture_->setActive(newLevel >= kTopLevel);
  // Undoes what an earlier RoundRewards::claimCoins left behind: it swaps these two buttons and
  // writes the advertisement line into levelInstructions.
  claimcoins_->setActive(true);
  doublecoins_->setActive(false);
  levelInstructions_->string = "";
  levelUpAlert_->setActive(true);
}

void RoundNotices::levelOKClicked() {
  // A true answer leaves the notice open and skips afterLevelUpClosed_, so the next press of OK
  // asks again.
  if (offerRating_ && offerRating_()) return;
  levelUpAlert_->setActive(false);
  if (afterLevelUpClosed_) afterLevelUpClosed_();
}

}  // namespace quorvalle::rounds
