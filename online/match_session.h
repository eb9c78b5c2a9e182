// MatchSession: a live match as one device plays it — the lobby's random queue, invitations by
// link, the match set-up with its roles, the game pick, the end of a match, and the match node's
// listeners and writes for the rounds. A device service that outlives the scenes (so a pairing
// found while the player reads a board still pulls them in): one per device,
// Device::get<online::MatchSession>(), also provided as the menu's core::MatchLobby and as the
// rounds' rounds::LiveLink. Main thread only.
//
// It owns every database listener of online play and the node writes; the scenes own the
// screens. The lobby overlay (online/lobby_overlay.h) drives it from every scene's lobby panel
// and takes the events it raises (online/match_events.h: `acceptingMatch`, `playerGone`,
// `gettingDisplayName`, `exitingGame`, `serverRefused`). The database nodes:
//
//   waitingPlayers/player1              the one player waiting in the random queue
//   matchedGame/player1, player2        the last pair the queue made
//   invitedGames<inviter's key>/player1, player2   one invitation
//   <player one's key><player two's key>/...      the match node (online/match_node.h)
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/match_lobby.h"
#include "core/shared_state.h"
#include "online/match_events.h"
#include "online/match_node.h"
#include "platform/treedb/tree_database.h"
#include "rounds/common/live_link.h"

namespace quorvalle::engine {
class Device;
}

namespace quorvalle::online {

// This device's part in the match the set-up just made.
enum class Role { none, playerOne, playerTwo };

// Which copy of the match set-up runs: the menu's own, or the one every other scene carries
// (it leaves the lobby's pairing listeners attached and player two writes no exit "No").
enum class SetupCopy { menu, otherScene };

// What quitting the application from the current scene sends.
enum class QuitStep {
  menuOrRound,             // the queue slot, the own invitation, and during a match the exit signal
                           // and the match node's removal
  conundrum,               // the same, but the own invitation node is kept
  queueAndInvitationOnly,  // boards, settings, statistics...: a running match is not signalled
};

enum class FindResult {
  alreadyQueued,  // the player is in the queue already: nothing written
  paired,         // someone was waiting: the pair is written, the player waits for its match
  queued,         // the player now waits in the queue
};

enum class InviteBy { textMessage, email };

// The invitation as the friend receives it: "You have been invited by <name> to play a game of
// Quorvalle <link>", in a text message or an e-mail with the subject "Quorvalle Multiplayer
// Invite", both without a recipient (the player chooses one in the composer).
std::string invitationMessage(std::string_view displayname, std::string_view link);
std::string invitationUrl(InviteBy by, std::string_view message);

class MatchSession final : public core::MatchLobby, public rounds::LiveLink {
 public:
  // `device` must hold its SharedState, TreeDatabase, DeepLinks, UrlOpener and Log; they are
  // looked up when a call needs them.
  explicit MatchSession(engine::Device& device);
  MatchSession(const MatchSession&) = delete;
  MatchSession& operator=(const MatchSession&) = delete;
  ~MatchSession() override;

  // ---- The lobby and the random queue ----
  // The lobby opened (the caller checked the network and the player's name): the waiting place
  // is watched (someoneWaiting()), the match totals and `playingMultiplayer` reset,
  // `gameReference` "none".
  void openLobby();
  // Someone's key is in the waiting place, as the waiting place's listener last saw it (while the
  // lobby is open), and that key. The waiting place is watched from the lobby's opening until it
  // closes or the player is paired.
  bool someoneWaiting() const { return !waitingKey_.empty(); }
  const std::string& waitingKey() const { return waitingKey_; }
  // The find-player button: join the queue, or pair with the player waiting.
  FindResult findPlayer();
  // The remove-me button: the waiting place is emptied (whoever is in it) and the pair is no
  // longer watched.
  void removeMeFromQueue();

  // ---- Invitations ----
  // An invite button: the link goes out through the phone's own composer (the URL opener) and
  // the player's own invitation node is written and watched. False, with nothing opened or
  // written, when invitations by link are not configured.
  bool invite(InviteBy by);
  void linkReceived(const std::string& link) override;
  // Joins the invitation named by `inviteeName` (one read; `acceptingMatch` or `playerGone`).
  void acceptInvite();
  void nameAccepted() override;

  // ---- Set-up, game pick, the end of a match ----
  // `acceptingMatch` was taken by the scene on screen: the data steps of
  // the match set-up — roles, the match node's opening values, the game-pick and exit
  // listeners, player one's clean-up. The caller draws the lobby panel for the role returned.
  Role setupMatch(SetupCopy copy);
  void gamePicked(Game game) override;
  // Player two is back in the menu during a match: the game-pick listener is attached again.
  void awaitGamePick();
  // The menu's leave-match step: the exit signal, the own invitation node removed, the match
  // flags cleared.
  void exitMultiplayer();
  // Every other scene's leave-match button on its lobby panel: the match flags cleared, the exit
  // signal.
  void exitMultiplayerInLobby();
  // Leaving the lobby: the match node named by `gameReference` is removed (when it is set) and,
  // with `freePair` (the menu's form), the pair in matchedGame too. No exit signal.
  void exitLobby(bool freePair);
  // The own invitation node and the pair in matchedGame removed.
  void cleanUp();
  void quit(QuitStep step);

  // ---- The rounds' live steps (rounds::LiveLink) ----
  void liveRoundStart(Game game, rounds::LiveRoundListener& listener) override;
  void sendSelection(const rounds::LiveSelection& selection) override;
  void sendAnswer(const rounds::LiveAnswer& answer) override;
  void signal(Game game, rounds::LiveSignal signal) override;
  void answerShown(Game game) override;
  void sendChat(const std::string& line) override;
  void switchChat(bool on) override;
  void leaveLiveMatch() override;
  void liveRoundEnd(Game game) override;

 private:
  core::SharedState& state() const;
  DatabaseReference root() const;
  // The match node named by `gameReference`; a reference that writes nothing while no match is
  // named.
  DatabaseReference node() const;
  DatabaseReference waitingPlace() const;    // waitingPlayers/player1
  DatabaseReference invitationNode() const;  // "invitedGames" + the own key
  void removePair() const;                   // the pair in matchedGame
  void leaveWaitingPlace(const std::string& own) const;  // the own key, if it still waits there
  // The pairing is known on this device: the lobby's waiting place is no longer watched, the two
  // names are set and the scene on screen is told (`acceptingMatch`).
  void paired(const std::string& playerOneName, const std::string& playerTwoName);
  void watchPair(bool skipFirst);
  // The completion of a lobby write the player waits on (the queue, the pair, an invitation):
  // a refusal is logged, ends the wait it was for and raises `serverRefused`.
  WriteDone lobbyWrite(std::string what, ListenerHandle MatchSession::*wait);
  void watchWaitingPlace();
  void stopWatchingWaitingPlace();
  void queueAgainWhenReconnected();
  void stopWatchingLobby();
  void gamePickArrived(const TreeSnapshot& snapshot);
  void exitArrived(const TreeSnapshot& snapshot);
  void endMatchHere();
  void writeExitSignal() const;
  void watchChat();  // the opponent's chat slot, for the live round
  // Every listener of the live round; the round is no longer told anything.
  void detachRound();

  engine::Device& device_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();  // read continuations check it
  std::string waitingKey_;  // the key in the waiting place, as last seen
  ListenerHandle waitingPlayersListener_, matchedGameListener_, invitedGameListener_,
      gamePickedListener_, exitGameListener_;
  // The live round's listeners and whom they tell.
  rounds::LiveRoundListener* roundListener_ = nullptr;
  const LiveGame* round_ = nullptr;
  ListenerHandle selectionListener_, opponentAnswerListener_, playAgainListener_,
      nextRoundListener_, menuListener_, chatListener_;
};

}  // namespace quorvalle::online
