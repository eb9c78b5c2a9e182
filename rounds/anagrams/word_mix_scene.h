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

#include <string>

#include "rounds/anagrams/anagram_round_scene.h"
#include "rounds/anagrams/word_mix_scoring.h"

namespace quorvalle::anagrams {

inline constexpr int kWordMixTiles = 8;

class WordMixScene final : public AnagramRoundScene {
 public:
  WordMixScene();

  void bind(engine::Binder& b) override;
  void awake() override;
  void start() override;

  // ---- Round flow ----
  void submitClicked() override;

 private:
  int wordCount() const override;
  std::string wordAt(int index) const override;
  int dailyIndex(Challenge challenge, int dayOfYear, int comboRound, int size) const override;
  void wordPut() override;
  void clearForPlayAgain() override;
  void nextRoundClicked() override;

  void setScores();
  void recordTotals(const WordMixRoundOutcome& out);
  void checkForBadges();

  // ---- The round ----
  std::string clue_;

  // ---- Scene objects ----
  engine::Text* clueText_ = nullptr;  // `instructions`: the word mix shows the clue there
  engine::SceneObject* levelImage_ = nullptr;
};

}  // namespace quorvalle::anagrams
