#include "rounds/common/round_rewards.h"

#include "core/coins.h"
#include "core/rewarded_ad.h"
#include "core/shared_state.h"
#include "core/profile.h"
#include "engine/device.h"
#include "platform/preference_store.h"
#include "rounds/common/round_rules.h"

namespace quorvalle::rounds {

namespace {
constexpr const char* kEarnText =
    "You can also get 20 coins by beating device in any game 5 times in a row!\n Each consecutive day "
    "you play you are rewarded with 50 coins. You can also watch an ad to receive 20 coins";
constexpr const char* kEarnTextWithBlank =
    "You can also get 20 coins by beating device in any game 5 times in a row! \nEach consecutive day "
    "you play you are rewarded with 50 coins. You can also watch an ad to receive 20 coins";
}  // namespace

core::SharedState& RoundRewards::state() const { return owner_->device().get<core::SharedState>(); }

void RoundRewards::bind(engine::Script& owner, engine::Binder& b, RoundRewardSettings settings) {
  owner_ = &owner;
  settings_ = std::move(settings);
  coinsAlert_ = &b.object("coinsAlert");
  coinsAlertText_ = &b.text("coinsAlertText");
  coins_ = &b.object("coins");
  coinsText_ = &b.text("coinsText");
  coinsAnimator_ = &b.animator("coins");
  claimcoins_ = &b.object("claimcoins");
  doublecoins_ = &b.object("doublecoins");
  levelInstructions_ = &b.text("levelInstructions");
  buyCoinsAlert_ = &b.object("buyCoinsAlert");
  buyCoinsText_ = &b.text("buyCoinsText");
  watchAdButton_ = &b.object("watchAdButton");
  cancelbuycoins_ = &b.object("cancelbuycoins");
  clockAnimator_ = &b.animator("videoPlay");
  clockTick_ = &b.audio("videoPlay");
  sounds_ = &b.audio("sounds");
  b.handler("coinAlertOKClicked", [this] { coinAlertOKClicked(); });
  b.handler("claimCoins", [this] { claimCoins(); });
  b.handler("doubleCoins", [this] { doubleCoins(); });
  b.handler("playRewardedVideo", [this] { playRewardedVideo(); });
  b.handler("cancelCoinsPurchase", [this] { cancelCoinsPurchase(); });
}

void RoundRewards::playSound(const char* clip) {
  if (core::isOff(state().soundsMuted)) sounds_->playOneShot(clip);
}

void RoundRewards::showBalance() { coinsText_->string = std::to_string(state().totalCoins); }

void RoundRewards::addCoins() {
  auto& s = state();
  auto& prefs = owner_->device().get<PreferenceStore>();
  playSound("coin");
  const StreakStep step = rounds::addCoins(s.streak);
  s.streak = step.streak;
  switch (step.event) {
    case StreakEvent::notice:
      coinsAlertText_->string = std::string(kStreakNoticeText);
      coinsAlertText_->colour = engine::Colour{0, 0, 0, 255};
      coinsAlert_->setActive(true);
      if (settings_.hideCounterOnNotice) coins_->setActive(false);
      break;
    case StreakEvent::reward:
      if (settings_.streakRewardAtOnce) {
        s.totalCoins += step.coins;
        coinsAlertText_->string = std::string(kStreakRewardAtOnceText);
        coinsAlert_->setActive(true);
        core::store(s, prefs, &core::SharedState::totalCoins);
        showBalance();
        playSound("coin");
        break;
      }
      startStreakCountUp(step.coins);
      coinsAlertText_->string = std::string(kStreakRewardText);
      coinsAnimator_->setEnabled(true);
      coinsAlert_->setActive(true);
      core::store(s, prefs, &core::SharedState::totalCoins);
      playSound("fifty");
      break;
    case StreakEvent::none:
      if (settings_.checkLevels) settings_.checkLevels();
      break;
  }
  core::store(s, prefs, &core::SharedState::totalCoins);
}

void RoundRewards::coinAlertOKClicked() {
  coinsAlert_->setActive(false);
  if (settings_.okShowsCoinCounter) coins_->setActive(true);
  if (settings_.checkLevels) settings_.checkLevels();
}

void RoundRewards::claimCoins() {
  auto& s = state();
  core::startCountUp(s, kLevelUpCoins);
  doublecoins_->setActive(true);
  claimcoins_->setActive(false);
  playSound("coin");
  levelInstructions_->string = "Watch an ad and double your coin prize";
  coins_->setActive(false);
  coins_->setActive(true);
  coinsAnimator_->rebind();
  coinsAnimator_->play("count");
  if (settings_.claimStoresBalance) core::store(s, owner_->device().get<PreferenceStore>(), &core::SharedState::totalCoins);
}

void RoundRewards::doubleCoins() {
  state().doublingCoins = true;
  doublecoins_->setActive(false);
  coins_->setActive(false);
  coins_->setActive(true);
  coinsAnimator_->stopPlayback();
  playRewardedVideo();
}

void RoundRewards::playRewardedVideo() { core::showRewardedAd(owner_->device()); }

void RoundRewards::buyCoins() {
  if (core::isOff(state().soundsMuted)) clockTick_->pause();
  clockAnimator_->keepStateOnDisable = true;
  clockAnimator_->setEnabled(false);
  watchAdButton_->setActive(true);
  coins_->setActive(false);
  coins_->setActive(true);
  coinsAnimator_->stopPlayback();
  // The round's need sentence on its own line, then the ways to earn coins.
  buyCoinsText_->string =
      settings_.needSentence + "\n" + (settings_.earnTextBlankBeforeBreak ? kEarnTextWithBlank : kEarnText);
  buyCoinsAlert_->setActive(true);
}

void RoundRewards::cancelCoinsPurchase() {
  auto& s = state();
  buyCoinsAlert_->setActive(false);
  if (core::isOff(s.clockMuted)) clockTick_->unPause();
  clockAnimator_->setEnabled(true);
  showBalance();
  core::store(s, owner_->device().get<PreferenceStore>(), &core::SharedState::totalCoins);
}

void RoundRewards::welcomeBack(engine::SceneObject& notice) {
  auto& s = state();
  auto& prefs = owner_->device().get<PreferenceStore>();
  if (dailyReturnReward(s.dayOfYear, s.dateLastPlayed) > 0) {
    startStreakCountUp(kReturningPlayerCoins);
    coinsAnimator_->setEnabled(true);
    core::store(s, prefs, &core::SharedState::totalCoins);
    playSound("fifty");
    notice.setActive(true);
  }
  s.dateLastPlayed = s.dayOfYear;
  core::store(s, prefs, &core::SharedState::dateLastPlayed);
}

void RoundRewards::startStreakCountUp(int coins) {
  // Added to what may still be counting, so no earned coin is dropped.
  state().coinCounter = std::max(0.f, state().coinCounter) + float(coins);
  gettingStreakCoins_ = true;
}

void RoundRewards::update() {
  auto& s = state();
  auto& prefs = owner_->device().get<PreferenceStore>();
  // In a round the balance is stored on the frame that counts the last coin.
  if (s.gettingCoins) {
    s.coinCounter -= 1;
    s.totalCoins += 1;
    showBalance();
    coinsAnimator_->setEnabled(true);
    playSound("fifty");
    if (s.coinCounter <= 0) {
      core::store(s, prefs, &core::SharedState::totalCoins);
      s.gettingCoins = false;
      cancelbuycoins_->setActive(true);
    }
  }
  if (gettingStreakCoins_) {
    s.coinCounter -= 1;
    s.totalCoins += 1;
    showBalance();
    if (s.coinCounter <= 0) {
      core::store(s, prefs, &core::SharedState::totalCoins);
      gettingStreakCoins_ = false;
    }
  }
}

void RoundRewards::handOver() {
  // The scene's own count-up becomes the shared one, which the next menu or round finishes (and
  // quitting settles): leaving mid-count loses no coin.
  if (!gettingStreakCoins_) return;
  gettingStreakCoins_ = false;
  state().gettingCoins = true;
}

}  // namespace quorvalle::rounds
