// MatchExchange: a round scene's side of a live match — what it does with the opponent's answer,
// player one's selection, player one's signals and the chat lines the match session hands it
// (LiveRoundListener), and the round's live screens: the answer and both match totals, player
// one's next move, player two's wait behind the lobby panel, the chat controls and the in-round
// leave-match button. The match node and its listeners are the session's (the device's LiveLink); this part owns only what the round shows and scores.
//
// One class for the four rounds, configured by MatchExchangeSettings (what differs between them)
// and MatchExchangeSteps (what only the round can do: start from a selection, play again, the
// next combo round, the menu). A round scene owns it, binds it from its bind() and calls it from
// its steps:
//
//   start()        open()          both: the round is attached to the match; player two waits
//   startGame()    roundRunning()  the player's own round runs (after the tile reveal)
//   scoring        answerGiven()   the own answer goes out; the chat controls come up
//   play again     newRound()      both wait again (player two behind the lobby panel)
//   onDestroy()    end()           the round is detached from the match
//
// A round in a live match goes waiting -> revealing (a selection) -> running -> answered; the
// selection starts a round only while waiting or revealing, so a selection that arrives while
// the tiles are still being revealed replaces the one being revealed (player one's latest choice
// wins) and one that arrives later never tears down a round being played. Player one sees the
// opponent's answer (and the next-move buttons) only once the own answer was given; player two as
// soon as it arrives, except in the conundrum: the answer raises the device's event
// kOpponentAnswered, which the round takes once it may show it. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/script.h"
#include "rounds/common/received_answer.h"
#include "rounds/common/live_link.h"

namespace quorvalle::core {
struct SharedState;
}

namespace quorvalle::rounds {

class ResultButtons;
class RoundNotices;

// What differs between the four rounds' exchanges.
struct MatchExchangeSettings {
  Game game = Game::letters;
  ReceivedAnswer answer = ReceivedAnswer::word;
  // The text that shows the opponent's answer: "deviceWord", "devicecalculation", "device".
  std::string_view opponentAnswer;
  // What it reads while no answer arrived ("waiting...", "waiting for opponent...").
  const char* awaitedAnswer = "";
  // Player two's lobby panel while player one chooses; null: the panel's text stays as it is.
  const char* playerTwoWaits = nullptr;
  // Player one's notice once player two's answer is shown ("player 2 is waiting...").
  const char* playerOneNotice = "";
  // In a combo match player one goes on with next round and exit combo instead of play again and
  // the menu (the conundrum ends the combo in its own dialog).
  bool comboButtons = true;
  // Player two sees player one's answer only once its own round is over (conundrum).
  bool playerTwoWaitsForOwnRound = false;
  // After following the next combo round, player two waits behind the lobby panel (letters,
  // numbers: the next round may be one more in the same scene).
  bool lobbyAfterNextRound = false;
  // The word mix rings no chat sound on player one's device for an emptied line.
  bool silentEmptyChatForPlayerOne = false;
};

// What only the round can do, run by the exchange.
struct MatchExchangeSteps {
  // Player two: starts the round from player one's selection; false (and nothing changed) when the
  // selection does not fit the round (nine letters; six numbers and a whole-number target; a word
  // index inside the list).
  std::function<bool(const LiveSelection&)> startFrom;
  std::function<void()> playAgain, nextRound, menu;
  // After an opponent's answer was shown (the conundrum opens the combo's end dialog).
  std::function<void()> answerShown;
  // The round's letters, which the opponent's word must be drawn from (letters only).
  std::function<std::string()> roundLetters = {};
  std::function<void(const char*)> playSound;  // a sound effect, when sounds are on
};

// What another device wrote, as a text of the screen: drawn literally (its colour mark-up shown as
// typed) and cut to at most `limit` characters, ending in "..." when cut, so no box is overrun.
std::string shownPeerText(std::string_view text, size_t limit);
// The most of an opponent's name (a display name and its region) a screen shows.
inline constexpr size_t kShownNameLimit = 16;

// The opponent's answer of this round has arrived (engine/events.h); pending until the round shows
// it, withdrawn when a new round begins or the round is detached.
inline constexpr std::string_view kOpponentAnswered = "opponentAnswered";

class MatchExchange final : public LiveRoundListener {
 public:
  // Objects: `devicescore`, the settings' opponent answer, `lobby`, `multiplayerInstructions`,
  // `exitMultiplayerButton`, `exitLobbyButton`, `chatButton`, `chatInput`, `noSign`, and the chat
  // line `levelText`. Handlers: chatMessageSent, exitChat, exitMultiplayer; the event
  // kOpponentAnswered.
  void bind(engine::Script& owner, engine::Binder& b, ResultButtons& results, RoundNotices& notices,
            MatchExchangeSettings settings, MatchExchangeSteps steps);

  // ---- The round's steps (all do nothing outside a live match) ----
  void open();
  void roundRunning();
  void answerGiven(const LiveAnswer& answer);
  void newRound();
  void end();

  // ---- Handlers ----
  void chatMessageSent();
  void exitChat();
  void exitMultiplayer();

  // ---- LiveRoundListener ----
  void opponentAnswered(const std::string& value) override;
  void selectionArrived(const LiveSelection& selection) override;
  void signalRaised(LiveSignal signal) override;
  void chatArrived(const std::string& line) override;

  // The opponent's last answer as it arrived ("waiting for opponent..." before one did).
  const std::string& opponentAnswer() const { return opponentAnswer_; }

 private:
  enum class Phase { waiting, revealing, running, answered };

  core::SharedState& state() const;
  LiveLink& link() const;
  bool live() const;
  void awaitRound();
  bool takeAnswer();
  void showAnswer();
  void showChat(bool on);

  engine::Script* owner_ = nullptr;
  ResultButtons* results_ = nullptr;
  RoundNotices* notices_ = nullptr;
  MatchExchangeSettings settings_;
  MatchExchangeSteps steps_;

  Phase phase_ = Phase::waiting;
  bool attached_ = false;  // liveRoundStart made, not yet ended or left
  std::string opponentAnswer_ = "waiting for opponent...";  // `opponentword`, `opponentcalc`

  engine::Text* opponentTotal_ = nullptr;
  engine::Text* opponentText_ = nullptr;
  engine::SceneObject* lobby_ = nullptr;
  engine::Text* lobbyText_ = nullptr;
  engine::SceneObject* exitMultiplayerButton_ = nullptr;
  engine::SceneObject* exitLobbyButton_ = nullptr;
  engine::SceneObject* chatButton_ = nullptr;
  engine::InputField* chatInput_ = nullptr;
  engine::SceneObject* noSign_ = nullptr;
  engine::Text* chatLine_ = nullptr;
};

}  // namespace quorvalle::rounds
