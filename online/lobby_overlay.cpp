#include "online/lobby_overlay.h"

#include <string>

#include "core/display_name.h"
#include "core/name_prompt.h"
#include "core/shared_state.h"
#include "engine/device.h"
#include "engine/scene.h"
#include "platform/deep_links.h"
#include "platform/online_services.h"
#include "platform/region.h"
#include "rounds/common/match_exchange.h"

namespace quorvalle::online {

namespace {

using C = MatchCheck;

constexpr std::string_view kRoundLeave = "exitMultiplayerButton";
constexpr std::string_view kPanelLeave = "exitMultiplayerInLobbyButton";

// Every scene that carries the overlay. The rounds and the menu tell a disconnected player at
// once; the other scenes leave that to the next menu or round, and quitting from them sends no
// exit signal.
// clang-format off
constexpr OverlaySettings kScenes[] = {
  // scene, the order its events are taken in (its first n), n, disconnect message, leave control, leave lobby, quit step,
  // menu, round
  {"menu",               {C::accepted, C::name, C::gone, C::ended}, 4, true,  kPanelLeave, LeaveLobby::menu,  QuitStep::menuOrRound,            true,  false},
  {"letters",            {C::name, C::accepted, C::gone, C::ended}, 4, true,  kRoundLeave, LeaveLobby::round, QuitStep::menuOrRound,            false, true},
  {"numbers",            {C::name, C::accepted, C::gone, C::ended}, 4, true,  kRoundLeave, LeaveLobby::round, QuitStep::menuOrRound,            false, true},
  {"conundrum",          {C::accepted, C::name, C::gone, C::ended}, 4, true,  kRoundLeave, LeaveLobby::round, QuitStep::conundrum,              false, true},
  {"wordmix",            {C::name, C::gone, C::accepted, C::ended}, 4, true,  kRoundLeave, LeaveLobby::round, QuitStep::menuOrRound,            false, true},
  {"settings",           {C::name, C::gone, C::accepted},           3, false, kPanelLeave, LeaveLobby::panel, QuitStep::queueAndInvitationOnly, false, false},
  {"hallOfFame",         {C::name, C::gone, C::accepted},           3, false, kPanelLeave, LeaveLobby::panel, QuitStep::queueAndInvitationOnly, false, false},
  {"leaderboardResults", {C::name, C::gone, C::accepted},           3, false, kPanelLeave, LeaveLobby::panel, QuitStep::queueAndInvitationOnly, false, false},
  {"leaderboards",       {C::name, C::gone, C::accepted},           3, false, kPanelLeave, LeaveLobby::panel, QuitStep::queueAndInvitationOnly, false, false},
  {"postedGames",        {C::name, C::gone, C::accepted},           3, false, kPanelLeave, LeaveLobby::panel, QuitStep::queueAndInvitationOnly, false, false},
  {"results",            {C::name, C::gone, C::accepted},           3, false, kPanelLeave, LeaveLobby::panel, QuitStep::queueAndInvitationOnly, false, false},
  {"stats",              {C::name, C::gone, C::accepted},           3, false, kPanelLeave, LeaveLobby::panel, QuitStep::queueAndInvitationOnly, false, false},
};
constexpr OverlaySettings kOtherScene =
  {"",                   {C::name, C::gone, C::accepted},           3, false, kPanelLeave, LeaveLobby::panel, QuitStep::queueAndInvitationOnly, false, false};
// clang-format on

// A player key is the display name followed by the two-letter region.
std::string_view regionOfKey(std::string_view key) {
  return key.size() < 2 ? std::string_view() : key.substr(key.size() - 2);
}
std::string nameOfKey(std::string_view key) {
  return rounds::shownPeerText(key.size() < 2 ? std::string_view() : key.substr(0, key.size() - 2),
                               rounds::kShownNameLimit);
}

// The flag of a region code; a code with no picture shows none.
void showFlag(engine::Image& flag, std::string_view code) {
  const bool known = isRegionCode(code);
  flag.enabled = known;
  flag.picture = known ? "flag:" + std::string(code) : std::string();
}

std::string_view eventOf(MatchCheck which) {
  switch (which) {
    case MatchCheck::name:
      return kGettingDisplayName;
    case MatchCheck::gone:
      return kPlayerGone;
    case MatchCheck::accepted:
      return kAcceptingMatch;
    case MatchCheck::ended:
      return kExitingGame;
  }
  return {};
}

std::string disconnectedText(const core::SharedState& s) {
  return "Your game has been disconnected\n Your Score : " + std::to_string(s.yourGameScore) +
         "\n Opponents Score : " + std::to_string(s.opponentGameScore);
}

}  // namespace

const OverlaySettings& overlaySettings(std::string_view scene) {
  for (const auto& s : kScenes)
    if (s.scene == scene) return s;
  return kOtherScene;
}

core::SharedState& LobbyOverlay::state() const {
  return device().get<core::SharedState>();
}

void LobbyOverlay::show(engine::SceneObject* o, bool on) {
  if (o) o->setActive(on);
}

// ---- Lifecycle ----

void LobbyOverlay::bind(engine::Binder& b) {
  settings_ = &overlaySettings(scene().name());
  session_ = b.service<MatchSession>("the match session");
  lobby_ = &b.object("lobby");
  instructions_ = &b.text("multiplayerInstructions");
  betaInfo_ = &b.object("betaInfo");
  yourFlag_ = &b.image("yourFlag");
  opponentFlag_ = &b.image("opponentFlag");
  versus_ = &b.object("versus");
  findPlayerButton_ = &b.object("findPlayerButton");
  inviteButton_ = &b.object("inviteButton");
  inviteByEmailButton_ = &b.object("inviteByEmailButton");
  removeMeButton_ = &b.object("removeMeButton");
  startMatchButton_ = &b.object("startMatchButton");
  exitInLobbyButton_ = &b.object(kPanelLeave);
  exitLobbyButton_ = &b.object("exitLobbyButton");
  leaveControl_ = &b.object(settings_->leaveControl);
  if (settings_->round) optOutButton_ = &b.object("optOutButton");
  if (settings_->menu) {
    noConnectionPanel_ = &b.object("noConnectionPanel");
    playDeviceButton_ = &b.button("playDeviceButton");
    waitingPanel_ = &b.object("waitingPanel");
    gamePickerPanel_ = &b.object("gamePickerPanel");
    postedGamesPanel_ = &b.object("postedGamesPanel");
    challengePanel_ = &b.object("challengePanel");
    b.handler("multiPlayerClicked", [this] { multiPlayerClicked(); });
    b.handler("exitMultiplayerAlert", [this] { exitMultiplayerAlert(); });
  }
  // The panel's buttons, the same in every scene (the find and invite buttons are only ever shown
  // in the menu).
  b.handler("getLivePlayers", [this] { getLivePlayers(); });
  b.handler("removeMeFromQueue", [this] { removeMeFromQueue(); });
  b.handler("inviteFriends", [this] { inviteFriends(); });
  b.handler("inviteFriendsByEmail", [this] { inviteFriendsByEmail(); });
  b.handler("StartMatch", [this] { StartMatch(); });
  b.handler("exitMultiplayerinLobby", [this] { exitMultiplayerinLobby(); });
  b.handler("exitLobby", [this] { exitLobby(); });
  // What the match session tells the scene, in this scene's order when several come in one frame;
  // a refusal of the server before the rest.
  b.event(std::string(kServerRefused), [this] {
    if (!takesMatchSteps()) return false;
    showServerRefused();
    return true;
  });
  for (size_t i = 0; i < settings_->checks; ++i) {
    const MatchCheck which = settings_->order[i];
    // Without the disconnect message the match's end is left for the next menu or round.
    if (which == MatchCheck::ended && !settings_->disconnectMessage) continue;
    b.event(std::string(eventOf(which)), [this, which] { return take(which); });
  }
}

void LobbyOverlay::start() {
  namePrompt_ = scene().script<core::NamePrompt>();
  // Loaded over a scene whose panel is open (the hall of fame over a round): that panel stays the
  // one on top.
  for (auto& s : device().scenes().scenes())
    if (auto* below = s->script<LobbyOverlay>(); below && below != this && below->lobby_->activeInHierarchy())
      below->lobby_->bringToFront();
  if (!settings_->menu) {
    // A scene entered during a live match: its panel (player two's wait in a round) leaves the
    // match, never just the lobby — closing it would take the match node away without a word to
    // the partner.
    if (state().playingMultiplayer()) {
      show(exitInLobbyButton_, true);
      show(exitLobbyButton_, false);
    }
    return;
  }
  // Back in the menu during a live match: player one picks the next game, player two waits for
  // the pick.
  auto& s = state();
  if (s.playingMultiplayer() && !s.playerOne) {
    show(waitingPanel_, true);
    s.comboMatch = false;
    session().awaitGamePick();
  }
  if (s.playingMultiplayer() && s.playerOne) {
    show(gamePickerPanel_, true);
    playDeviceButton_->click();
    s.endChosenModes();
  }
}

bool LobbyOverlay::takesMatchSteps() const {
  // With the hall of fame loaded over another scene two overlays run: one panel is shown, the one
  // already open, else the top scene's.
  const LobbyOverlay* top = nullptr;
  for (auto& s : device().scenes().scenes()) {
    auto* o = s->script<LobbyOverlay>();
    if (!o) continue;
    if (o->lobby_->activeInHierarchy()) return o == this;
    top = o;
  }
  return top == this;
}

// The wait is over before it began: nothing to remove or leave, only the lobby to close.
void LobbyOverlay::showServerRefused() {
  show(lobby_, true);
  show(&instructions_->object(), true);
  for (engine::SceneObject* o : {findPlayerButton_, inviteButton_, inviteByEmailButton_, removeMeButton_, betaInfo_,
                                 exitInLobbyButton_, startMatchButton_, versus_})
    show(o, false);
  for (engine::Image* flag : {yourFlag_, opponentFlag_}) show(&flag->object(), false);
  show(exitLobbyButton_, true);
  instructions_->string = kServerRefusedText;
}

void LobbyOverlay::onApplicationQuit() {
  session().quit(settings_->quit);
}

// ---- The match session's events ----

bool LobbyOverlay::take(MatchCheck which) {
  // A name request goes to a scene with a prompt of its own (the hall of fame, over the scene
  // that opened it, leaves it to that one); the match steps to the one overlay that takes them.
  if (which == MatchCheck::name ? !namePrompt_ : !takesMatchSteps()) return false;
  switch (which) {
    case MatchCheck::name:
      namePrompt_->show();
      show(optOutButton_, false);
      return true;
    case MatchCheck::gone:
      show(lobby_, true);
      for (auto* o : {findPlayerButton_, inviteButton_, inviteByEmailButton_, exitInLobbyButton_})
        show(o, false);
      show(exitLobbyButton_, true);
      instructions_->string = kPlayerGoneText;
      break;
    case MatchCheck::accepted:
      show(lobby_, true);
      setupMatch();
      break;
    case MatchCheck::ended:
      showDisconnected();
      break;
  }
  keepPromptOnTop();
  return true;
}

void LobbyOverlay::keepPromptOnTop() {
  if (!namePrompt_ || !namePrompt_->isShown()) return;
  namePrompt_->hide();
  namePrompt_->show();
}

// The match is over: both totals, and only the close button.
void LobbyOverlay::showDisconnected() {
  show(lobby_, true);
  show(waitingPanel_, false);
  // Player one's picker too: it would lie over the message and still offer the match's games.
  show(gamePickerPanel_, false);
  instructions_->string = disconnectedText(state());
  for (auto* o : {exitInLobbyButton_, findPlayerButton_, inviteButton_, inviteByEmailButton_,
                  startMatchButton_})
    show(o, false);
  show(exitLobbyButton_, true);
}

// ---- The match set-up ----

void LobbyOverlay::setupMatch() {
  const Role role = session().setupMatch(settings_->menu ? SetupCopy::menu : SetupCopy::otherScene);
  show(lobby_, true);
  for (auto* o : {postedGamesPanel_, challengePanel_, betaInfo_}) show(o, false);
  showMatched(role);
}

void LobbyOverlay::showMatched(Role role) {
  if (role == Role::none) return;
  const auto& s = state();
  const bool one = role == Role::playerOne;
  const std::string& own = one ? s.playerOneName : s.playerTwoName;
  const std::string& other = one ? s.playerTwoName : s.playerOneName;
  showFlag(*yourFlag_, regionOfKey(own));
  showFlag(*opponentFlag_, regionOfKey(other));
  instructions_->string =
      "You have been matched with " + nameOfKey(other) +
      (one ? "\n You are player 1, and will select games to play"
           : "\n You are player 2. \nPlease wait for player one to select game");
  for (auto* o : {removeMeButton_, findPlayerButton_, inviteButton_, inviteByEmailButton_})
    show(o, false);
  for (engine::SceneObject* o : {&yourFlag_->object(), &opponentFlag_->object(), versus_})
    show(o, true);
  show(startMatchButton_, one);
  show(leaveControl_, true);
  // A round's own leave button lies under the panel, which takes every tap while it is shown: the
  // panel's leave button is offered there too, so the player is never held in the panel.
  if (settings_->round) show(exitInLobbyButton_, true);
  show(exitLobbyButton_, false);
}

// ---- The menu's lobby ----

void LobbyOverlay::multiPlayerClicked() {
  if (!device().get<Reachability>().isReachable()) {
    show(noConnectionPanel_, true);
    return;
  }
  playDeviceButton_->click();
  show(startMatchButton_, false);
  if (!core::hasChosenName(state().displayname.value_or(""))) {
    if (namePrompt_) namePrompt_->show();
    return;
  }
  session().openLobby();
  show(removeMeButton_, state().inMatchQueue);
  show(lobby_, true);
  for (auto* o : {betaInfo_, exitInLobbyButton_, versus_}) show(o, false);
  for (engine::Image* flag : {yourFlag_, opponentFlag_}) show(&flag->object(), false);
  show(exitLobbyButton_, true);
  show(findPlayerButton_, true);
  showInviteButtons();
  instructions_->string = kOpeningText;
}

// The invite buttons are offered only when invitations by link are configured, so neither is a
// button that does nothing.
void LobbyOverlay::showInviteButtons() {
  const bool configured = device().get<DeepLinks>().invitationLink(state().playerKey()).has_value();
  show(inviteButton_, configured);
  show(inviteByEmailButton_, configured);
}

void LobbyOverlay::getLivePlayers() {
  show(&instructions_->object(), true);
  show(inviteButton_, false);
  show(inviteByEmailButton_, false);
  instructions_->string = kFindingText;
  show(removeMeButton_, true);
  show(betaInfo_, true);
  if (session().findPlayer() == FindResult::alreadyQueued) {
    instructions_->string = kAlreadyQueuedText;
    return;
  }
  show(findPlayerButton_, false);
}

void LobbyOverlay::removeMeFromQueue() {
  show(lobby_, false);
  show(findPlayerButton_, true);
  showInviteButtons();
  session().removeMeFromQueue();
}

void LobbyOverlay::inviteFriends() {
  invite(InviteBy::textMessage);
}
void LobbyOverlay::inviteFriendsByEmail() {
  invite(InviteBy::email);
}

void LobbyOverlay::invite(InviteBy by) {
  if (!session().invite(by)) {
    show(inviteButton_, false);
    show(inviteByEmailButton_, false);
    return;
  }
  show(findPlayerButton_, false);
  instructions_->string = kInvitedText;
}

void LobbyOverlay::StartMatch() {
  if (!settings_->menu) {
    device().scenes().load("menu");
    return;
  }
  playDeviceButton_->click();
  state().endChosenModes();
  show(lobby_, false);
  show(gamePickerPanel_, true);
}

void LobbyOverlay::exitMultiplayerAlert() {
  show(state().playerOne ? gamePickerPanel_ : waitingPanel_, false);
  exitMultiplayer();
}

void LobbyOverlay::exitMultiplayer() {
  session().exitMultiplayer();
  show(waitingPanel_, false);
}

// ---- Leaving ----

void LobbyOverlay::exitMultiplayerinLobby() {
  if (settings_->menu) {
    exitMultiplayer();
    return;
  }
  session().exitMultiplayerInLobby();
  instructions_->string = disconnectedText(state());
  show(startMatchButton_, false);
  show(exitInLobbyButton_, false);
  show(leaveControl_, false);  // a round's own leave button too: the match is left
  show(exitLobbyButton_, true);
  if (settings_->round) show(lobby_, false);
}

void LobbyOverlay::exitLobby() {
  switch (settings_->leaveLobby) {
    case LeaveLobby::menu:
      session().exitLobby(true);
      show(lobby_, false);
      return;
    case LeaveLobby::round:
      if (!state().gameReference) {
        show(lobby_, false);
        return;
      }
      session().exitLobby(false);
      device().scenes().load("menu");
      return;
    case LeaveLobby::panel:
      session().exitLobby(false);
      show(lobby_, false);
      return;
  }
}

}  // namespace quorvalle::online
