#include "rounds/common/match_exchange.h"

#include "core/shared_state.h"
#include "engine/device.h"
#include "engine/rich_text.h"
#include "engine/scene_object.h"
#include "rounds/common/round_board.h"
#include "rounds/common/round_notices.h"
#include "rounds/common/round_skeleton.h"

namespace quorvalle::rounds {

namespace {

using board::show;

constexpr const char* kNoAnswerYet = "waiting for opponent...";
constexpr const char* kPlayerTwoNotice = "waiting for player 1...";
// The most of an opponent's answer and chat line the screens show: more than any word of the round
// and than any result line the game writes, and the chat input's own limit.
constexpr size_t kShownWordLimit = 30;
constexpr size_t kShownLineLimit = 60;

}  // namespace

std::string shownPeerText(std::string_view text, size_t limit) {
  size_t end = 0;
  for (size_t shown = 0; end < text.size() && shown < limit; ++shown) {
    ++end;  // one character: its first byte and the UTF-8 continuation bytes after it
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  if (end == text.size()) return engine::escapeRichText(text);
  return engine::escapeRichText(text.substr(0, end)) + "...";
}

void MatchExchange::bind(engine::Script& owner, engine::Binder& b, ResultButtons& results,
                         RoundNotices& notices, MatchExchangeSettings settings,
                         MatchExchangeSteps steps) {
  owner_ = &owner;
  results_ = &results;
  notices_ = &notices;
  settings_ = settings;
  steps_ = std::move(steps);
  opponentTotal_ = &b.text("devicescore");
  opponentText_ = &b.text(settings_.opponentAnswer);
  lobby_ = &b.object("lobby");
  lobbyText_ = &b.text("multiplayerInstructions");
  exitMultiplayerButton_ = &b.object("exitMultiplayerButton");
  exitLobbyButton_ = &b.object("exitLobbyButton");
  chatButton_ = &b.object("chatButton");
  chatInput_ = &b.input("chatInput");
  noSign_ = &b.object("noSign");
  chatLine_ = &b.text("levelText");
  b.handler("chatMessageSent", [this] { chatMessageSent(); });
  b.handler("exitChat", [this] { exitChat(); });
  b.handler("exitMultiplayer", [this] { exitMultiplayer(); });
  b.event(std::string(kOpponentAnswered), [this] { return takeAnswer(); });
}

core::SharedState& MatchExchange::state() const {
  return owner_->device().get<core::SharedState>();
}
LiveLink& MatchExchange::link() const {
  return owner_->device().get<LiveLink>();
}
bool MatchExchange::live() const {
  return attached_ && state().playingMultiplayer();
}

// ---- The round's steps ----

void MatchExchange::open() {
  const auto& s = state();
  if (!s.playingMultiplayer()) return;
  awaitRound();
  link().liveRoundStart(settings_.game, *this);
  attached_ = true;
  if (s.playerOne) return;
  show(lobby_, true);
  if (settings_.playerTwoWaits) lobbyText_->string = settings_.playerTwoWaits;
}

void MatchExchange::roundRunning() {
  if (live()) phase_ = Phase::running;
}

void MatchExchange::answerGiven(const LiveAnswer& answer) {
  if (!live()) return;
  const auto& s = state();
  phase_ = Phase::answered;
  showChat(true);
  show(exitMultiplayerButton_, true);
  if (!s.playerOne) {
    show(results_->playAgain, false);
    show(results_->menu, false);
    notices_->showBadge(kPlayerTwoNotice);
  }
  link().sendAnswer(answer);
}

void MatchExchange::newRound() {
  if (!live()) return;
  awaitRound();
  show(exitMultiplayerButton_, false);
}

// Waiting for a round to start, no answer from the opponent yet and no chat.
void MatchExchange::awaitRound() {
  phase_ = Phase::waiting;
  owner_->device().events().withdraw(kOpponentAnswered);  // an answer of the round before
  opponentAnswer_ = kNoAnswerYet;
  opponentText_->string = settings_.awaitedAnswer;
  showChat(false);
}

void MatchExchange::end() {
  // Whoever ended the match (this player's leave button excepted), the session is told that this
  // round and its listener are gone.
  if (!attached_) return;
  attached_ = false;
  owner_->device().events().withdraw(kOpponentAnswered);  // no later round shows this one's answer
  link().liveRoundEnd(settings_.game);
}

// ---- The answer display ----

// The opponent's answer is shown once this round may show it: player two at once (in the
// conundrum only after its own round), player one only after giving its own answer, and then
// choosing what comes next. Until then the event stays pending.
bool MatchExchange::takeAnswer() {
  if (!live()) return true;  // the match is over here: nothing to show it in
  const auto& s = state();
  if (!s.playerOne) {
    if (settings_.playerTwoWaitsForOwnRound && phase_ != Phase::answered) return false;
    showAnswer();
    link().answerShown(settings_.game);
    return true;
  }
  if (phase_ != Phase::answered) return false;
  const bool combo = s.comboMatch && settings_.comboButtons;
  show(results_->playAgain, !combo);
  show(results_->menu, !combo);
  if (combo) {
    show(results_->exitCombo, true);
    show(results_->nextRound, true);
  }
  // The notice comes up first, so a dialog the answer opens (the combo's end) lies above it.
  notices_->showBadge(settings_.playerOneNotice);
  showAnswer();
  link().answerShown(settings_.game);
  return true;
}

void MatchExchange::showAnswer() {
  auto& s = state();
  if (settings_.answer != ReceivedAnswer::roundScore)
    s.opponentScore = receivedAnswerScore(settings_.answer, opponentAnswer_,
                                          steps_.roundLetters ? steps_.roundLetters() : "");
  s.opponentGameScore = addScore(s.opponentGameScore, s.opponentScore);
  const std::string opponent = shownPeerText(s.yourOpponent.value_or(""), kShownNameLimit);
  opponentTotal_->string = opponent + "\n Total " + std::to_string(s.opponentGameScore);
  switch (settings_.answer) {
    case ReceivedAnswer::word:
      opponentText_->string = shownPeerText(opponentAnswer_, kShownWordLimit) + " : " +
                              std::to_string(s.opponentScore);
      break;
    case ReceivedAnswer::calculation:
      opponentText_->string = shownPeerText(opponentAnswer_, kShownLineLimit);
      break;
    case ReceivedAnswer::roundScore:
      opponentText_->string =
          opponent + (s.playerOne ? "\n" : "\n ") + std::to_string(s.opponentScore);
      break;
  }
  if (steps_.answerShown) steps_.answerShown();
}

// ---- What the match session hands on ----

void MatchExchange::opponentAnswered(const std::string& value) {
  if (!live()) return;
  opponentAnswer_ = value;
  if (settings_.answer == ReceivedAnswer::roundScore)
    state().opponentScore = receivedRoundScore(value);
  owner_->device().events().raise(kOpponentAnswered);
}

void MatchExchange::selectionArrived(const LiveSelection& selection) {
  if (!live() || state().playerOne) return;
  if (phase_ != Phase::waiting && phase_ != Phase::revealing) {
    owner_->device().log().info(
        "a selection arrived while the round is being played; it waits for the next round");
    return;
  }
  // On a refusal the lobby panel and the phase stay as they are, so another selection can still
  // start the round.
  if (!steps_.startFrom || !steps_.startFrom(selection)) {
    owner_->device().log().warning("player one's selection does not fit this round; still waiting");
    return;
  }
  show(lobby_, false);
  // Another selection is still accepted in this phase, until roundRunning() closes it.
  phase_ = Phase::revealing;
}

void MatchExchange::signalRaised(LiveSignal signal) {
  if (!live() || state().playerOne) return;
  switch (signal) {
    case LiveSignal::playAgain:
      if (steps_.playAgain) steps_.playAgain();
      // Comes after the round's own play-again step, so the panel is up whatever that step hid.
      show(lobby_, true);
      break;
    case LiveSignal::nextRound:
      // A round without this step ignores the signal altogether, lobby panel included.
      if (!steps_.nextRound) return;
      steps_.nextRound();
      if (settings_.lobbyAfterNextRound) show(lobby_, true);
      break;
    case LiveSignal::menu:
      if (steps_.menu) steps_.menu();
      break;
  }
}

void MatchExchange::chatArrived(const std::string& line) {
  const std::string shown = shownPeerText(line, kShownLineLimit);
  if (!live() || chatLine_->string == shown) return;
  chatLine_->string = shown;
  if (settings_.silentEmptyChatForPlayerOne && state().playerOne && line.empty()) return;
  if (steps_.playSound) steps_.playSound("message");
}

// ---- Chat and leaving ----

void MatchExchange::chatMessageSent() {
  if (!live()) return;
  link().sendChat(chatInput_->text);
  chatInput_->text.clear();
  if (steps_.playSound) steps_.playSound("message");
}

void MatchExchange::exitChat() {
  if (!live()) return;
  auto& s = state();
  s.chatOff = !s.chatOff;
  link().switchChat(!s.chatOff);
  if (s.chatOff) chatLine_->string.clear();
  chatInput_->text.clear();
  show(&chatInput_->object(), !s.chatOff);
  show(noSign_, s.chatOff);
}

void MatchExchange::exitMultiplayer() {
  // Also for a match set up while this round ran, which the round never joined.
  auto& s = state();
  if (!s.playingMultiplayer()) return;
  // The session still knows the roles while it writes the exit signal and detaches the round.
  attached_ = false;
  link().leaveLiveMatch();
  s.setPlayingMultiplayer(false);
  s.playerOne = false;
  show(exitMultiplayerButton_, false);
  show(exitLobbyButton_, true);
}

// The input field and the no sign are never up together: with chat on show, the player's own
// switch picks one of them. Passing false hides both and the button, but leaves that switch as it
// was for the next round.
void MatchExchange::showChat(bool on) {
  const bool off = state().chatOff;
  show(chatButton_, on);
  show(&chatInput_->object(), on && !off);
  show(noSign_, on && off);
}

}  // namespace quorvalle::rounds
