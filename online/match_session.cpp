#include "online/match_session.h"

#include <chrono>
#include <utility>

#include "core/display_name.h"
#include "engine/device.h"
#include "platform/deep_links.h"
#include "platform/url_opener.h"
#include "rounds/common/round_clock.h"

namespace quorvalle::online {

namespace {

constexpr std::string_view kWaitingPlayers = "waitingPlayers";
constexpr std::string_view kMatchedGame = "matchedGame";
constexpr std::string_view kInvitedGames = "invitedGames";
// A received link is an invitation when it holds this word; the inviter's key follows the marker,
// which is 21 characters long.
constexpr std::string_view kInvitationWord = "acceptinvite";
constexpr size_t kInviterKeyStart = 21;
constexpr std::string_view kInvitationSubject = "Quorvalle Multiplayer Invite";
// How long quitting waits for its last writes to reach the database.
constexpr std::chrono::milliseconds kQuitPatience{2000};

// The place `path` ("a/b") names below `ref`.
DatabaseReference at(DatabaseReference ref, std::string_view path) {
  while (!path.empty()) {
    const size_t slash = path.find('/');
    ref = ref.child(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return ref;
}

// A match's name; "none" (the lobby is open and no match exists) names none.
bool namesMatch(const core::Text& gameReference) {
  return gameReference && !gameReference->empty() && *gameReference != kNone;
}

// A child read as a plain text (not a node); empty when missing.
std::string textOf(const TreeSnapshot& snapshot) {
  return snapshot.exists() && !snapshot.hasChildren() ? snapshot.text() : std::string();
}

// The chat slot a player writes.
std::string_view chatSlot(bool playerOne) {
  return playerOne ? "chat/player1" : "chat/player2";
}

}  // namespace

std::string invitationMessage(std::string_view displayname, std::string_view link) {
  return "You have been invited by " + std::string(displayname) + " to play a game of Quorvalle " +
         std::string(link);
}

std::string invitationUrl(InviteBy by, std::string_view message) {
  if (by == InviteBy::textMessage) return "sms:?body=" + escapeDataString(message);
  return "mailto:?subject=" + escapeUriString(kInvitationSubject) +
         "&body=" + escapeDataString(message);
}

MatchSession::MatchSession(engine::Device& device) : device_(device) {}
MatchSession::~MatchSession() = default;

core::SharedState& MatchSession::state() const {
  return device_.get<core::SharedState>();
}
DatabaseReference MatchSession::root() const {
  return device_.get<TreeDatabase>().root();
}

DatabaseReference MatchSession::node() const {
  const auto& reference = state().gameReference;
  return namesMatch(reference) ? root().child(*reference) : DatabaseReference();
}

DatabaseReference MatchSession::waitingPlace() const {
  return root().child(kWaitingPlayers).child("player1");
}

DatabaseReference MatchSession::invitationNode() const {
  return root().child(std::string(kInvitedGames) + state().playerKey());
}

// ---- The lobby and the random queue ----

void MatchSession::openLobby() {
  watchWaitingPlace();
  auto& s = state();
  s.setPlayingMultiplayer(false);
  s.gameReference = std::string(kNone);
  s.opponentGameScore = 0;
  s.yourGameScore = 0;
}

void MatchSession::watchWaitingPlace() {
  waitingPlayersListener_ =
      root().child(kWaitingPlayers).onValueChanged([this](const TreeSnapshot& snapshot) {
        waitingKey_ = textOf(snapshot.child("player1"));
        // Whoever wrote it, a key no player has could name no match node: a finder queues instead.
        if (!waitingKey_.empty() && !isPlayerKey(waitingKey_)) {
          device_.log().warning("the waiting place holds no player's key; passed over");
          waitingKey_.clear();
        }
      });
}

// The waiting place matters only to a find in the open lobby. Watched any longer, it would still be
// telling this device who waits after the player was paired or left the lobby.
void MatchSession::stopWatchingWaitingPlace() {
  waitingPlayersListener_.detach();
  waitingKey_.clear();
}

void MatchSession::stopWatchingLobby() {
  invitedGameListener_.detach();
  matchedGameListener_.detach();
  stopWatchingWaitingPlace();
}

FindResult MatchSession::findPlayer() {
  auto& s = state();
  if (s.inMatchQueue) return FindResult::alreadyQueued;
  const std::string own = s.playerKey();
  const DatabaseReference place = waitingPlace();
  // The own key in the waiting place is a queue entry left by an earlier run of the game: the
  // player queues again rather than meet themselves.
  if (someoneWaiting() && waitingKey_ != own) {
    const std::string waiting = waitingKey_;
    const DatabaseReference pair = root().child(kMatchedGame);
    pair.child("player1").setValue(waiting, lobbyWrite("the pair", &MatchSession::matchedGameListener_));
    pair.child("player2").setValue(own, lobbyWrite("the pair", &MatchSession::matchedGameListener_));
    s.playerOneName = waiting;
    s.playerTwoName = own;
    stopWatchingWaitingPlace();
    place.removeValue();
    watchPair(/*skipFirst=*/false);  // the pair just written comes back at once
    return FindResult::paired;
  }
  // Watched before the key goes in: what matchedGame holds now is an earlier pairing's.
  watchPair(/*skipFirst=*/true);
  place.setValue(own, lobbyWrite("the queue entry", &MatchSession::matchedGameListener_));
  s.inMatchQueue = true;
  queueAgainWhenReconnected();
  return FindResult::queued;
}

// The online service takes a queued player's key out of the waiting place once the game has been
// disconnected for a few seconds, so that nobody pairs with a player who is gone. Back online and
// still queued, the game writes its key again, unless a finder paired with it meanwhile: then the
// pair's listener, which reads the pair anew, takes it from there.
void MatchSession::queueAgainWhenReconnected() {
  device_.get<TreeDatabase>().onReconnected([this, alive = std::weak_ptr<char>(alive_)] {
    if (alive.expired() || !state().inMatchQueue) return;
    root().child(kMatchedGame).read([this, alive](const ReadResult& pair) {
      if (alive.expired() || !pair) return;
      auto& s = state();
      const std::string own = s.playerKey();
      if (!s.inMatchQueue || textOf(pair->child("player1")) == own) return;
      waitingPlace().setValue(own, lobbyWrite("the queue entry", &MatchSession::matchedGameListener_));
    });
  });
}

WriteDone MatchSession::lobbyWrite(std::string what, ListenerHandle MatchSession::*wait) {
  return [this, alive = std::weak_ptr<char>(alive_), what = std::move(what), wait](bool stored) {
    if (stored || alive.expired()) return;
    device_.log().error("online: the server refused " + what + "; the lobby says it can't take new games now");
    (this->*wait).detach();
    auto& s = state();
    s.inMatchQueue = false;
    device_.events().raise(kServerRefused);
  };
}

void MatchSession::watchPair(bool skipFirst) {
  const DatabaseReference pair = root().child(kMatchedGame);
  matchedGameListener_ =
      pair.onValueChanged([this, pair, skip = skipFirst](const TreeSnapshot& snapshot) mutable {
        if (std::exchange(skip, false)) return;
        if (snapshot.childCount() != 2) return;
        // Read again: a second finder may have replaced the pair meanwhile, and the pair that stays
        // is the one both its players act on.
        pair.read([this, alive = std::weak_ptr<char>(alive_)](const ReadResult& read) {
          if (alive.expired() || !read) return;
          const std::string one = textOf(read->child("player1"));
          const std::string two = textOf(read->child("player2"));
          // The two keys name the match node: a pair that can't (a key holding '/', too long) is
          // nobody's match.
          if (!one.empty() && !two.empty() && !isValidKey(one + two)) {
            device_.log().warning("the pair names no match node; ignored");
            return;
          }
          auto& s = state();
          const std::string own = s.playerKey();
          // Another pair (this device lost a race for the waiting player or for the waiting place)
          // is not this device's; nor is a pairing during a match.
          if (one.empty() || two.empty() || (one != own && two != own) || s.playingMultiplayer())
            return;
          paired(one, two);
        });
      });
}

void MatchSession::paired(const std::string& playerOneName, const std::string& playerTwoName) {
  stopWatchingWaitingPlace();
  auto& s = state();
  s.playerOneName = playerOneName;
  s.playerTwoName = playerTwoName;
  device_.events().raise(kAcceptingMatch);  // last: the names are in place
}

void MatchSession::removeMeFromQueue() {
  matchedGameListener_.detach();
  stopWatchingWaitingPlace();
  waitingPlace().removeValue();
  state().inMatchQueue = false;
}

// ---- Invitations ----

bool MatchSession::invite(InviteBy by) {
  auto& s = state();
  const std::string own = s.playerKey();
  const std::optional<std::string> link = device_.get<DeepLinks>().invitationLink(own);
  if (!link || link->empty()) {
    device_.log().info("invitations by link are not configured; nothing is sent");
    return false;
  }
  device_.get<UrlOpener>().open(
      invitationUrl(by, invitationMessage(s.displayname.value_or(""), *link)));
  const DatabaseReference invitation = invitationNode();
  invitation.child("player1").setValue(own, lobbyWrite("the invitation", &MatchSession::invitedGameListener_));
  // One watch of the own invitation, however many were sent: one acceptance is one match.
  invitedGameListener_ =
      invitation.onValueChanged([this, invitation](const TreeSnapshot& snapshot) {
        if (snapshot.childCount() != 2) return;
        invitation.read([this, alive = std::weak_ptr<char>(alive_)](const ReadResult& read) {
          if (alive.expired() || !read) return;
          const std::string invitee = textOf(read->child("player2"));
          auto& s = state();
          if (invitee.empty() || s.playingMultiplayer()) return;
          if (!isPlayerKey(invitee)) {
            device_.log().warning("the invitation was answered by no player's key; ignored");
            return;
          }
          s.inMatchQueue = false;
          paired(s.playerKey(), invitee);
        });
      });
  return true;
}

void MatchSession::linkReceived(const std::string& link) {
  device_.log().debug("original link " + link);
  if (link.find(kInvitationWord) == std::string::npos) return;
  if (link.size() <= kInviterKeyStart) {
    device_.log().info("an invitation link without the inviter's key; ignored");
    return;
  }
  const std::string inviter = link.substr(kInviterKeyStart);
  if (!isPlayerKey(inviter)) {
    device_.log().warning("an invitation link that names no player's key; ignored");
    return;
  }
  auto& s = state();
  s.inviteeName = inviter;
  device_.log().debug("invitee " + *s.inviteeName);
  if (core::hasChosenName(s.displayname.value_or("")))
    acceptInvite();
  else
    device_.events().raise(kGettingDisplayName);
}

void MatchSession::nameAccepted() {
  if (state().inviteeName) acceptInvite();
}

void MatchSession::acceptInvite() {
  auto& s = state();
  s.playerOne = false;
  if (!s.inviteeName) return;
  const std::string inviter = *s.inviteeName;
  const DatabaseReference invitation = root().child(std::string(kInvitedGames) + inviter);
  invitation.read(
      [this, alive = std::weak_ptr<char>(alive_), inviter, invitation](const ReadResult& read) {
        if (alive.expired() || !read) return;
        auto& s = state();
        if (s.playingMultiplayer()) return;
        if (read->childCount() == 0) {
          device_.events().raise(kPlayerGone);
          return;
        }
        const std::string own = s.playerKey();
        s.gameReference = inviter + own;
        paired(inviter, own);
        invitation.child("player2").setValue(own);
      });
}

// ---- Set-up, game pick, the end of a match ----

Role MatchSession::setupMatch(SetupCopy copy) {
  auto& s = state();
  if (copy == SetupCopy::menu) stopWatchingLobby();
  s.opponentGameScore = 0;
  s.yourGameScore = 0;
  s.inMatchQueue = false;
  const std::string own = s.playerKey();
  if (s.playerOneName.empty() || s.playerTwoName.empty()) return Role::none;
  const std::string match = s.playerOneName + s.playerTwoName;
  if (!isValidKey(match)) {
    device_.log().warning("the two players' keys name no match node; no match is set up");
    return Role::none;
  }
  Role role = Role::none;
  // The exit signal is watched from the set-up on. A "yes" already there when it is attached was
  // left by an earlier match of the same two players: this match has not ended.
  auto watchExit = [this] {
    exitGameListener_ =
        node()
            .child("exitGame")
            .onValueChanged([this, first = true](const TreeSnapshot& snapshot) mutable {
              if (std::exchange(first, false)) return;
              exitArrived(snapshot);
            });
  };
  if (s.playerTwoName == own) {
    device_.events().withdraw(kAcceptingMatch);
    s.yourOpponent = s.playerOneName;
    s.gameReference = match;
    s.setPlayingMultiplayer(true);
    awaitGamePick();
    if (copy == SetupCopy::menu) node().child("exitGame").setValue(kNo);
    watchExit();
    role = Role::playerTwo;
  }
  if (s.playerOneName == own) {
    s.playerOne = true;
    s.yourOpponent = s.playerTwoName;
    const DatabaseReference n = root().child(match);
    n.child("player1").setValue(s.playerOneName);
    n.child("player2").setValue(s.playerTwoName);
    device_.events().withdraw(kAcceptingMatch);
    s.gameReference = match;
    s.setPlayingMultiplayer(true);
    n.child("exitGame").setValue(kNo);
    watchExit();
    n.child("gamePicked").setValue(kNone);
    cleanUp();
    role = Role::playerOne;
  }
  if (role != Role::none) leaveWaitingPlace(own);
  return role;
}

// A player matched through an invitation may still be waiting in the queue (or have left a key
// there in an earlier run): the next finder would be paired with a player already in a match and
// wait for ever. The own key leaves; another player's, who queued meanwhile, stays (one atomic
// update, so a key written just now is never removed with it).
void MatchSession::leaveWaitingPlace(const std::string& own) const {
  waitingPlace().update([own](const TreeSnapshot& now) -> std::optional<TreeValue> {
    if (textOf(now) != own) return std::nullopt;
    return std::optional<TreeValue>(std::in_place);  // removed
  });
}

void MatchSession::gamePicked(Game game) {
  // A combo match opens with letters.
  const LiveGame& first = liveGame(game == Game::combo ? Game::letters : game);
  const auto& s = state();
  if (s.playingMultiplayer() && s.playerOne) {
    const DatabaseReference n = node();
    // The round's selection is "none" before player two hears the pick: player two's scene starts
    // from what it finds stored, which must not be an earlier round's (a combo opens with letters).
    at(n, first.selectionReset).setValue(kNone);
    n.child("gamePicked").setValue(gameName(game));
  }
  stopWatchingLobby();
}

void MatchSession::awaitGamePick() {
  const auto& s = state();
  if (!s.playingMultiplayer() || s.playerOne) return;
  gamePickedListener_ =
      node().child("gamePicked").onValueChanged([this](const TreeSnapshot& snapshot) {
        gamePickArrived(snapshot);
      });
}

void MatchSession::gamePickArrived(const TreeSnapshot& snapshot) {
  auto& s = state();
  if (!s.playingMultiplayer() || s.playerOne || !snapshot.exists()) return;
  std::string name = textOf(snapshot);
  invitedGameListener_.detach();
  matchedGameListener_.detach();
  if (name == "combo") {
    s.comboMatch = true;
    s.comboRound = 0;
    s.deviceComboScore = 0;
    s.yourComboScore = 0;
    name = "letters";
  }
  const LiveGame* game = liveGameNamed(name);
  if (!game) return;  // "none", or between games: still waiting for a pick
  // Detached now, so the "letters" that follows a "combo" pick is not acted on again.
  gamePickedListener_.detach();
  device_.scenes().load(std::string(gameName(game->game)));
}

void MatchSession::exitArrived(const TreeSnapshot& snapshot) {
  if (textOf(snapshot) == kYes) endMatchHere();
}

// The match is over on this device: the scene on screen shows the disconnect message
// (kExitingGame) and nothing more is heard of the match node.
void MatchSession::endMatchHere() {
  exitGameListener_.detach();
  auto& s = state();
  s.setPlayingMultiplayer(false);
  device_.events().withdraw(kAcceptingMatch);
  s.playerOne = false;
  s.comboMatch = false;
  device_.events().raise(kExitingGame);
  gamePickedListener_.detach();
  // Nothing more comes from the opponent: the round hears no more of the node.
  detachRound();
}

void MatchSession::writeExitSignal() const {
  node().child("exitGame").setValue(kYes);
}

// Leaving ends the match here at once, whatever becomes of the exit signal: a write the database
// refused or lost must not hold the player in the match (and its modal panel) until restart.
void MatchSession::exitMultiplayer() {
  if (!state().playingMultiplayer()) return;
  writeExitSignal();
  invitationNode().removeValue();
  endMatchHere();
}

void MatchSession::exitMultiplayerInLobby() {
  auto& s = state();
  if (!s.playingMultiplayer()) {
    s.playerOne = false;
    return;
  }
  writeExitSignal();
  endMatchHere();
}

void MatchSession::exitLobby(bool freePair) {
  stopWatchingWaitingPlace();
  if (!namesMatch(state().gameReference)) return;
  node().removeValue();
  if (freePair) removePair();
}

void MatchSession::cleanUp() {
  invitationNode().removeValue();
  removePair();
}

void MatchSession::removePair() const {
  const DatabaseReference pair = root().child(kMatchedGame);
  pair.child("player1").removeValue();
  pair.child("player2").removeValue();
}

void MatchSession::quit(QuitStep step) {
  const auto& s = state();
  if (s.inMatchQueue) waitingPlace().removeValue();
  if (step != QuitStep::conundrum) invitationNode().removeValue();
  if (step != QuitStep::queueAndInvitationOnly && s.playingMultiplayer()) {
    writeExitSignal();
    node().removeValue();
  }
  // The game is going: the writes must leave before it does.
  if (!device_.get<TreeDatabase>().settle(kQuitPatience))
    device_.log().warning("quitting before the match's last writes reached the database");
}

// ---- The rounds' live steps ----

void MatchSession::detachRound() {
  selectionListener_.detach();
  opponentAnswerListener_.detach();
  playAgainListener_.detach();
  nextRoundListener_.detach();
  menuListener_.detach();
  chatListener_.detach();
  roundListener_ = nullptr;
  round_ = nullptr;
}

void MatchSession::liveRoundStart(Game type, rounds::LiveRoundListener& listener) {
  detachRound();
  const auto& s = state();
  if (!s.playingMultiplayer() || !namesMatch(s.gameReference)) return;
  const LiveGame& game = liveGame(type);
  round_ = &game;
  roundListener_ = &listener;
  const bool one = s.playerOne;
  const DatabaseReference n = node();
  watchChat();
  if (one) {
    n.child("playAgain").child("playAgain").setValue(kNo);
    if (game.startResetsNextRound) n.child("nextRound").child("nextRound").setValue(kNo);
    n.child("menuPicked").child("menu").setValue(kNo);
  } else {
    auto selectionArrived = [this, &game](const TreeSnapshot& snapshot) {
      const auto& s = state();
      if (!s.playingMultiplayer() || s.playerOne) return;
      const auto selection = readSelection(game, snapshot);
      if (selection && roundListener_) roundListener_->selectionArrived(*selection);
    };
    // The scene has just loaded: a selection player one stored before it listened is this round's
    // (player one resets it before every signal that brings player two here).
    selectionListener_ = at(n, game.selectionPath).onValueChanged(selectionArrived);
    auto watchSignal = [this, &n](std::string_view group, std::string_view key,
                                  rounds::LiveSignal signal) {
      return n.child(group).onChildChanged([this, key, signal](const TreeSnapshot& snapshot) {
        if (state().playerOne || snapshot.key() != key || textOf(snapshot) != kYes) return;
        if (roundListener_) roundListener_->signalRaised(signal);
      });
    };
    playAgainListener_ = watchSignal("playAgain", "playAgain", rounds::LiveSignal::playAgain);
    if (game.watchesNextRound)
      nextRoundListener_ = watchSignal("nextRound", "nextRound", rounds::LiveSignal::nextRound);
    menuListener_ = watchSignal("menuPicked", "menu", rounds::LiveSignal::menu);
  }
  // Each player resets the answer child it listens to, then listens: the first delivery is the
  // neutral value, and the opponent's answer is the next change.
  const DatabaseReference opponentAnswer = at(n, answerPath(game, !one));
  opponentAnswer.setValue(kWaitingForOpponent);
  opponentAnswerListener_ =
      opponentAnswer.onValueChanged([this, &game, one](const TreeSnapshot& snapshot) {
        const auto answer = readAnswer(game, one, snapshot);
        if (answer && roundListener_) roundListener_->opponentAnswered(*answer);
      });
}

void MatchSession::watchChat() {
  chatListener_ =
      at(node(), chatSlot(!state().playerOne)).onValueChanged([this](const TreeSnapshot& snapshot) {
        if (!snapshot.exists() || snapshot.hasChildren() || !roundListener_) return;
        roundListener_->chatArrived(snapshot.text());
      });
}

void MatchSession::sendSelection(const rounds::LiveSelection& selection) {
  const auto& s = state();
  if (!s.playingMultiplayer() || !s.playerOne) return;
  const LiveGame& game = liveGame(selection.game);
  const DatabaseReference place = at(node(), game.selectionPath);
  switch (selection.game) {
    case Game::letters: {
      std::string letters;
      for (const auto& tile : selection.tiles) letters += tile;
      place.setValue(letters);
      return;
    }
    case Game::numbers:
      place.setValue(TreeValue().with("numbers", TreeValue::textList(selection.tiles)));
      return;
    case Game::conundrum:
    case Game::wordMix:
    case Game::combo:
      if (selection.wordIndex) place.setValue(int64_t{*selection.wordIndex});
      return;
  }
}

void MatchSession::sendAnswer(const rounds::LiveAnswer& answer) {
  const auto& s = state();
  if (!s.playingMultiplayer()) return;
  const LiveGame& game = liveGame(answer.game);
  const DatabaseReference own = at(node(), answerPath(game, s.playerOne));
  if (game.integerAnswer)
    own.setValue(int64_t{answer.score});
  else
    own.setValue(answer.text);
}

void MatchSession::answerShown(Game type) {
  const auto& s = state();
  if (!s.playingMultiplayer()) return;
  at(node(), answerPath(liveGame(type), !s.playerOne)).setValue(kWaitingForOpponent);
}

void MatchSession::signal(Game type, rounds::LiveSignal signal) {
  const auto& s = state();
  if (!namesMatch(s.gameReference)) return;
  const LiveGame& game = liveGame(type);
  const bool one = s.playerOne;
  const DatabaseReference n = node();
  switch (signal) {
    case rounds::LiveSignal::playAgain:
      if (one && game.resetBeforePlayAgain) at(n, game.selectionReset).setValue(kNone);
      n.child("playAgain").child("playAgain").setValue(one ? kYes : kNo);
      at(n, answerPath(game, game.playAgainResetsOwnAnswer ? one : !one))
          .setValue(kWaitingForOpponent);
      return;
    case rounds::LiveSignal::nextRound: {
      if (!game.watchesNextRound) return;  // the conundrum is a combo's last round
      const std::string_view next = rounds::comboRoundScene(s.comboRound);
      if (next != gameName(game.game)) {
        // The round moves to another scene: this one hears no more selections, answers or
        // next-round signals.
        if (one)
          opponentAnswerListener_.detach();
        else {
          selectionListener_.detach();
          nextRoundListener_.detach();
        }
      }
      // Nothing else resets the next round's selection between the rounds of a combo: without
      // this, player two's next round would start from an earlier round's letters or word index
      // (of the other list, even), or never hear letters equal to the last ones. Set before the
      // signal, so player two's next round finds "none" or the new selection.
      const LiveGame* nextGame = liveGameNamed(next);
      if (one && nextGame && nextGame->resetBeforeNextRound)
        at(n, nextGame->selectionReset).setValue(kNone);
      n.child("nextRound").child("nextRound").setValue(one ? kYes : kNo);
      const std::string reset = nextRoundAnswerReset(game, next, one);
      if (!reset.empty()) at(n, reset).setValue(kWaitingForOpponent);
      return;
    }
    case rounds::LiveSignal::menu:
      if (one) {
        n.child("menuPicked").child("menu").setValue(kYes);
        // Player two's game pick is watched again in the menu and hears the stored value at once:
        // it must name no game.
        if (game.menuWritesGameChild)
          n.child("gamePicked").child("game").setValue(kNone);
        else
          n.child("gamePicked").setValue(kNone);
      } else {
        n.child("menuPicked").child("menu").setValue(kNo);
      }
      detachRound();
      return;
  }
}

void MatchSession::sendChat(const std::string& line) {
  const auto& s = state();
  if (!s.playingMultiplayer()) return;
  at(node(), chatSlot(s.playerOne)).setValue(line);
}

void MatchSession::switchChat(bool on) {
  auto& s = state();
  s.chatOff = !on;
  if (!s.playingMultiplayer()) return;
  const std::string notice = std::string(s.playerOne ? "player 1" : "player 2") + " has turned " +
                             (on ? "on" : "off") + " chat";
  at(node(), chatSlot(s.playerOne)).setValue(notice);
  if (on && roundListener_)
    watchChat();
  else
    chatListener_.detach();
}

void MatchSession::leaveLiveMatch() {
  exitMultiplayerInLobby();
  detachRound();
}

void MatchSession::liveRoundEnd(Game type) {
  const auto& s = state();
  // Player two's next numbers round (of a combo) must not start from this one's numbers.
  if (s.playingMultiplayer() && s.playerOne && type == Game::numbers)
    at(node(), "selectedNumbers/numbers").setValue(kNone);
  // Another round's listeners (a scene that started before this one went) stay.
  if (round_ && round_->game == type) detachRound();
}

}  // namespace quorvalle::online
