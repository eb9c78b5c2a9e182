// RoundHandOff: everything a round hands on to the rest of the game — result and game posts,
// percentage and badge posts, the hall-of-fame entry, the post offer, the words the online
// dictionary credited, and the steps of a live match. The rounds decide *when* (their rules); the
// receivers decide *how* (database paths, text formats, the match node). One object per device,
// provided by the app's composition (Device::get<RoundHandOff>()); it outlives every scene. Main
// thread only; a receiver that waits for a reply posts its continuation to the device's main-thread
// queue.
//
// Each call carries the data its receiver needs, in the game's own values: the receiver formats
// the lines and keys itself and reads the player's key (`displayname` + `localeVal`) from the
// shared state. The callers check the network and the player's name as the round's rules say;
// a receiver may trust that a call means "post now".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vocabulary/game_kinds.h"

namespace quorvalle::rounds {

// The player's answer as a result line needs it.
struct RoundAnswer {
  int score = 0;            // `yourScore`
  std::string word;         // letters: the answer ("" for no valid word)
  std::string calculation;  // numbers: the calculation label's text ("" for none)
  std::string result;       // numbers: the result label's text
};

// A replayed posted game's result or a daily challenge's result (letters, numbers). The receiver
// posts it, updates the weekly total and best, reads the challenge caches again and opens the
// results scene.
struct ResultPost {
  Game game = Game::letters;
  std::optional<Challenge> challenge;  // none: a posted game replayed, `postedGameIndex` names it
  std::vector<std::string> tiles;  // the nine letters, or the six numbers then the target, as shown
  RoundAnswer answer;
  int dayOfYear = 0;
  int postedGameIndex = 0;  // `gameNumber`, for a posted game
};

// A new game for others to replay (letters, numbers): what the post button posts when pressed.
struct GamePost {
  Game game = Game::letters;
  std::vector<std::string> tiles;
  RoundAnswer answer;  // the poster's own line
};

// Today's percentage against the device of one game type, from the round's totals.
struct PercentagePost {
  Game game = Game::letters;
  int level = 1;      // the player's level of that type (word mix and combo: 1)
  int yourScore = 0;  // the level's (or lifetime combo) totals
  int deviceScore = 0;
  int solved = 0;  // word mix: `wordmixSolved` (used when the device scored 0)
  int dayOfYear = 0;
};

// Today's badge total.
struct BadgePost {
  int totalBadges = 0;
  int dayOfYear = 0;
};

// A finished daily combo challenge's final score.
struct ComboScorePost {
  bool advanced = false;
  int yourComboScore = 0;
  int dayOfYear = 0;
};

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
// (RoundHandOff::liveRoundStart). Each call is one change of the node as the match session saw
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

class RoundHandOff {
 public:
  virtual ~RoundHandOff() = default;

  // ---- Community posts ----
  virtual void postResult(const ResultPost& post) = 0;
  virtual void postPercentage(const PercentagePost& post) = 0;
  virtual void postBadges(const BadgePost& post) = 0;
  virtual void postComboScore(const ComboScorePost& post) = 0;
  // The player passed level 5: the entry is written and the hall of fame opens over the round
  // when it arrives. `repair`: the start-of-round repost of a lost entry, which opens nothing.
  virtual void postHallOfFame(Game game, bool repair) = 0;

  // ---- Offers after a round ----
  virtual void offerPostButton(const GamePost& post) = 0;
  // The post button was pressed: the game offered last goes to the posted games (once).
  virtual void postGame() = 0;
  // A challenged word the online dictionary credited (letters, as on the tiles): it joins the
  // words to add to the game's dictionary. Fire and forget.
  virtual void addWordToDictionary(const std::string& word) = 0;
  // After a daily combo challenge, today's combo board.
  virtual void showComboChallengeResults() = 0;

  // ---- Live match ----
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
