// wordMix: the scene script of the word mix round. It wires the anagram logic (word choice and
// scramble, the clue, answer entry with the paid hint, word mix scoring, the combo hand-over) and
// the shared coin handlers to the scene's objects; the rules themselves live in that logic.
// Main thread only.
//
//   revealing (addTiles: 0.001 s, then every 0.5 s) --eighth tile: startGame--> running
//   running (the clock counts while its animator runs; practice rounds have no clock)
//     --submitClicked (button, or the clock at 0)--> scored
//   scored --playAgainClicked--> revealing
//   scored, combo match --nextRoundClicked--> the next round's scene (letters)
//   scored --menuClicked / exitComboClicked--> the menu
//
// The word and its scramble come from the device's seeded generator, so a seeded game replays.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/script.h"
#include "rounds/anagrams/anagram_board.h"
#include "rounds/anagrams/anagram_entry.h"
#include "rounds/anagrams/anagram_kind.h"
#include "rounds/anagrams/anagram_result_panel.h"
#include "rounds/anagrams/word_mix_scoring.h"
#include "rounds/common/round_hand_off.h"
#include "rounds/common/round_notices.h"
#include "rounds/common/round_rewards.h"
#include "rounds/common/round_skeleton.h"

namespace quorvalle::core {
struct SharedState;
class NamePrompt;
}  // namespace quorvalle::core

namespace quorvalle::anagrams {

inline constexpr int kWordMixTiles = 8;

class WordMixScene final : public engine::Script {
 public:
  void bind(engine::Binder& b) override;
  void awake() override;
  void start() override;
  void update(float dt) override;
  void onApplicationQuit() override;
  void onDestroy() override;

  // ---- Answer entry ----
  void buttonClicked(engine::Button& tile);
  void backspaceClicked();
  void clearClicked();
  void hintClicked();
  // ---- After the round ----
  // ---- Round flow ----
  void submitClicked();
  void playAgainClicked();

  // For tests: the round's word, the tiles' letters, and whether the round runs.
  const std::string& word() const { return word_; }
  const std::string& shuffledWord() const { return board_.shuffledWord(); }
  bool gameStarted() const { return gameStarted_; }

 private:
  core::SharedState& state() const;
  AnagramRoundKind kind() const;

  void putWord(int index);
  void startReveal();
  void startGame();

  void setScores();
  void recordTotals(const WordMixRoundOutcome& out);
  void displayGreatJob();
  void checkForBadges();

  void playSound(const char* clip);

  rounds::RoundRewards rewards_;
  rounds::RoundNotices notices_;
  rounds::ClockView clock_;
  AnagramTiles board_;  // the scrambled word, the answer entered, the reveal
  AnagramResultPanel result_;
  rounds::ResultButtons results_;
  rounds::RoundHandOff* handOff_ = nullptr;
  core::NamePrompt* namePrompt_ = nullptr;

  // ---- The round ----
  std::string word_;
  std::string clue_;
  double timeCounter_ = 30;
  double fastestTime_ = 0;
  bool gameStarted_ = false;

  // ---- Scene objects ----
  engine::SceneObject* place_ = nullptr;
  engine::Text* title_ = nullptr;
  engine::SceneObject* coins_ = nullptr;
  engine::Animator* coinsAnimator_ = nullptr;
  engine::SceneObject* returningCoins_ = nullptr;
  engine::Text* instructions_ = nullptr;
  engine::SceneObject* instructionsImage_ = nullptr;
  engine::SceneObject* submit_ = nullptr;
  engine::SceneObject* backspace_ = nullptr;
  engine::SceneObject* clear_ = nullptr;
  engine::SceneObject* hint_ = nullptr;
  engine::SceneObject* exitMultiplayerButton_ = nullptr;
  engine::SceneObject* levelImage_ = nullptr;
  engine::SceneObject* coinsAlert_ = nullptr;
};

}  // namespace quorvalle::anagrams
