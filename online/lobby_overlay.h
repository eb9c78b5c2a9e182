// lobbyOverlay: the lobby panel and the match steps every scene carries, so that a pairing found
// while the player is anywhere in the game (a round against the device, a board, the settings)
// pulls them into the match. One script, configured per scene by one table (lobby_overlay.cpp):
// the order it takes the match session's events in, whether it shows the disconnect message, the
// leave control its set-up shows, the form of leaving the lobby, the quit step, and whether the
// scene is the menu, whose lobby this is too (opening it, the queue, the invitations, the game
// picker and player two's wait). The hall of fame, loaded over the scene that opens it, carries
// one too: of the two, only the one whose panel is open, else the top scene's, acts on the match,
// so one panel is shown, on top.
//
// The data steps are the match session's (online/match_session.h); this script draws the panel
// `lobby` (fragment common/lobby_overlay) for what they did. The events it takes
// (online/match_events.h, engine/events.h) are raised by the session's continuations and
// listeners, on the main thread; an event a scene does not show waits for one that does:
//
//   gettingDisplayName -> the scene's name prompt (the rounds hide its opt-out: the invitation
//                         needs a name)
//   playerGone         -> "player has gone", the close button
//   acceptingMatch     -> the panel, MatchSession::setupMatch, the matched panel for the role
//   exitingGame        -> the disconnect message with both totals (the menu and the rounds only;
//                         elsewhere the event waits for the next menu or round)
//   serverRefused      -> the server refused the queue entry, the pair or the invitation the
//                         player waits on: the panel says so, with the close button only
//
// The menu's lobby, as the player walks it:
//
//   multiPlayerClicked: no network? no-connection panel | no name? name prompt
//     -> opened: find / invite / close
//        getLivePlayers -> queued or paired: "Waiting for a match..." (already queued: its text)
//        inviteFriends(ByEmail) -> the invitation sent: its waiting text
//        removeMeFromQueue -> closed;  exitLobby -> closed
//     -> acceptingMatch: matched (player one: start match; player two: wait)
//        StartMatch (player one) -> the game picker over the menu's game buttons
//        exitMultiplayerinLobby, exitMultiplayerAlert -> the match left: disconnect message
//
// Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "engine/script.h"
#include "online/match_session.h"

namespace quorvalle::core {
struct SharedState;
class NamePrompt;
}  // namespace quorvalle::core

namespace quorvalle::online {

// The lobby's texts, as the player reads them.
inline constexpr const char* kOpeningText =
    "Find a random player that wants to play or Invite a friend to play (they don't have to "
    "purchase the app) ";
inline constexpr const char* kFindingText =
    "Waiting for a match, You can wait here to be matched, or you can play on your own whilst "
    "waiting but keep app "
    "open, and you will be returned to this screen when you are matched to start game. If you "
    "don't wish to be "
    "notified of matches, remove yourself from the queue, otherwise tap the home button";
inline constexpr const char* kAlreadyQueuedText = "You are already in the queue";
inline constexpr const char* kInvitedText =
    "You can wait here for player to accept invite or you can play on your own whilst waiting but "
    "keep app open, "
    "and you will be returned to this screen to start match when player accepts the invite";
inline constexpr const char* kPlayerGoneText = "player has gone";
inline constexpr const char* kServerRefusedText =
    "The server can't take new games now. Please try again later.";

// One of the match session's events the overlay takes.
enum class MatchCheck { name, accepted, gone, ended };

// What a scene's leave-lobby control does.
enum class LeaveLobby {
  menu,   // removes the match node and the queue's pair, hides the panel
  round,  // no match reference: hides the panel; otherwise removes the node and goes to the menu
  panel,  // removes the node when there is one, hides the panel
};

// How one scene carries the overlay.
struct OverlaySettings {
  std::string_view scene;
  std::array<MatchCheck, 4> order;  // the first `checks` are taken, in this order
  size_t checks;
  bool disconnectMessage;         // acts on `exitingGame`
  std::string_view leaveControl;  // the leave-match button the set-up shows
  LeaveLobby leaveLobby;
  QuitStep quit;
  bool menu;   // the menu's lobby and its match steps
  bool round;  // a round scene: the name prompt's opt-out is hidden for a
               // name request, and leaving the match closes the panel
};

// The settings of scene `scene`; a scene the table does not name carries the boards' form.
const OverlaySettings& overlaySettings(std::string_view scene);

class LobbyOverlay final : public engine::Script {
 public:
  void bind(engine::Binder& b) override;
  void start() override;
  void onApplicationQuit() override;

  const OverlaySettings& settings() const { return *settings_; }

  // ---- The match set-up ----
  void setupMatch();
  // The panel for the role the set-up gave this device: both flags, the instruction text, the
  // start-match button for player one, the scene's leave control. Role::none changes nothing.
  void showMatched(Role role);

  // ---- The menu's lobby ----
  void multiPlayerClicked();
  void getLivePlayers();
  void removeMeFromQueue();
  void inviteFriends();
  void inviteFriendsByEmail();
  // Player one's start-match button: in the menu the game picker; elsewhere back to the menu,
  // whose start step shows the picker.
  void StartMatch();
  // The close control of the game picker and of player two's waiting panel (menu).
  void exitMultiplayerAlert();
  // The menu's leave-match step.
  void exitMultiplayer();

  // ---- Leaving ----
  // The panel's leave-match button: in the menu the menu's leave-match step, elsewhere the
  // panel's own (the disconnect message at once).
  void exitMultiplayerinLobby();
  void exitLobby();

 private:
  core::SharedState& state() const;
  MatchSession& session() const { return *session_; }
  // The event `which` pending: true when this scene showed it.
  bool take(MatchCheck which);
  // Whether this scene's overlay acts on a pairing, a partner gone and a match ended: the one
  // whose panel is open, else the one of the scene loaded last. A name request goes to whichever
  // scene has a prompt.
  bool takesMatchSteps() const;
  void invite(InviteBy by);
  void showInviteButtons();
  void showDisconnected();
  void showServerRefused();
  void show(engine::SceneObject* o, bool on);
  // The name prompt stays above the panel whenever both are shown.
  void keepPromptOnTop();

  const OverlaySettings* settings_ = nullptr;
  MatchSession* session_ = nullptr;
  core::NamePrompt* namePrompt_ = nullptr;

  engine::SceneObject* lobby_ = nullptr;
  engine::Text* instructions_ = nullptr;
  engine::SceneObject* betaInfo_ = nullptr;
  engine::Image* yourFlag_ = nullptr;
  engine::Image* opponentFlag_ = nullptr;
  engine::SceneObject* versus_ = nullptr;
  engine::SceneObject* findPlayerButton_ = nullptr;
  engine::SceneObject* inviteButton_ = nullptr;
  engine::SceneObject* inviteByEmailButton_ = nullptr;
  engine::SceneObject* removeMeButton_ = nullptr;
  engine::SceneObject* startMatchButton_ = nullptr;
  engine::SceneObject* exitInLobbyButton_ = nullptr;
  engine::SceneObject* exitLobbyButton_ = nullptr;
  engine::SceneObject* leaveControl_ = nullptr;  // exitInLobbyButton_ or the round's own button
  engine::SceneObject* optOutButton_ = nullptr;  // the rounds' name prompt

  // The menu's own panels.
  engine::SceneObject* noConnectionPanel_ = nullptr;
  engine::Button* playDeviceButton_ = nullptr;
  engine::SceneObject* waitingPanel_ = nullptr;
  engine::SceneObject* gamePickerPanel_ = nullptr;
  engine::SceneObject* postedGamesPanel_ = nullptr;
  engine::SceneObject* challengePanel_ = nullptr;
};

}  // namespace quorvalle::online
