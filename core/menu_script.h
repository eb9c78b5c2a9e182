// menuScript: the menu scene — the first scene of the process and the hub every scene returns
// to. Its start step loads the profile, the word lists and the region, checks the online services
// and prepares the community placeholders; its per-frame step turns flags raised by service
// continuations into screen actions; its buttons choose the opponent, the clock and the game.
// The lobby, the match set-up and the match flags are the lobby overlay's, which the menu carries
// like every scene (online/lobby_overlay.h); during a live match the game buttons hand the pick
// to core::MatchLobby.
//
// Start step on a visit outside a live match:
//
//   awake: dayOfYear from the UTC clock
//   start: profile -> ads initialise -> first visit? level panel, readiness check, rewarded ad
//                                       later visit? readiness check, name prompt if the stored
//                                                    name breaks the rule
//          -> multi-touch off -> free play labels / 30 s -> word lists once -> region
//   readiness check answered "available": placeholders -> the community's start-up reads
//
// The daily-challenge panel:
//
//   challengeGamesClicked: yesterday's combo boards read, panel opened
//     -> letters / numbers kind: already played today? its message, stay
//                                otherwise its read, its flag (15 s when advanced), its round
//     -> combo kind: yesterday's board not in yet? nothing
//                    already played today? its message, stay
//                    top five yesterday and not yet paid today? 50 coins, else the reward's text
//                    -> today's board watched, continue shown -> continueComboChallenge: combo
//     -> cancelClicked: panel hidden
//
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "community/nodes.h"
#include "core/shared_state.h"
#include "engine/script.h"
#include "platform/subscription.h"

namespace quorvalle::core {

class NamePrompt;

// The posted games of the player's choice are in the caches: the menu opens their table (an
// event, so a menu left and entered again before they arrive still opens it).
inline constexpr std::string_view kPostedGamesRetrieved = "retrievedposted";

class MenuScript final : public engine::Script {
 public:
  void bind(engine::Binder& b) override;
  void awake() override;
  void start() override;
  void update(float dt) override;
  void onApplicationQuit() override;

  // The readiness check and its continuation (placeholders, received links, the community fetch).
  void checkOnlineServices();
  void getCountry();

  // ---- Game and mode choices ----
  void lettersClicked();
  void numbersClicked();
  void conundrumClicked();
  void wordMixClicked();
  void comboClicked();
  void playDeviceClicked(engine::Button& pressed);
  void freePlayClicked(engine::Button& pressed);
  void cancelFreePlay();
  void timeClicked(engine::Button& pressed);
  void postedGamesClicked();
  void postedLetterGamesClicked();
  void postedNumberGamesClicked();
  void cancelPostedGamesClicked();
  // ---- Daily challenges ----
  void challengeGamesClicked();
  void challengeLetterGamesClicked();
  void challengeAdvancedLetterGamesClicked();
  void challengeNumberGamesClicked();
  void challengeAdvancedNumberGamesClicked();
  void challengeSupremeNumberGamesClicked();
  void challengeAdvancedSupremeNumberGamesClicked();
  void challengeComboGamesClicked();
  void challengeAdvancedComboGamesClicked();
  void continueComboChallenge();
  void cancelClicked();
  // Today's combo board of the kind kept current while its challenge is played.
  void getCurrentComboChallengeGame();
  void getCurrentAdvancedComboChallengeGame();
  // ---- Links out of the game (core/links.h; the page buttons goToVarnix, goToFacebook,
  // gotToPrivacy and gotToEULA are bound to their pages there) ----
  void sendEmail();
  void inviteOthers();
  // Shuffles `texts` in place: each position from the first to the last swaps with a random one
  // from itself to the last (the device's generator). Nothing in the game calls it yet.
  void reshuffle(TextList& texts);
  // ---- Panels and quitting ----
  void infoClicked();
  void exitInfo();
  void okLevel();
  void closeApplication();

 private:
  void playAgainstDevice();
  SharedState& state() const;
  // A game button: the round's scene, which is also the game's name in a live match's pick.
  void pickGame(Game game);
  void showCoins();
  void recordEvent(const char* content);
  // The online choices (posted games, daily challenges) need the network and a name on the boards;
  // false when the no-connection panel or the name prompt was shown instead.
  bool readyForOnlineChoice();
  void choosePostedGames(Game kind);
  void chooseChallenge(Challenge kind);
  void chooseComboChallenge(bool advanced);
  // The kind's last-played day becomes today (and its weekly total, when it has one, is carried
  // to today), stored together.
  void markChallengePlayed(int32_t SharedState::*lastPlayed, int32_t SharedState::*weeklyTotal);
  // True once the coins are stored with their day and the count-up runs; false (nothing paid)
  // when the store refused them.
  bool payTopFiveReward(bool advanced, int coins);

  engine::Text* levelText_ = nullptr;
  engine::SceneObject* levelPanel_ = nullptr;
  engine::SceneObject* infoPanel_ = nullptr;
  engine::SceneObject* timePanel_ = nullptr;
  engine::SceneObject* postedGamesPanel_ = nullptr;
  engine::SceneObject* challengePanel_ = nullptr;
  engine::Text* challengeText_ = nullptr;
  std::string challengeIntro_;  // the panel's text as the scene gives it
  engine::SceneObject* standardChallenges_ = nullptr;
  engine::SceneObject* advancedChallenges_ = nullptr;
  engine::SceneObject* continueComboButton_ = nullptr;
  engine::SceneObject* cancelChallengeButton_ = nullptr;
  engine::SceneObject* coinsPanel_ = nullptr;
  engine::AudioSource* coinSound_ = nullptr;
  engine::SceneObject* noConnectionPanel_ = nullptr;
  engine::Button* playDeviceButton_ = nullptr;
  engine::Text* playDeviceLabel_ = nullptr;
  engine::Text* freePlayLabel_ = nullptr;
  engine::Text* coinsText_ = nullptr;
  engine::Animator* coinsAnimator_ = nullptr;
  NamePrompt* namePrompt_ = nullptr;
};

}  // namespace quorvalle::core
