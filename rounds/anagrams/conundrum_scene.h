// conundrum: the scene script of the conundrum round. It wires the anagram logic (word choice and
// scramble, answer entry with the help list and hints, conundrum scoring, the combo match end) and
// the shared coin handlers to the scene's objects; the rules themselves live in that logic.
// Main thread only.
//
//   revealing (addTiles: 0.001 s, then every 0.5 s) --ninth tile: startGame--> running
//   running (the clock counts while its animator runs; practice rounds have no clock)
//     --submitClicked (button, or the clock at 0)--> scored
//   scored --playAgainClicked--> revealing        (not in a combo: the conundrum ends the match)
//   scored, combo match --displayComboScore--> combo dialog --closeComboScore--> scored
//   scored --menuClicked--> the menu
//
// The word and its scramble come from the device's seeded generator, so a seeded game replays.
#pragma once

#include <optional>
#include <string>

#include "rounds/anagrams/anagram_round_scene.h"
#include "rounds/anagrams/combo_end_dialog.h"
#include "rounds/anagrams/conundrum_scoring.h"

namespace quorvalle::anagrams {

inline constexpr int kConundrumLetters = 9;

class ConundrumScene final : public AnagramRoundScene {
 public:
  ConundrumScene();

  void bind(engine::Binder& b) override;
  void awake() override;
  void start() override;

  // ---- Answer entry ----
  void hintsClicked();
  // ---- After the round ----
  void getDefinition(engine::Button& pressed);
  void exitDefinition();
  // ---- Round flow ----
  void submitClicked() override;

 private:
  int wordCount() const override;
  std::string wordAt(int index) const override;
  int dailyIndex(Challenge challenge, int dayOfYear, int comboRound, int size) const override;
  FreeLetters freeLetters() const override;
  void freeLettersGiven() override;
  HintEffect paidHintEffect() override;
  void clearForPlayAgain() override;
  void liveResultShown() override;
  void opponentAnswerShown() override;

  // Scoring and what follows it.
  void setScores();
  void recordTotals(const ConundrumRoundOutcome& out);
  void displayConundrumBadges();
  void checkLevels();
  void displayComboBadges();

  rounds::LevelPanel levels_;
  ComboEndDialog comboEnd_;

  // ---- The round ----
  std::optional<ConundrumRoundOutcome> outcome_;  // the last scored round
  std::optional<ConundrumLevelCheck> pendingLevel_;
  double dpercentage_ = 0;
  // `freeHint`: the next hint is a level's gift and sounds as one. Kept through play again.
  bool freeHint_ = false;

  // ---- Scene objects ----
  engine::SceneObject* devicedefinition_ = nullptr;
  engine::SceneObject* definitionAlert_ = nullptr;
  engine::Text* definitionText_ = nullptr;
  engine::SceneObject* exitDefinitionButton_ = nullptr;
  engine::SceneObject* closeComboScoreButton_ = nullptr;
  engine::SceneObject* rateButton_ = nullptr;
  engine::SceneObject* wordLoverButton_ = nullptr;
};

}  // namespace quorvalle::anagrams
