// menuScript: the menu scene — the first scene of the process and the hub every scene returns
// to. Its start step loads the profile, the word lists and the region, checks the online services
// and prepares the community placeholders; its per-frame step turns flags raised by service
// continuations into screen actions; its buttons choose the opponent, the clock and the game.
//
// Start step on a visit outside a live match:
//
//   awake: dayOfYear from the UTC clock
//   start: profile -> ads initialise -> first visit? level panel, readiness check, rewarded ad
//                                       later visit? readiness check, name prompt if the stored
//                                                    name breaks the rule
//          -> multi-touch off -> free play labels / 30 s -> word lists once -> region
//
// Main thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/script.h"
#include "platform/subscription.h"

namespace quorvalle::core {

struct SharedState;
class NamePrompt;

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
  void cancelPostedGamesClicked();
  void challengeGamesClicked();
  void cancelClicked();
  // ---- Panels and quitting ----
  void infoClicked();
  void exitInfo();
  void okLevel();
  void closeApplication();

  bool someoneWaiting = false;

 private:
  void playAgainstDevice();
  SharedState& state() const;
  void pickGame(const char* game, const char* selectionPath, const char* scene);
  void showCoins();
  void recordEvent(const char* content);

  engine::Text* levelText_ = nullptr;
  engine::SceneObject* levelPanel_ = nullptr;
  engine::SceneObject* infoPanel_ = nullptr;
  engine::SceneObject* timePanel_ = nullptr;
  engine::SceneObject* postedGamesPanel_ = nullptr;
  engine::SceneObject* challengePanel_ = nullptr;
  engine::SceneObject* noConnectionPanel_ = nullptr;
  engine::SceneObject* lobbyPanel_ = nullptr;
  engine::SceneObject* waitingPanel_ = nullptr;
  engine::SceneObject* gamePickerPanel_ = nullptr;
  engine::Text* lobbyText_ = nullptr;
  engine::SceneObject* findPlayerButton_ = nullptr;
  engine::SceneObject* inviteTextButton_ = nullptr;
  engine::SceneObject* inviteEmailButton_ = nullptr;
  engine::SceneObject* exitMatchButton_ = nullptr;
  engine::SceneObject* exitLobbyButton_ = nullptr;
  engine::SceneObject* startMatchButton_ = nullptr;
  engine::Button* playDeviceButton_ = nullptr;
  engine::Text* playDeviceLabel_ = nullptr;
  engine::Text* freePlayLabel_ = nullptr;
  engine::Text* coinsText_ = nullptr;
  engine::Animator* coinsAnimator_ = nullptr;
  NamePrompt* namePrompt_ = nullptr;
};

}  // namespace quorvalle::core
