/*
 * Pays a round's coin rewards and charges for its actions, working on the balance and the single
 * count-up kept in shared state. Wins, returning players and level-up claims add coins to the
 * count-up, and update(), run once a frame, moves them into the balance. While that count runs,
 * most other paths leave storing to its last frame. Charges go through pay(), which changes the
 * balance directly or opens the shortage dialog. bind() must come before everything else, since it
 * supplies the owner and the scene objects.
 */
#include "rounds/common/round_rewards.h"

#include <cmath>

#include "core/coins.h"
#include "core/rewarded_ad.h"
#include "core/shared_state.h"
#include "core/profile.h"
#include "engine/device.h"
#include "engine/hit_test.h"
#include "platform/preference_store.h"
#include "platform/rewarded_ads.h"
#include "rounds/common/round_rules.h"

namespace quorvalle::rounds {

namespace {
// The two earn texts differ only at the first line break: here the blank follows it, in the other
// it comes before. earnTextBlankBeforeBreak picks between them.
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
  ads_ = b.service<RewardedAds>("the rewarded advertisements");
  adPanel_ = &b.object("rewardedAd");
  adCountdown_ = &b.text("rewardedAdCountdown");
  b.handler("coinAlertOKClicked", [this] { coinAlertOKClicked(); });
  b.handler("claimCoins", [this] { claimCoins(); });
  b.handler("doubleCoins", [this] { doubleCoins(); });
  b.handler("playRewardedVideo", [this] { playRewardedVideo(); });
  b.handler("cancelCoinsPurchase", [this] { cancelCoinsPurchase(); });
}

void RoundRewards::playSound(const char* clip) {
  if (core::soundEffectsOn(state())) sounds_->playOneShot(clip);
}

void RoundRewards::showBalance() { coinsText_->string = std::to_string(state().totalCoins); }

void RoundRewards::addCoins() {
  auto& s = state();
  auto& prefs = owner_->device().get<PreferenceStore>();
  playSound("coin");
  // The qualifier is needed: inside this method a plain addCoins would find the member, which
  // takes no argument, and not the streak rule.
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
        // Paid straight into the balance, so the store after the switch saves it. If another
        // count-up is running, that store is skipped and the count's last frame saves these coins
        // with its own.
        s.totalCoins += step.coins;
        coinsAlertText_->string = std::string(kStreakRewardAtOnceText);
        coinsAlert_->setActive(true);
        showBalance();
        playSound("coin");
        break;
      }
      // Starts the count before the end of the method, so the store there is skipped and a
      // half-counted balance isn't written.
      startStreakCountUp(step.coins);
      coinsAlertText_->string = std::string(kStreakRewardText);
      coinsAnimator_->setEnabled(true);
      coinsAlert_->setActive(true);
      playSound("fifty");
      break;
    case StreakEvent::none:
      if (settings_.checkLevels) settings_.checkLevels();
      break;
  }
  // While coins count up, the count-up stores the final balance once.
  if (!s.gettingCoins) core::store(s, prefs, &core::SharedState::totalCoins);
}

void RoundRewards::coinAlertOKClicked() {
  coinsAlert_->setActive(false);
  if (settings_.okShowsCoinCounter) coins_->setActive(true);
  if (settings_.checkLevels) settings_.checkLevels();
}

void RoundRewards::claimCoins() {
  auto& s = state();
  // The letters round stores the balance reached before its claim starts counting.
  if (settings_.claimStoresBalance && !s.gettingCoins)
    core::store(s, owner_->device().get<PreferenceStore>(), &core::SharedState::totalCoins);
  // Makes the whole count audible from here, including returning-player coins that were still
  // counting quietly.
  quietCount_ = false;
  core::startCountUp(s, kLevelUpCoins);
  doublecoins_->setActive(true);
  claimcoins_->setActive(false);
  playSound("coin");
  levelInstructions_->string = "Watch an ad and double your coin prize";
  // Off and then on, so the counter is activated afresh even when it was already showing, and ends
  // up visible either way.
  coins_->setActive(false);
  coins_->setActive(true);
  coinsAnimator_->rebind();
  coinsAnimator_->play("count");
}

void RoundRewards::doubleCoins() {
  // Set before the advertisement is asked for, so that its reward counts as the doubling: 50
  // coins, not the usual 20.
  state().doublingCoins = true;
  quietCount_ = false;
  doublecoins_->setActive(false);
  coins_->setActive(false);
  coins_->setActive(true);
  coinsAnimator_->stopPlayback();
  playRewardedVideo();
}

void RoundRewards::playRewardedVideo() { core::showRewardedAd(owner_->device()); }

// The caller goes on with its action only on true. With 35 coins and a cost of 10 it passes 25,
// which is stored; with 5 coins it passes nullopt and the dialog opens. The balance must be worked
// out from the current total just before the call, because update() keeps adding coins and an
// older figure would drop those counted since.
bool RoundRewards::pay(std::optional<int> balanceAfter, const char* sound, bool countDown) {
  if (!balanceAfter) {
    buyCoins();
    return false;
  }
  auto& s = state();
  // An unchanged balance means the action cost nothing: no store, pulse or sound, but the caller
  // still gets true.
  if (*balanceAfter != s.totalCoins) {
    s.totalCoins = *balanceAfter;
    core::store(s, owner_->device().get<PreferenceStore>(), &core::SharedState::totalCoins);
    coinsAnimator_->setEnabled(true);
    if (countDown) coinsAnimator_->play("count");
    playSound(sound);
  }
  showBalance();
  return true;
}

void RoundRewards::buyCoins() {
  if (core::isOff(state().soundsMuted)) clockTick_->pause();
  // Set before the animator is disabled, so the clock keeps its place until cancelCoinsPurchase()
  // enables it again.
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
  // A running count-up will store the final balance itself, so writing here is needed only when
  // none runs.
  if (!s.gettingCoins) core::store(s, owner_->device().get<PreferenceStore>(), &core::SharedState::totalCoins);
}

void RoundRewards::welcomeBack(engine::SceneObject& notice) {
  auto& s = state();
  auto& prefs = owner_->device().get<PreferenceStore>();
  // Last played on day 99 and now day 100 pays 50 coins. This must be read before the date is
  // overwritten below, or the two days would always be equal and nothing would be paid.
  if (dailyReturnReward(s.dayOfYear, s.dateLastPlayed) > 0) {
    startStreakCountUp(kReturningPlayerCoins);
    coinsAnimator_->setEnabled(true);
    playSound("fifty");
    notice.setActive(true);
  }
  // Done whether or not coins were paid, so another round scene on the same day doesn't pay again.
  s.dateLastPlayed = s.dayOfYear;
  core::store(s, prefs, &core::SharedState::dateLastPlayed);
}

void RoundRewards::startStreakCountUp(int coins) {
  // The one count-up of the device: added to whatever still counts, so no earned coin is dropped.
  // Counted quietly unless a level-up's coins join it.
  if (!state().gettingCoins) quietCount_ = true;
  // Must follow the check above: starting the count marks it as running, and the check would then
  // never choose the quiet count.
  core::startCountUp(state(), coins);
}

void RoundRewards::showAdvertisement() {
  const bool showing = ads_->isShowing();
  if (!showing) {
    if (adPanel_->activeSelf()) adPanel_->setActive(false);
    return;
  }
  // A full-screen advertisement covers whatever the game opens meanwhile (a pairing's lobby).
  if (!adPanel_->activeSelf() || engine::topDialog(owner_->device().scenes()) != adPanel_)
    adPanel_->bringToFront();
  // Rounded up, so 0.2 seconds left still reads 1 and not 0.
  adCountdown_->string = std::to_string(int(std::ceil(ads_->secondsLeft())));
}

void RoundRewards::update() {
  // Comes before the early return below, so the panel follows the advertisement even when no coins
  // are counting.
  showAdvertisement();
  auto& s = state();
  // One coin a frame, whichever rewards are in the count; the balance is stored on the frame that
  // counts the last coin, once.
  if (!s.gettingCoins) return;
  // Each frame moves one coin from counter to balance, keeping their sum: 100 with 50 to count
  // becomes 101 with 49, and ends at 150.
  s.coinCounter -= 1;
  s.totalCoins += 1;
  showBalance();
  if (!quietCount_) {
    coinsAnimator_->setEnabled(true);
    playSound("fifty");
  }
  if (s.coinCounter <= 0) {
    s.coinCounter = 0;
    s.gettingCoins = false;
    // Cleared with the count, so quietness doesn't carry over into the next one.
    quietCount_ = false;
    core::store(s, owner_->device().get<PreferenceStore>(), &core::SharedState::totalCoins);
    cancelbuycoins_->setActive(true);
  }
}

}  // namespace quorvalle::rounds
