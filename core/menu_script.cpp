#include "core/menu_script.h"

#include <algorithm>
#include <cmath>

#include "community/caches.h"
#include "community/community.h"
#include "community/formats.h"
#include "core/coins.h"
#include "core/display_name.h"
#include "core/links.h"
#include "core/name_prompt.h"
#include "core/profile.h"
#include "core/rewarded_ad.h"
#include "core/shared_state.h"
#include "engine/device.h"
#include "core/match_lobby.h"
#include "platform/analytics.h"
#include "platform/config.h"
#include "platform/deep_links.h"
#include "platform/online_services.h"
#include "platform/region.h"
#include "platform/rewarded_ads.h"
#include "platform/treedb/tree_database.h"

namespace quorvalle::core {

namespace {
// Red marks the opponent choice in force and black the other one; the two labels are recoloured
// together wherever the choice changes.
constexpr engine::Colour kRed{255, 0, 0, 255};
constexpr engine::Colour kBlack{0, 0, 0, 255};


// The advanced kinds play on a 15-second clock.
void setAdvancedClock(SharedState& s) {
  // The number and its text are separate fields, and the menu changes them as a pair wherever it
  // sets a clock. This must run after the device button's click, which puts both back to 30.
  s.timeLimit = 15;
  s.timerText = "15";
}
}  // namespace

SharedState& MenuScript::state() const { return device().get<SharedState>(); }

void MenuScript::bind(engine::Binder& b) {
  levelPanel_ = &b.object("levelPanel");
  levelText_ = &b.text("levelText");
  infoPanel_ = &b.object("infoPanel");
  timePanel_ = &b.object("timePanel");
  postedGamesPanel_ = &b.object("postedGamesPanel");
  challengePanel_ = &b.object("challengePanel");
  challengeText_ = &b.text("challengeText");
  challengeIntro_ = challengeText_->string;
  standardChallenges_ = &b.object("standardChallenges");
  advancedChallenges_ = &b.object("advancedChallenges");
  continueComboButton_ = &b.object("continueComboButton");
  cancelChallengeButton_ = &b.object("cancelChallengeButton");
  coinsPanel_ = &b.object("coins");
  coinSound_ = &b.audio("coins");
  noConnectionPanel_ = &b.object("noConnectionPanel");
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
  b.handler("postedLetterGamesClicked", [this] { postedLetterGamesClicked(); });
  b.handler("postedNumberGamesClicked", [this] { postedNumberGamesClicked(); });
  b.handler("cancelPostedGamesClicked", [this] { cancelPostedGamesClicked(); });
  b.handler("challengeGamesClicked", [this] { challengeGamesClicked(); });
  b.handler("challengeLetterGamesClicked", [this] { challengeLetterGamesClicked(); });
  b.handler("challengeAdvancedLetterGamesClicked", [this] { challengeAdvancedLetterGamesClicked(); });
  b.handler("challengeNumberGamesClicked", [this] { challengeNumberGamesClicked(); });
  b.handler("challengeAdvancedNumberGamesClicked", [this] { challengeAdvancedNumberGamesClicked(); });
  b.handler("challengeSupremeNumberGamesClicked", [this] { challengeSupremeNumberGamesClicked(); });
  b.handler("challengeAdvancedSupremeNumberGamesClicked", [this] { challengeAdvancedSupremeNumberGamesClicked(); });
  b.handler("challengeComboGamesClicked", [this] { challengeComboGamesClicked(); });
  b.handler("challengeAdvancedComboGamesClicked", [this] { challengeAdvancedComboGamesClicked(); });
  b.handler("continueComboChallenge", [this] { continueComboChallenge(); });
  b.handler("cancelClicked", [this] { cancelClicked(); });
  b.handler("infoClicked", [this] { infoClicked(); });
  b.handler("exitInfo", [this] { exitInfo(); });
  b.handler("okLevel", [this] { okLevel(); });
  b.handler("closeApplication", [this] { closeApplication(); });
  b.handler("sendEmail", [this] { sendEmail(); });
  b.handler("inviteOthers", [this] { inviteOthers(); });
  bindPageLinks(*this, b,
                {{"goToVarnix", &Config::Pages::aboutGame},
                 {"goToFacebook", &Config::Pages::socialPage},
                 {"gotToPrivacy", &Config::Pages::privacyPolicy},
                 {"gotToEULA", &Config::Pages::licenceAgreement}});
  b.handler("closeNoConnection", [this] { noConnectionPanel_->setActive(false); });
  b.event(std::string(kPostedGamesRetrieved), [this] {
    device().scenes().load("postedGames");
    return true;
  });
}

// ---- Lifecycle ----

void MenuScript::awake() { state().dayOfYear = utcDate(device().clock().now()).dayOfYear; }

void MenuScript::start() {
  auto& s = state();
  auto& prefs = device().get<PreferenceStore>();
  namePrompt_ = scene().script<NamePrompt>();
  if (!s.playingMultiplayer()) {
    // A count-up still running from the last scene pays out before the profile is read again,
    // so the coins already counted are not lost with the reload.
    settleCountUp(s, prefs);
    getUserDefaults(s, prefs);
    device().get<RewardedAds>().initialise([] {});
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
    if (s.freePlay()) {
      playDeviceLabel_->colour = kBlack;
      freePlayLabel_->colour = kRed;
    } else {
      s.timeLimit = 30;
      s.timerText = "30";
      playDeviceLabel_->colour = kRed;
      freePlayLabel_->colour = kBlack;
    }
  }
  // During a live match the lobby overlay shows player one the game picker and player two the
  // wait for the pick (online/lobby_overlay.h).
  getCountry();
  if (s.localeVal == "US") freePlayLabel_->string = "Practise Mode";
  showCoins();
}

void MenuScript::update(float) {
  auto& s = state();
  if (s.gettingCoins) {
    if (countUpStep(s, device().get<PreferenceStore>()) == CountUpStep::kCounted) showCoins();
  }
}

// Coins still being counted are paid and stored at once on quitting. With 55 coins shown and 65 to
// go, 120 is stored.
void MenuScript::onApplicationQuit() { settleCountUp(state(), device().get<PreferenceStore>()); }

// ---- Online services and region ----

void MenuScript::checkOnlineServices() {
  engine::Device& dev = device();
  // The answer may arrive after the player has left the menu, so the callback captures the device
  // and fetches the state from it, and never touches this script.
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
          [&dev](const std::string& link) { dev.get<MatchLobby>().linkReceived(link); });
    // The challenge arrays once per process, fresh combo boards every time; then the reads.
    auto& community = dev.get<community::Community>();
    community.writePlaceholders();
    // A player who opted out gets the placeholders but no start-up reads. An unset name differs
    // from the opt-out value, so a new player's reads do start.
    if (s.displayname != kOptedOut) {
      s.onlineServicesReady = flagText(true);
      community.startUpFetch();
    }
  });
}

void MenuScript::getCountry() { state().localeVal = device().get<Region>().regionCode(); }

// ---- Game choices ----

void MenuScript::pickGame(Game game) {
  if (state().playingMultiplayer()) device().get<MatchLobby>().gamePicked(game);
  device().scenes().load(std::string(gameName(game)));
}

void MenuScript::lettersClicked() { pickGame(Game::letters); }
void MenuScript::numbersClicked() { pickGame(Game::numbers); }

void MenuScript::conundrumClicked() {
  if (!state().wordLists) return;
  pickGame(Game::conundrum);
}

void MenuScript::wordMixClicked() {
  if (!state().wordLists) return;
  pickGame(Game::wordMix);
}

void MenuScript::comboClicked() {
  auto& s = state();
  recordEvent("combopicked");
  if (s.playingMultiplayer()) device().get<MatchLobby>().gamePicked(Game::combo);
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
  s.setFreePlay(false);
  s.noTimeLimits = false;
  playDeviceLabel_->colour = kRed;
  freePlayLabel_->colour = kBlack;
}

void MenuScript::freePlayClicked(engine::Button& pressed) {
  auto& s = state();
  recordEvent("freeplay");
  // The configured administrator's choice also clears the posted games beyond the newest 50.
  auto& community = device().get<community::Community>();
  if (community.isAdministrator()) community.removeOldPostedGames();
  timePanel_->setActive(true);
  s.setFreePlay(true);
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
  // The buttons of the time panel share this handler and are told apart by their tag. Tag "0"
  // lifts the limit but keeps the old number, so 180 chosen earlier stays 180 beside noTimeLimits.
  // An unknown tag only closes the panel.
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

// ---- Posted games ----

bool MenuScript::readyForOnlineChoice() {
  // The network is tested before the name, so an offline player sees the connection panel and is
  // not asked for a name first.
  if (!device().get<Reachability>().isReachable()) {
    noConnectionPanel_->setActive(true);
    return false;
  }
  // Returns false even when there is no prompt to show, so no online choice goes ahead without a
  // name.
  if (!hasChosenName(state().displayname.value_or(""))) {
    if (namePrompt_) namePrompt_->show();
    return false;
  }
  return true;
}

void MenuScript::postedGamesClicked() {
  if (!readyForOnlineChoice()) return;
  // Pressing the device button in code runs the same handler as a real press: free play goes off
  // and the clock returns to 30.
  playDeviceButton_->click();
  postedGamesPanel_->setActive(true);
}

// The games are read; once they are in, the menu opens the posted-games table.
void MenuScript::choosePostedGames(Game kind) {
  auto& s = state();
  const bool letters = kind == Game::letters;
  playDeviceButton_->click();
  s.setPostedGame(kind);
  // These two choices are recorded whether or not the online services were found ready.
  device().get<Analytics>().logSelectContent(letters ? "posted Letter Games" : "posted Number Games");
  engine::Events& events = device().events();
  events.withdraw(kPostedGamesRetrieved);  // an earlier choice's games are not this one's
  device().get<community::Community>().readPostedGamesForTable(
      kind, [&events] { events.raise(kPostedGamesRetrieved); });
}

void MenuScript::postedLetterGamesClicked() { choosePostedGames(Game::letters); }
void MenuScript::postedNumberGamesClicked() { choosePostedGames(Game::numbers); }

void MenuScript::cancelPostedGamesClicked() {
  device().get<TreeDatabase>().reference("livePlayers").child(state().playerKey()).removeValue();
  postedGamesPanel_->setActive(false);
}

// ---- Daily challenges ----

void MenuScript::challengeGamesClicked() {
  auto& s = state();
  auto& caches = device().get<community::Caches>();
  auto& community = device().get<community::Community>();
  // Read again because the menu may have stayed open past midnight UTC since awake. The combo
  // choices rely on this value, as they do not refresh the day themselves.
  s.dayOfYear = utcDate(device().clock().now()).dayOfYear;
  // Lowered before the reads are requested; the other way round, a read that answered at once
  // could have its mark wiped. Both boards are requested because the player has not yet chosen
  // between the standard and the advanced combo.
  caches.updatedYesterdaysPlayers = false;
  caches.updatedYesterdaysAdvancedPlayers = false;
  community.getYesterdaysComboChallengeGames();
  community.getYesterdaysAdvancedComboChallengeGames();
  if (!readyForOnlineChoice()) return;
  playDeviceButton_->click();
  // The panel opens as the scene gives it, whatever a combo choice left of it last time.
  challengeText_->string = challengeIntro_;
  standardChallenges_->setActive(true);
  advancedChallenges_->setActive(true);
  cancelChallengeButton_->setActive(true);
  continueComboButton_->setActive(false);
  challengePanel_->setActive(true);
}

void MenuScript::chooseChallenge(Challenge kind) {
  if (!readyForOnlineChoice()) return;
  auto& s = state();
  const ChallengeMembers& members = challengeMembers(kind);
  s.dayOfYear = utcDate(device().clock().now()).dayOfYear;
  const int year = community::yearOfDay(s.dayOfYear, device().clock().now());
  if (auto message = community::alreadyPlayedMessage(kind, s.*members.lastPlayed, s.dayOfYear,
                                                     s.*members.lastPlayedYear, year)) {
    challengeText_->string = *message;
    return;
  }
  device().get<community::Community>().readChallengeDays(kind);
  challengePanel_->setActive(false);
  markChallengePlayed(members.lastPlayed, members.weeklyTotal);
  s.setDailyChallenge(kind);
  if (isAdvanced(kind)) setAdvancedClock(s);
  device().scenes().load(std::string(gameName(challengeGame(kind))));
}

void MenuScript::challengeLetterGamesClicked() { chooseChallenge(Challenge::letters); }
void MenuScript::challengeAdvancedLetterGamesClicked() { chooseChallenge(Challenge::advancedLetters); }
void MenuScript::challengeNumberGamesClicked() { chooseChallenge(Challenge::numbers); }
void MenuScript::challengeAdvancedNumberGamesClicked() { chooseChallenge(Challenge::advancedNumbers); }
void MenuScript::challengeSupremeNumberGamesClicked() { chooseChallenge(Challenge::supremeNumbers); }
void MenuScript::challengeAdvancedSupremeNumberGamesClicked() {
  chooseChallenge(Challenge::advancedSupremeNumbers);
}

void MenuScript::chooseComboChallenge(bool advanced) {
  if (!readyForOnlineChoice()) return;
  auto& s = state();
  const auto outcome = community::comboTopFiveReward(
      advanced, device().get<community::Caches>(), s.playerKey(),
      advanced ? s.lastPlayedAdvancedComboChallenge : s.lastPlayedComboChallenge,
      advanced ? s.received50AdvancedCoins : s.received50Coins, s.dayOfYear,
      advanced ? s.lastPlayedAdvancedComboChallengeYear : s.lastPlayedComboChallengeYear,
      community::yearOfDay(s.dayOfYear, device().clock().now()));
  using Step = community::TopFiveOutcome::Step;
  if (outcome.step == Step::kWaiting) return;  // yesterday's board is not in yet: press again
  // The reward's message says the coins were received: it shows only once they are stored. A
  // reward that could not be stored shows nothing and pays nothing.
  const bool shown = outcome.step != Step::kRewarded || payTopFiveReward(advanced, outcome.coins);
  challengeText_->string = shown ? outcome.message : std::string();
  if (outcome.step == Step::kAlreadyPlayed) {
    if (advanced) cancelChallengeButton_->setActive(true);
    return;
  }
  if (advanced)
    getCurrentAdvancedComboChallengeGame();
  else
    getCurrentComboChallengeGame();
  standardChallenges_->setActive(false);
  advancedChallenges_->setActive(false);
  cancelChallengeButton_->setActive(false);
  continueComboButton_->setActive(true);
  if (advanced) setAdvancedClock(s);
  s.setDailyChallenge(advanced ? Challenge::advancedCombo : Challenge::combo);
}

// The reward's coins are stored together with the day they were paid for, before the count-up
// shows them: leaving during the count-up loses neither, and the reward is never paid twice.
bool MenuScript::payTopFiveReward(bool advanced, int coins) {
  auto& s = state();
  auto& prefs = device().get<PreferenceStore>();
  int32_t SharedState::*rewardDay = advanced ? &SharedState::received50AdvancedCoins : &SharedState::received50Coins;
  const int32_t pending = s.gettingCoins ? int32_t(std::ceil(std::max(0.f, s.coinCounter))) : 0;
  const PreferenceValue batch[] = {
      {std::string(profileKey(&SharedState::totalCoins)), int32_t(s.totalCoins + pending + coins)},
      {std::string(profileKey(rewardDay)), int32_t(s.dayOfYear)},
  };
  if (!prefs.setAll(batch)) {
    device().log().error("the combo reward could not be stored; it is not paid now");
    return false;
  }
  s.*rewardDay = s.dayOfYear;
  startCountUp(s, coins);
  coinsPanel_->setActive(true);
  coinsAnimator_->play("count");
  if (soundEffectsOn(s)) coinSound_->play();
  return true;
}

void MenuScript::challengeComboGamesClicked() { chooseComboChallenge(false); }
void MenuScript::challengeAdvancedComboGamesClicked() { chooseComboChallenge(true); }

void MenuScript::getCurrentComboChallengeGame() { device().get<community::Community>().attachComboListener(false); }
void MenuScript::getCurrentAdvancedComboChallengeGame() {
  device().get<community::Community>().attachComboListener(true);
}

void MenuScript::continueComboChallenge() {
  auto& s = state();
  challengePanel_->setActive(false);
  s.dayOfYear = utcDate(device().clock().now()).dayOfYear;
  const bool advanced = s.dailyChallenge() == Challenge::advancedCombo;
  markChallengePlayed(challengeMembers(advanced ? Challenge::advancedCombo : Challenge::combo).lastPlayed, nullptr);
  comboClicked();
}

// A daily challenge counts as played today as soon as its round opens and shows the day's draw:
// leaving it, or closing the game, before it ends never gives the same puzzle again. Nothing is
// posted for such a round. Its week's total takes the day as one of no points (starting again as a
// finished round would), so the round's own result, if it comes, adds to the week it belongs to.
void MenuScript::markChallengePlayed(int32_t SharedState::*lastPlayed, int32_t SharedState::*weeklyTotal) {
  auto& s = state();
  const UtcTime now = device().clock().now();
  // The day of the year carries no year: the year is kept beside it, so that the same day next
  // year is a day like any other.
  int32_t SharedState::*year = lastPlayedYear(lastPlayed);
  const int32_t thisYear = community::yearOfDay(s.dayOfYear, now);
  std::vector<PreferenceValue> batch{{std::string(profileKey(lastPlayed)), int32_t(s.dayOfYear)},
                                     {std::string(profileKey(year)), thisYear}};
  int32_t total = 0;
  if (weeklyTotal) {
    total = community::weeklyChallengeTotal(s.*weeklyTotal, s.*lastPlayed, 0, device().get<Culture>(), now,
                                            s.*year);
    batch.push_back({std::string(profileKey(weeklyTotal)), total});
  }
  // Held for this visit even when the store refuses it, so the round cannot be chosen again now.
  if (!device().get<PreferenceStore>().setAll(batch))
    device().log().error("the daily challenge's day could not be stored");
  s.*lastPlayed = s.dayOfYear;
  s.*year = thisYear;
  if (weeklyTotal) s.*weeklyTotal = total;
}

void MenuScript::cancelClicked() { challengePanel_->setActive(false); }

// ---- Links out of the game ----

void MenuScript::sendEmail() {
  sendFeedbackEmail(device());
}
void MenuScript::inviteOthers() {
  // The namespace is needed: inside this class the plain name finds the member function, which
  // hides the free function of the same name.
  core::inviteOthers(device());
}

void MenuScript::reshuffle(TextList& texts) {
  auto& random = device().random();
  const int n = int(texts.size());
  // The upper bound n is excluded. For three texts the partner comes from positions 0 to 2, then 1
  // to 2, then 2 alone, so a text may stay where it is. Starting the range at 0 each time would
  // favour some orders. An empty list skips the loop.
  for (int i = 0; i < n; ++i) std::swap(texts[size_t(i)], texts[size_t(random.range(i, n))]);
}

// ---- Panels and quitting ----

void MenuScript::infoClicked() { infoPanel_->setActive(true); }
void MenuScript::exitInfo() { infoPanel_->setActive(false); }

void MenuScript::okLevel() {
  levelPanel_->setActive(false);
  // The full stop is not among the symbols tested here, unlike in start: "Dr.Quinn" passes now and
  // is prompted on a later visit, while "Cash$Money" is prompted at once.
  if (containsAnyOf(state().displayname.value_or(""), "$#[]/") && namePrompt_) {
    const std::string message = kNameMessageLevelPanel;
    namePrompt_->show(&message);
  }
}

void MenuScript::closeApplication() { device().quit(); }

void MenuScript::showCoins() { coinsText_->string = std::to_string(state().totalCoins); }

void MenuScript::recordEvent(const char* content) {
  // Events are dropped, not queued, while the online services are not marked ready, so a choice
  // made before the readiness answer leaves no record.
  if (isOn(state().onlineServicesReady)) device().get<Analytics>().logSelectContent(content);
}

}  // namespace quorvalle::core
