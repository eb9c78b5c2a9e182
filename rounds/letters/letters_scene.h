// letters: the scene script of the letters round. It wires the round's game logic (letter pools
// and draws, the device's word search, word entry, scoring) and the shared coin handlers to the
// scene's objects; the rules themselves live in that logic. Main thread only, except the device's
// search, which runs on its own thread (WordSearch) reading LettersProcessState::timeCounter.
//
//   choosing --letterSelectionClicked / pickMyOwn..ninth letter--> revealing (addTiles, 0.5 s)
//   revealing --ninth tile: startGame--> running (clock counts while its animator runs;
//                                        practice rounds run without a clock)
//   running --submitClicked (button, or the clock at 1 s)--> choosing a logged word (words logged)
//                                                        --> results
//   choosing a logged word --selectWord--> results
//   results --playAgainClicked / nextRoundClicked (letters again)--> choosing
//   results --nextRoundClicked (numbers next) / menuClicked / exitComboClicked--> another scene
//
// The round's randomness (draws, shuffles, the device's answer) comes from the device's seeded
// generator, so a seeded game replays exactly.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/background_work.h"
#include "engine/script.h"
#include "rounds/common/match_exchange.h"
#include "rounds/common/choice_panel.h"
#include "rounds/common/post_button.h"
#include "rounds/common/round_controls.h"
#include "rounds/common/result_share.h"
#include "community/round_posts.h"
#include "rounds/common/round_instructions.h"
#include "rounds/common/round_notices.h"
#include "rounds/common/round_rewards.h"
#include "rounds/common/round_score_panel.h"
#include "rounds/common/round_skeleton.h"
#include "rounds/letters/dictionary_challenge.h"
#include "rounds/letters/letter_pools.h"
#include "rounds/letters/letters_result.h"
#include "rounds/letters/letters_scoring.h"
#include "rounds/letters/word_board.h"
#include "rounds/letters/word_definitions.h"
#include "rounds/letters/word_entry.h"
#include "rounds/letters/word_entry_panel.h"
#include "rounds/letters/word_search.h"

namespace quorvalle::core {
struct SharedState;
class NamePrompt;
}  // namespace quorvalle::core

namespace quorvalle::letters {

// What the letters scene keeps for the whole process rather than per scene: the letter pools, the
// search index built once from the device dictionary, and the round clock the search reads.
// Provided to the device by the first letters scene (Device::find, then provide) and owned by it.
struct LettersProcessState {
  LetterPools pools;
  std::shared_ptr<const WordSearchIndex> searchIndex;  // null until the first round needs it
  // `timeCounter`: seconds left on the round clock. Written by the main thread, read by the search.
  std::atomic<double> timeCounter{30.0};
};

class LettersScene final : public engine::Script {
 public:
  LettersScene();
  ~LettersScene() override;

  void bind(engine::Binder& b) override;
  void awake() override;
  void start() override;
  void update(float dt) override;
  void onApplicationQuit() override;
  void onDisable() override;
  void onDestroy() override;
  // Escape leaves an untimed free-play round (ResultButtons::leaveUntimedRound).
  bool keyPressed(std::string_view name) override { return name == "Escape" && results_.leaveUntimedRound(); }

  // ---- Letter choice ----
  void letterSelectionClicked(engine::Button& pressed);
  void pickMyOwn();
  void vowelSelected();
  void consonantSelected();
  // ---- Word entry ----
  void buttonClicked(engine::Button& tile);
  void backspaceClicked();
  void clearClicked();
  void logword();
  void selectWord(engine::Button& logged);
  void shuffle();
  void hintClicked();
  // ---- After the round ----
  void getDefinition(engine::Button& pressed);
  void exitDefinition();
  void showTheLetters();
  void hideTheLetters();
  // ---- Round flow ----
  void submitClicked();
  void playAgainClicked();

  // For tests: the round's letters in tile order, and whether a round is running.
  const std::string& selectedLetters() const { return selectedLetters_; }
  bool gameStarted() const { return gameStarted_; }

 private:
  core::SharedState& state() const;
  LettersProcessState& process();
  core::PlayMode mode() const;  // the letters round's
  bool dailyMode() const;
  bool postedOrDaily() const;

  // The board for a round whose letters are fixed (tiles, slots, submit, backspace, clear).
  // One pick-my-own draw of a vowel or a consonant onto the next tile.
  void pickLetter(bool vowel);
  void prepareBoard();
  void putLetters(std::string letters);
  bool startFrom(const rounds::LiveSelection& selection);
  void startSearch();
  void startReveal();
  void startGame();
  void playPostedGame();
  void pressDailyPreset();

  // What the round hands on (the device's community::RoundPosts).
  std::vector<std::string> tiles() const;
  void offerPostButton();

  void playSound(const char* clip);

  rounds::RoundRewards rewards_;
  rounds::RoundNotices notices_;
  rounds::RoundControls controls_;  // rating prompt, switches, boards button, links
  rounds::ClockView clock_;
  WordBoard board_;  // the tiles, the answer slots and the word being built
  rounds::ResultButtons results_;
  rounds::PostButton postButton_;
  rounds::LevelPanel levels_;
  rounds::ChoicePanel choice_;  // the presets, pick my own, vowel and consonant
  rounds::RoundScorePanel scores_;
  rounds::RoundInstructions instructions_;
  WordEntryPanel entryPanel_;
  WordDefinitions definitions_;
  rounds::ResultShare share_;
  DictionaryChallenge challenge_;
  LettersResult result_;  // scoring and what follows it
  community::RoundPosts* posts_ = nullptr;
  rounds::MatchExchange exchange_;
  core::NamePrompt* namePrompt_ = nullptr;
  std::unique_ptr<WordSearch> search_;
  engine::BackgroundWork::Handle searchWork_;  // after search_: released before it goes

  // ---- The round ----
  std::string selectedLetters_;
  std::optional<PickMyOwn> pick_;
  LettersSearchResult searchResult_;  // final once the search was stopped at submit
  std::string hintedWord_;
  std::string bestWord_;
  bool gameStarted_ = false;
  bool hintHasBeenClicked_ = false;

  // ---- Scene objects ----
  engine::Text* level_ = nullptr;
  engine::SceneObject* showLetters_ = nullptr;
  engine::Text* bestWordObject_ = nullptr;
  engine::SceneObject* coinsAlert_ = nullptr;
  engine::SceneObject* returningCoins_ = nullptr;
  engine::AudioSource* sounds_ = nullptr;
};

}  // namespace quorvalle::letters
