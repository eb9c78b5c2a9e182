// LiveLink: a live round's side of the match — what the round sends its opponent (the round's
// start, player one's selection, the answer, the play-again, next-round and menu signals, the
// chat) and what it hears back (LiveRoundListener). The rounds decide *when* (their rules); the
// match session decides *how* (the match node, its listeners and writes). One object per device,
// the device's match session (Device::get<LiveLink>()); it outlives every scene. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vocabulary/game_kinds.h"

namespace quorvalle::rounds {

// A live match's steps, sent to the match node by the match session. Player one raises a signal
// ("yes"); player two, following it, answers it ("No") — the same call on either device.
enum class LiveSignal { playAgain, nextRound, menu };
struct LiveSelection {
  Game game = Game::letters;
  std::vector<std::string> tiles;  // letters: nine letters; numbers: six numbers then the target
  std::optional<int> wordIndex;    // conundrum and word mix: the round's word
};
struct LiveAnswer {
  Game game = Game::letters;
  std::string text;  // letters: the word or "No Word"; numbers: the result line or "No Calculation"
  int score = 0;     // conundrum and word mix: the round's score
};

// What a live round hears from the match node, on the main thread, while it is attached
// (LiveLink::liveRoundStart). Each call is one change of the node as the match session saw
// it; the neutral values ("none", "waiting for opponent...", "No") never arrive here.
class LiveRoundListener {
 public:
  virtual ~LiveRoundListener() = default;
  // The opponent's answer: letters and numbers the text as sent, conundrum and word mix the
  // round score as text ("10"). Player one's letters listener never gets "0".
  virtual void opponentAnswered(const std::string& value) = 0;
  // Player two: player one's selection for the next round. The round checks its shape (nine
  // letters; six numbers and a whole-number target; a word index inside the list).
  virtual void selectionArrived(const LiveSelection& selection) = 0;
  // Player two: player one raised a signal; the round follows it.
  virtual void signalRaised(LiveSignal signal) = 0;
  // A new line in the opponent's chat slot (also a switch notice, also "").
  virtual void chatArrived(const std::string& line) = 0;
};

class LiveLink {
 public:
  virtual ~LiveLink() = default;

  // A live round's scene started (its start step): the round's listeners are attached for
  // `listener` and the start step's writes are made — player one: the signals set to "No" and
  // the answer child it listens to set to "waiting for opponent..."; player two: the answer
  // child it listens to reset, the selection, play-again, next-round (not the conundrum) and
  // menu listeners attached. Both: the chat listener on the opponent's slot. `listener` must
  // stay alive until liveRoundEnd() or leaveLiveMatch().
  virtual void liveRoundStart(Game game, LiveRoundListener& listener) = 0;
  // Player one fixed the round's selection.
  virtual void sendSelection(const LiveSelection& selection) = 0;
  // The player's own answer, at the end of the player's round.
  virtual void sendAnswer(const LiveAnswer& answer) = 0;
  // Play again, next round or menu, taken on this device (player one raises it, player two
  // follows it); the session makes the node writes and listener changes of that step.
  virtual void signal(Game game, LiveSignal signal) = 0;
  // The opponent's answer was shown: its child goes back to "waiting for opponent...".
  virtual void answerShown(Game game) = 0;
  // Chat: a line from the chat input into the player's own slot (as typed, empty or not).
  virtual void sendChat(const std::string& line) = 0;
  // The chat switch: the notice goes to the own slot; off detaches the chat listener, on
  // attaches it again.
  virtual void switchChat(bool on) = 0;
  // The round's leave-match button: the match ends on both devices (exit signal) and the round's
  // listeners are detached.
  virtual void leaveLiveMatch() = 0;
  // The round scene is going (its destroy step): every listener of the round is detached (player
  // one's numbers scene first resets selectedNumbers/numbers to "none").
  virtual void liveRoundEnd(Game game) = 0;
};

}  // namespace quorvalle::rounds
