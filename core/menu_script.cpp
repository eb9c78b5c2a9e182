#include "core/menu_script.h"

#include "core/coins.h"
#include "core/display_name.h"
#include "core/name_prompt.h"
#include "core/profile.h"
#include "core/rewarded_ad.h"
#include "core/shared_state.h"
#include "engine/device.h"
#include "platform/analytics.h"
#include "platform/config.h"
#include "platform/deep_links.h"
#include "platform/online_services.h"
#include "platform/region.h"
#include "platform/rewarded_ads.h"
#include "platform/treedb/tree_database.h"
#include "online/match_session.h"

namespace quorvalle::core {

namespace {
constexpr engine::Colour kRed{255, 0, 0, 255};
constexpr engine::Colour kBlack{0, 0, 0, 255};
}  // namespace

SharedState& MenuScript::state() const { return device().get<SharedState>(); }

void MenuScript::bind(engine::Binder& b) {
  levelPanel_ = &b.object("levelPanel");
  levelText_ = &b.text("levelText");
  infoPanel_ = &b.object("infoPanel");
  timePanel_ = &b.object("timePanel");
  postedGamesPanel_ = &b.object("postedGamesPanel");
  challengePanel_ = &b.object("challengePanel");
  noConnectionPanel_ = &b.object("noConnectionPanel");
  lobbyPanel_ = &b.object("lobbyPanel");
  lobbyText_ = &b.text("lobbyText");
  findPlayerButton_ = &b.object("findPlayerButton");
  inviteTextButton_ = &b.object("inviteTextButton");
  inviteEmailButton_ = &b.object("inviteEmailButton");
  exitMatchButton_ = &b.object("exitMatchButton");
  exitLobbyButton_ = &b.object("exitLobbyButton");
  startMatchButton_ = &b.object("startMatchButton");
  waitingPanel_ = &b.object("waitingPanel");
  gamePickerPanel_ = &b.object("gamePickerPanel");
  playDeviceButton_ = &b.button("playDeviceButton");
  playDeviceLabel_ = &b.text("playDeviceButton");
  freePlayLabel_ = &b.text("freePlayButton");
  coinsText_ = &b.text("coinsText");
  coinsAnimator_ = &b.animator("coins");

  b.handler("lettersClicked", [this] { lettersClicked(); });
  b.handler("numbersClicked", [this] { numbersClicked(); });
  b.handler("conundrumClicked", [this] { conundrumClicked(); });
  b.handler("wordMixClicked", [this] { wordMixClicked(); });
  b.handler("comboClicked", [this] { comboClicked(); });
  b.handler("playDeviceClicked", [this](engine::Button& pressed) { playDeviceClicked(pressed); });
  b.handler("freePlayClicked", [this](engine::Button& pressed) { freePlayClicked(pressed); });
  b.handler("cancelFreePlay", [this] { cancelFreePlay(); });
  b.handler("timeClicked", [this](engine::Button& pressed) { timeClicked(pressed); });
  b.handler("postedGamesClicked", [this] { postedGamesClicked(); });
  b.handler("cancelPostedGamesClicked", [this] { cancelPostedGamesClicked(); });
  b.handler("challengeGamesClicked", [this] { challengeGamesClicked(); });
  b.handler("cancelClicked", [this] { cancelClicked(); });
  b.handler("infoClicked", [this] { infoClicked(); });
  b.handler("exitInfo", [this] { exitInfo(); });
  b.handler("okLevel", [this] { okLevel(); });
  b.handler("closeApplication", [this] { closeApplication(); });
  b.handler("closeNoConnection", [this] { noConnectionPanel_->setActive(false); });
}

// ---- Lifecycle ----

void MenuScript::awake() { state().dayOfYear = utcDate(device().clock().now()).dayOfYear; }

void MenuScript::start() {
  auto& s = state();
  auto& prefs = device().get<PreferenceStore>();
  namePrompt_ = scene().script<NamePrompt>();
  if (!s.playingMultiplayer) {
    // A count-up still running from the last scene pays out before the profile is read again,
    // so the coins already counted are not lost with the reload.
    settleCountUp(s, prefs);
    getUserDefaults(s, prefs);
    device().get<RewardedAds>().initialise([] {});
    someoneWaiting = false;
    if (!s.levelInfoShown) {
      s.levelInfoShown = true;
      levelPanel_->setActive(true);
      levelText_->string += " \n \n Current Letter Level " + std::to_string(s.letterLevel) +
                            " \n Current Number Level " + std::to_string(s.numberLevel) +
                            " \n Current Conundrum Level " + std::to_string(s.conundrumLevel);
      checkOnlineServices();
      createAndLoadRewardedAd(device());
    } else {
      checkOnlineServices();
      if (containsAnyOf(s.displayname.value_or(""), "$#.[]/") && namePrompt_) {
        const std::string message = kNameMessageStoredNameMenu;
        namePrompt_->show(&message);
      }
    }
    device().screen().multiTouchEnabled = false;
    if (s.freePlay) {
      playDeviceLabel_->colour = kBlack;
      freePlayLabel_->colour = kRed;
    } else {
      s.timeLimit = 30;
      s.timerText = "30";
      playDeviceLabel_->colour = kRed;
      freePlayLabel_->colour = kBlack;
    }
  }
  if (s.playingMultiplayer && !s.playerOne) {
    waitingPanel_->setActive(true);
    s.comboMatch = false;
    // FIXME(online play): attach the game-picked listener for player two.
  }
  if (s.playingMultiplayer && s.playerOne) {
    gamePickerPanel_->setActive(true);
    playDeviceButton_->click();
    s.clearModeFlags();
  }
  getCountry();
  if (s.localeVal == "US") freePlayLabel_->string = "Practise Mode";
  showCoins();
}

void MenuScript::update(float) {
  auto& s = state();
  if (s.retrievedposted) {
    device().scenes().load("postedGames");
    s.retrievedposted = false;
  }
  if (s.acceptingMatch) {
    s.acceptingMatch = false;
    // FIXME(online play): the menu's match set-up runs here.
  }
  if (s.gettingDisplayName) {
    if (namePrompt_) namePrompt_->show();
    s.gettingDisplayName = false;
  }
  if (s.playerGone) {
    lobbyPanel_->setActive(true);
    findPlayerButton_->setActive(false);
    inviteTextButton_->setActive(false);
    inviteEmailButton_->setActive(false);
    exitMatchButton_->setActive(false);
    exitLobbyButton_->setActive(true);
    lobbyText_->string = "player has gone";
    s.playerGone = false;
  }
  if (s.gettingCoins) {
    if (countUpStep(s, device().get<PreferenceStore>()) == CountUpStep::kCounted) showCoins();
  }
  if (s.exitingGame) {
    lobbyPanel_->setActive(true);
    waitingPanel_->setActive(false);
    lobbyText_->string = "Your game has been disconnected\n Your Score : " + std::to_string(s.yourGameScore) +
                         "\n Opponents Score : " + std::to_string(s.opponentGameScore);
    exitMatchButton_->setActive(false);
    findPlayerButton_->setActive(false);
    inviteTextButton_->setActive(false);
    inviteEmailButton_->setActive(false);
    startMatchButton_->setActive(false);
    exitLobbyButton_->setActive(true);
    s.exitingGame = false;
  }
}

void MenuScript::onApplicationQuit() { settleCountUp(state(), device().get<PreferenceStore>()); }

// ---- Online services and region ----

void MenuScript::checkOnlineServices() {
  engine::Device& dev = device();
  dev.get<ReadinessCheck>().checkReadiness([&dev](ReadinessStatus status) {
    auto& s = dev.get<SharedState>();
    if (status != ReadinessStatus::kAvailable) {
      dev.log().error("Could not resolve all online dependencies: " + std::string(readinessStatusName(status)));
      s.onlineServicesReady = flagText(false);
      return;
    }
    s.onlineServicesReady = flagText(true);
    // Links are handled once each: one subscription for the whole process.
    if (!s.receivedLinks.active())
      s.receivedLinks = dev.get<DeepLinks>().subscribe(
          [&dev](const std::string& link) { dev.log().debug("received link " + link); });
    auto placeholders = [](auto& cache, auto model) {
      if (!cache) cache.emplace(14, model);
    };
    placeholders(s.letterChallengeData, placeholderRecord<lettersModel>());
    placeholders(s.advancedLetterChallengeData, placeholderRecord<lettersModel>());
    placeholders(s.numberChallengeData, placeholderRecord<numbersModel>());
    placeholders(s.advancedNumberChallengeData, placeholderRecord<numbersModel>());
    placeholders(s.supremeNumberChallengeData, placeholderRecord<numbersModel>());
    placeholders(s.advancedSupremeNumberChallengeData, placeholderRecord<numbersModel>());
    s.comboData.assign(7, TextList{kNoPlayersYet});
    s.advancedComboData.assign(7, TextList{kNoPlayersYet});
    if (s.displayname != kOptedOut) {
      s.onlineServicesReady = flagText(true);
      // FIXME(community data): the start-up reads of the community caches are issued here.
    }
  });
}

void MenuScript::getCountry() { state().localeVal = device().get<Region>().regionCode(); }

// ---- Game choices ----

void MenuScript::pickGame(const char* game, const char* selectionPath, const char* sceneName) {
  auto& s = state();
  if (s.playingMultiplayer) {
    if (s.playerOne && s.gameReference) {
      auto& db = device().get<TreeDatabase>();
      auto node = db.reference(*s.gameReference);
      node.child("gamePicked").setValue(game);
      db.reference(*s.gameReference + "/" + selectionPath).setValue("none");
    }
    device().get<online::MatchSession>().gamePicked();
  }
  device().scenes().load(sceneName);
}

void MenuScript::lettersClicked() { pickGame("letters", "letterSelection/letters", "letters"); }
void MenuScript::numbersClicked() { pickGame("numbers", "selectedNumbers", "numbers"); }

void MenuScript::conundrumClicked() {
  if (!state().wordLists) return;
  pickGame("conundrum", "randomNumberSelection/conundrum", "conundrum");
}

void MenuScript::wordMixClicked() {
  if (!state().wordLists) return;
  pickGame("wordmix", "randomNumberSelection/conundrum", "wordmix");
}

void MenuScript::comboClicked() {
  auto& s = state();
  recordEvent("combopicked");
  if (s.playingMultiplayer && s.gameReference)
    device().get<TreeDatabase>().reference(*s.gameReference + "/gamePicked").setValue("combo");
  s.comboMatch = true;
  s.comboRound = 0;
  s.deviceComboScore = 0;
  s.yourComboScore = 0;
  lettersClicked();
}

// ---- Opponent and clock ----

void MenuScript::playDeviceClicked(engine::Button& /*pressed*/) { playAgainstDevice(); }

// Back to rounds against the device: their 30-second clock, free play off.
void MenuScript::playAgainstDevice() {
  auto& s = state();
  s.timeLimit = 30;
  s.timerText = "30";
  s.freePlay = false;
  s.noTimeLimits = false;
  playDeviceLabel_->colour = kRed;
  freePlayLabel_->colour = kBlack;
}

void MenuScript::freePlayClicked(engine::Button& pressed) {
  auto& s = state();
  recordEvent("freeplay");
  // FIXME(community data): the administrator's posted-games maintenance runs here.
  timePanel_->setActive(true);
  s.freePlay = true;
  if (auto* label = pressed.object().get<engine::Text>()) label->colour = kRed;
  playDeviceLabel_->colour = kBlack;
}

// Cancel leaves free play as choosing the device does, clock included.
void MenuScript::cancelFreePlay() {
  timePanel_->setActive(false);
  playAgainstDevice();
}

void MenuScript::timeClicked(engine::Button& pressed) {
  auto& s = state();
  timePanel_->setActive(false);
  const std::string& tag = pressed.object().tag;
  if (tag == "0") {
    s.noTimeLimits = true;
  } else if (tag == "1") {
    s.noTimeLimits = false;
    s.timeLimit = 60;
    s.timerText = "60";
  } else if (tag == "2") {
    s.noTimeLimits = false;
    s.timeLimit = 180;
    s.timerText = "180";
  }
}

// ---- Posted games and daily challenges (their choices come with the community data) ----

void MenuScript::postedGamesClicked() {
  if (!device().get<Reachability>().isReachable()) {
    noConnectionPanel_->setActive(true);
    return;
  }
  if (!hasChosenName(state().displayname.value_or(""))) {
    if (namePrompt_) namePrompt_->show();
    return;
  }
  playDeviceButton_->click();
  postedGamesPanel_->setActive(true);
}

void MenuScript::cancelPostedGamesClicked() {
  device().get<TreeDatabase>().reference("livePlayers").child(state().playerKey()).removeValue();
  postedGamesPanel_->setActive(false);
}

void MenuScript::challengeGamesClicked() {
  auto& s = state();
  s.dayOfYear = utcDate(device().clock().now()).dayOfYear;
  s.updatedYesterdaysPlayers = false;
  s.updatedYesterdaysAdvancedPlayers = false;
  // FIXME(community data): yesterday's combo boards are read here.
  if (!device().get<Reachability>().isReachable()) {
    noConnectionPanel_->setActive(true);
    return;
  }
  if (!hasChosenName(s.displayname.value_or(""))) {
    if (namePrompt_) namePrompt_->show();
    return;
  }
  playDeviceButton_->click();
  challengePanel_->setActive(true);
}

void MenuScript::cancelClicked() { challengePanel_->setActive(false); }

// ---- Panels and quitting ----

void MenuScript::infoClicked() { infoPanel_->setActive(true); }
void MenuScript::exitInfo() { infoPanel_->setActive(false); }

void MenuScript::okLevel() {
  levelPanel_->setActive(false);
  if (containsAnyOf(state().displayname.value_or(""), "$#[]/") && namePrompt_) {
    const std::string message = kNameMessageLevelPanel;
    namePrompt_->show(&message);
  }
}

void MenuScript::closeApplication() { device().quit(); }

void MenuScript::showCoins() { coinsText_->string = std::to_string(state().totalCoins); }

void MenuScript::recordEvent(const char* content) {
  if (isOn(state().onlineServicesReady)) device().get<Analytics>().logSelectContent(content);
}

}  // namespace quorvalle::core
