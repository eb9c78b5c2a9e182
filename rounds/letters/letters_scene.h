// letters: the scene script of the letters round. It wires the round's game logic (letter pools
// and draws, the device's word search, word entry, scoring) and the shared coin handlers to the
// scene's objects; the rules themselves live in that logic. Main thread only, except the device's
// search, which runs on its own thread (WordSearch) reading LettersProcessState::timeCounter.
// The scene's phases (letters.scene's `phases=`), and what moves it from one to the next:
//
//   choosing --letterSelectionClicked / pickMyOwn..ninth letter--> revealing (addTiles, 0.5 s)
//   revealing --ninth tile: startGame--> running (clock counts while its animator runs;
//                                        practice rounds run without a clock)
//   running --submitClicked (button, or the clock at 1 s)--> picking (words logged) or results
//   picking --selectWord--> results
//   results --showTheLetters / hideTheLetters--> reviewing and back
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
#include "rounds/common/choice_round_scene.h"
#include "rounds/letters/dictionary_challenge.h"
#include "rounds/letters/letter_pools.h"
#include "rounds/letters/letters_result.h"
#include "rounds/letters/letters_scoring.h"
#include "rounds/letters/word_board.h"
#include "rounds/letters/word_definitions.h"
#include "rounds/letters/word_entry.h"
#include "rounds/letters/word_entry_panel.h"
#include "rounds/letters/word_search.h"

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

class LettersScene final : public rounds::ChoiceRoundScene {
 public:
  LettersScene();
  ~LettersScene() override;

  void bind(engine::Binder& b) override;
  void awake() override;
  void start() override;
  void update(float dt) override;
  void onDisable() override;
  void onDestroy() override;

  // ---- Letter choice ----
  void letterSelectionClicked(engine::Button& pressed);
  void pickMyOwn() override;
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
  // ---- Round flow ----
  void submitClicked() override;
  void playAgainClicked() override;

  // For tests: the round's letters in tile order.
  const std::string& selectedLetters() const { return selectedLetters_; }

 private:
  LettersProcessState& process();
  bool dailyMode() const;

  // ---- The round's own steps in the shared ones ----
  void checkLevels() override { result_.checkLevels(); }
  bool startFrom(const rounds::LiveSelection& selection) override;
  std::string roundLetters() const override { return selectedLetters_; }
  void reviewShown() override;
  void reviewHidden() override;
  void pressDailyPreset() override;

  // One pick-my-own draw of a vowel or a consonant onto the next tile.
  void pickLetter(bool vowel);
  void prepareBoard();
  void putLetters(std::string letters);
  void startSearch();
  void startReveal();
  void startGame();
  void playPostedGame();

  // What the round hands on (the device's community::RoundPosts).
  std::vector<std::string> tiles() const;
  void offerPostButton();

  WordBoard board_;  // the tiles, the answer slots and the word being built
  WordEntryPanel entryPanel_;
  WordDefinitions definitions_;
  DictionaryChallenge challenge_;
  LettersResult result_;  // scoring and what follows it
  std::unique_ptr<WordSearch> search_;
  engine::BackgroundWork::Handle searchWork_;  // after search_: released before it goes

  // ---- The round ----
  std::string selectedLetters_;
  std::optional<PickMyOwn> pick_;
  LettersSearchResult searchResult_;  // final once the search was stopped at submit
  std::string hintedWord_;
  std::string bestWord_;
  bool hintHasBeenClicked_ = false;

  // ---- Scene objects ----
  engine::Text* bestWordObject_ = nullptr;
};

}  // namespace quorvalle::letters
