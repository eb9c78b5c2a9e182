// RoundRewards: the coin handlers every round scene carries — the win-streak reward and its
// notice, the level-up coins and their doubling by a rewarded advertisement, the coin-shortage
// dialog that opens when an action costs more coins than the player has, and the per-frame
// count-up (one for every reward of the device). Written once; each round scene binds it with its own settings (need sentence, what
// its copy does differently). Main thread only.
//
// Scene objects it needs: coinsAlert (notice) with coinsAlertText, coins (the coin counter, with
// its animator) with coinsText, claimcoins, doublecoins, levelInstructions, buyCoinsAlert with
// buyCoinsText, watchAdButton, cancelbuycoins, videoPlay (the clock: animator and tick), sounds,
// rewardedAd with rewardedAdCountdown (the advertisement while it shows).
// Handlers it declares: coinAlertOKClicked, claimCoins, doubleCoins, playRewardedVideo,
// cancelCoinsPurchase.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/script.h"

namespace quorvalle {
class RewardedAds;
}

namespace quorvalle::core {
struct SharedState;
}

namespace quorvalle::rounds {

struct RoundRewardSettings {
  // The first sentence of the coin-shortage dialog: what the coins were for (its own line).
  std::string needSentence;
  // The level check of the round; run when a notice closes or when no notice was shown.
  std::function<void()> checkLevels = nullptr;
  bool claimStoresBalance = true;  // the letters round stores the balance before counting up
  bool okShowsCoinCounter = false; // numbers, conundrum and word mix show the counter again
  bool hideCounterOnNotice = false;  // the conundrum hides the counter with the third-win notice
  bool earnTextBlankBeforeBreak = false;  // the conundrum's dialog text
  // The word mix pays the fifth win's coins at once (no count-up) with its own notice text.
  bool streakRewardAtOnce = false;
};

class RoundRewards {
 public:
  // Called from the round's bind(): looks up the objects and declares the handlers.
  void bind(engine::Script& owner, engine::Binder& b, RoundRewardSettings settings);

  // `addCoins`: a win against the device (outside the daily challenges that pay 2 coins).
  void addCoins();
  void coinAlertOKClicked();
  void claimCoins();
  void doubleCoins();
  void playRewardedVideo();
  // An action that costs coins (hint, shuffle): `balanceAfter` is what its rule leaves, nullopt
  // when the player has too few coins — the coin-shortage dialog opens and false is returned.
  // A changed balance is stored, the counter pulses and `sound` plays; with `countDown` the
  // counter plays its "count" animation too (the letters' shuffle, the numbers' swap).
  bool pay(std::optional<int> balanceAfter, const char* sound, bool countDown = false);
  // `buyCoins`: opens the dialog and stops the round clock.
  void buyCoins();
  void cancelCoinsPurchase();
  // `dailyReturnReward`, at a round scene's start: a player back on the day after the last day
  // played gets 50 coins counted up, with `notice` shown; today becomes the last day played.
  void welcomeBack(engine::SceneObject& notice);
  // Adds the returning player's 50 coins or the fifth win's 20 to the device's one count-up
  // (core/coins.h), which also counts the level-up coins and advertisement rewards: overlapping
  // rewards end with exactly their sum counted and stored. A count-up still running when the scene
  // goes carries on in the next scene (and quitting settles it).
  void startStreakCountUp(int coins);
  // The count-up, one coin a frame; and the advertisement's panel while one shows.
  void update();

  // Plays a one-shot sound of the round unless sounds are muted.
  void playSound(const char* clip);
  void showBalance();

 private:
  core::SharedState& state() const;
  // The full-screen panel follows the advertising service: shown, on top of every dialog, with
  // the whole seconds left, for as long as an advertisement shows.
  void showAdvertisement();
  engine::Script* owner_ = nullptr;
  RoundRewardSettings settings_;
  bool quietCount_ = false;  // only the round's own rewards count: no sound per coin
  engine::SceneObject* coinsAlert_ = nullptr;
  engine::Text* coinsAlertText_ = nullptr;
  engine::SceneObject* coins_ = nullptr;
  engine::Text* coinsText_ = nullptr;
  engine::Animator* coinsAnimator_ = nullptr;
  engine::SceneObject* claimcoins_ = nullptr;
  engine::SceneObject* doublecoins_ = nullptr;
  engine::Text* levelInstructions_ = nullptr;
  engine::SceneObject* buyCoinsAlert_ = nullptr;
  engine::Text* buyCoinsText_ = nullptr;
  engine::SceneObject* watchAdButton_ = nullptr;
  engine::SceneObject* cancelbuycoins_ = nullptr;
  engine::Animator* clockAnimator_ = nullptr;
  engine::AudioSource* clockTick_ = nullptr;
  engine::AudioSource* sounds_ = nullptr;
  RewardedAds* ads_ = nullptr;
  engine::SceneObject* adPanel_ = nullptr;
  engine::Text* adCountdown_ = nullptr;
};

}  // namespace quorvalle::rounds
