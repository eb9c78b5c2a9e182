// AnagramRoundScene: what the conundrum and word mix scene scripts share — the objects both scene
// files name (the tiles, `place`, the `level` title, `coins` and its animator, `returningCoins`,
// `instructions`, the `submit`/`backspace`/`clear`/`hint` buttons, `exitMultiplayerButton`,
// `coinsAlert`), the round's word and clock, and the steps that run the
// same in both: binding those, the word put on the tiles and its reveal, answer entry with the
// paid hint, the clock's tick, closing the board after submit and clearing it for play again. Each
// round derives from it and keeps only what is its own (its word list, scoring, levels and combo
// steps), told apart by the settings it passes in. It moves the scene through the round's phases
// (round_phases.h): waiting for player one's word (player two of a live match), revealing the
// word's tiles, running, results; `place` and `instructionsImage` show with the tiles' phases.
// Main thread only.
#pragma once

#include <optional>
#include <string>

#include "community/round_posts.h"
#include "engine/script.h"
#include "rounds/anagrams/anagram_board.h"
#include "rounds/anagrams/anagram_entry.h"
#include "core/play_mode.h"
#include "rounds/anagrams/anagram_result_panel.h"
#include "rounds/anagrams/puzzle_choice.h"
#include "rounds/common/match_exchange.h"
#include "rounds/common/round_controls.h"
#include "rounds/common/round_notices.h"
#include "rounds/common/round_rewards.h"
#include "rounds/common/round_skeleton.h"

namespace quorvalle::core {
struct SharedState;
class NamePrompt;
}  // namespace quorvalle::core

namespace quorvalle::anagrams {

// The coin family puts the ways to earn coins right after this sentence.
inline constexpr const char* kHintNeedSentence = "You need 10 coins for a hint";

// How the two anagram rounds differ in the steps they share.
struct AnagramRoundSettings {
  Game game;
  int tiles = 0;
  const char* pickedEvent = "";           // logged when the round starts
  bool hideHintWhenFull = false;          // every slot filled: the hint goes
  bool popOnBackspace = false;            // backspace plays the pop
  bool clearOffersButtons = false;        // clear shows backspace and the hint again while time is left
  bool hideResultButtonsWhileRunning = false;
  bool stopCoinsAnimator = false;         // the round's start stops the coins' animation
  rounds::MatchExchangeSettings exchange;  // the round's side of a live match
};

class AnagramRoundScene : public engine::Script {
 public:
  explicit AnagramRoundScene(AnagramRoundSettings settings) : settings_(settings) {}

  void update(float dt) override;
  void onApplicationQuit() override;
  void onDestroy() override;
  // A typed letter that matches the next free letter placed at the start is taken as that
  // letter, so the keyboard enters the word the player types (AnagramEntry::typeOverFreeLetter).
  bool characterTyped(std::string_view character) override;
  // Escape leaves an untimed free-play round (ResultButtons::leaveUntimedRound).
  bool keyPressed(std::string_view name) override { return name == "Escape" && results_.leaveUntimedRound(); }

  // ---- Answer entry ----
  void buttonClicked(engine::Button& tile);
  void backspaceClicked();
  void clearClicked();
  void hintClicked();
  // ---- Round flow ----
  virtual void submitClicked() = 0;
  void playAgainClicked();

  // For tests: the round's word, the tiles' letters, and whether the round runs.
  const std::string& word() const { return word_; }
  const std::string& shuffledWord() const { return board_.shuffledWord(); }
  bool gameStarted() const { return gameStarted_; }

 protected:
  core::SharedState& state() const;
  core::PlayMode mode() const;  // the round's
  bool hintOffered() const;
  const AnagramRoundSettings& settings() const { return settings_; }

  // ---- What each round supplies ----
  virtual int wordCount() const = 0;
  virtual std::string wordAt(int index) const = 0;
  // The word's index in a daily combo challenge.
  virtual int dailyIndex(Challenge challenge, int dayOfYear, int comboRound, int size) const = 0;
  virtual FreeLetters freeLetters() const { return {}; }
  // After the round's start and every clear have given the free letters.
  virtual void freeLettersGiven() {}
  // How a hint bought with coins shows once it placed a letter: its sound, and whether the coin
  // label runs its count. The word mix's: the count and the hint sound.
  struct HintEffect {
    const char* sound = "hint";
    bool coinAnimation = true;
  };
  virtual HintEffect paidHintEffect() { return {}; }
  virtual void wordPut() {}          // after the word is on the tiles
  virtual void clearForPlayAgain() {}  // play again: the round's own panels put away

  // Binding: the shared objects with the board, result panel, posts and clock; the shared
  // handlers and the live match's exchange (once the result buttons and notices are bound).
  void bindShared(engine::Binder& b);
  void bindSharedHandlers(engine::Binder& b);
  virtual void nextRoundClicked() {}  // the word mix's next combo round
  virtual void opponentAnswerShown() {}  // the conundrum's combo end

  // start(): the name prompt, the live round's start, the clock's label and the returning coins.
  void arrive();
  // The word for the round's start (the day's in a daily combo challenge, else a random one),
  // sent to the opponent by player one in a live match.
  int chooseWord();
  int randomWord(DrawMoment moment);
  void putWord(int index);
  // Player two of a live match: whether the start step waits for player one's word.
  bool waitsForWord() const;
  // Player two's round from player one's word index (false, and nothing changed, for an index
  // outside the list).
  bool startFrom(const rounds::LiveSelection& selection);
  void startReveal();
  void startGame();
  void paidHint(const std::optional<PaidHint>& paid, HintEffect effect);

  // submitClicked(): the round stops, the board and its buttons go; closeRound() after scoring.
  void stopRound();
  void lockButtons();
  void closeRound();

  // Scoring: the answer and your score shown; in a live match the live result as well, sent to the
  // opponent (then true: the rest of scoring is not this device's). Else the device's score.
  template <class Outcome> bool showScores(const Outcome& out, const core::PlayMode& mode);
  void sendSelection(int index);
  virtual void liveResultShown() {}
  void displayGreatJob();
  void playSound(const char* clip);
  void setPhase(const char* phase);

  rounds::RoundRewards rewards_;
  rounds::RoundNotices notices_;
  rounds::RoundControls controls_;  // rating prompt, switches, boards button, links
  rounds::ClockView clock_;
  AnagramTiles board_;  // the scrambled word, the answer entered, the reveal
  AnagramResultPanel result_;
  rounds::ResultButtons results_;
  community::RoundPosts* posts_ = nullptr;
  rounds::MatchExchange exchange_;
  core::NamePrompt* namePrompt_ = nullptr;

  // ---- The round ----
  std::string word_;
  double timeCounter_ = 30;
  double fastestTime_ = 0;
  bool gameStarted_ = false;

  // ---- Scene objects ----
  engine::SceneObject* place_ = nullptr;
  engine::Text* title_ = nullptr;
  engine::SceneObject* coins_ = nullptr;
  engine::Animator* coinsAnimator_ = nullptr;
  engine::SceneObject* returningCoins_ = nullptr;
  engine::SceneObject* instructions_ = nullptr;
  engine::SceneObject* submit_ = nullptr;
  engine::SceneObject* backspace_ = nullptr;
  engine::SceneObject* clear_ = nullptr;
  engine::SceneObject* hint_ = nullptr;
  engine::SceneObject* exitMultiplayerButton_ = nullptr;
  engine::SceneObject* coinsAlert_ = nullptr;

 private:
  AnagramRoundSettings settings_;
};

template <class Outcome> bool AnagramRoundScene::showScores(const Outcome& out, const core::PlayMode& mode) {
  auto& s = state();
  result_.showAnswer(word_, out.yourLabel);
  s.yourScore = out.yourScore;
  if (mode.playingMultiplayer()) {
    s.yourGameScore = out.progress.yourGameScore;
    result_.showLiveResult(s, *results_.boards);
    liveResultShown();
    exchange_.answerGiven({.game = settings_.game, .text = {}, .score = s.yourScore});
    return true;
  }
  result_.device().string = out.deviceLabel;
  s.deviceScore = out.deviceScore;
  return false;
}

}  // namespace quorvalle::anagrams
