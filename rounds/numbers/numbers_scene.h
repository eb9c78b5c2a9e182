// numbers: the scene script of the numbers round. It wires the round's game logic (number pools
// and draws, the calculation entry, the device's calculation search, scoring) and the shared coin
// handlers to the scene's objects; the rules themselves live in that logic. Main thread only,
// except the device's search, which runs on its own thread (CalculationSearch) and is stopped and
// joined here before its results are read. The scene's phases (numbers.scene's `phases=`), and
// what moves it from one to the next:
//
//   choosing --numberSelectionClicked / pickMyOwn..sixth pick--> revealing (addTiles, 0.5 s)
//   revealing --sixth tile: startGame--> running (the clock counts while its animator runs;
//                                        practice rounds run without a clock)
//   running --submitClicked (button, or the clock at 0)--> results
//   results --showTheNumbers / hideTheLetters--> reviewing and back
//   results --playAgainClicked--> choosing
//   results --nextRoundClicked (word mix or conundrum next) / menuClicked / exitComboClicked-->
//                                                                               another scene
//
// The round's randomness (target, draws, the device's handicap) comes from the device's seeded
// generator, so a seeded game replays exactly.
#pragma once

#include <array>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "engine/background_work.h"
#include "rounds/common/choice_round_scene.h"
#include "rounds/numbers/calculation_board.h"
#include "rounds/numbers/calculation_entry.h"
#include "rounds/numbers/calculation_search.h"
#include "rounds/numbers/number_pools.h"
#include "rounds/numbers/number_swap.h"
#include "rounds/numbers/numbers_result.h"
#include "rounds/numbers/numbers_scoring.h"

namespace quorvalle::numbers {

class NumbersScene final : public rounds::ChoiceRoundScene {
 public:
  NumbersScene();
  ~NumbersScene() override;

  void bind(engine::Binder& b) override;
  void awake() override;
  void start() override;
  void update(float dt) override;
  void onDisable() override;
  void onDestroy() override;

  // ---- Number choice ----
  void numberSelectionClicked(engine::Button& pressed);
  void pickMyOwn() override;
  void bigNumberSelected();
  void smallNumberSelected();
  // ---- Calculation entry ----
  void buttonClicked(engine::Button& pressed);
  void partCalculate();
  void applyBrackets();
  void logCalculation();
  void backspaceClicked();
  void clearClicked();
  // ---- Number swap ----
  void swapClicked();
  void swapANumber(engine::Button& pressed);
  void exitSwapClicked();
  // ---- Round flow ----
  void submitClicked() override;
  void playAgainClicked() override;

  // For tests: the round's draw and its target.
  const NumberDraw& numberDraw() const { return draw_; }
  int target() const { return target_; }
  // For tests: waits until the device's search ends by itself, so a round's result is the same
  // on every run. Requires: the numbers are drawn.
  void waitForDeviceSearch() { search_.join(); }

 private:
  bool swapAllowed() const;

  // ---- The round's own steps in the shared ones ----
  void checkLevels() override { result_.checkLevels(); }
  bool startFrom(const rounds::LiveSelection& selection) override;
  void reviewShown() override;
  void reviewHidden() override;
  void pressDailyPreset() override;

  void pick(bool large);
  void prepareBoard();
  void startReveal();
  void startGame();
  void playPostedGame();
  void startFromNumbers(const NumberDraw& given, int target);
  void startSearch();
  void refreshBoard();
  bool postButtonOffered() const;

  // What the round hands on (the device's community::RoundPosts).
  std::vector<std::string> tiles() const;

  CalculationBoard board_;  // the tiles, signs, part results and lines of the calculation
  NumberSwap swap_;
  NumbersResult result_;  // scoring and what follows it
  CalculationSearch search_;
  engine::BackgroundWork::Handle searchWork_;  // after search_: released before it goes

  // ---- The round ----
  NumberDraw draw_;
  int target_ = 0;
  std::optional<engine::Rect> yourAnswerRect_;  // where your calculation stands outside the review
  std::optional<PickMyOwnNumbers> pick_;
  CalculationSearchResult searchResult_;  // final once the search was stopped at submit
  double timeCounter_ = 30;  // `timeCounter`: seconds left on the clock
  int awayFromTarget_ = kNothingSaved;
  bool swapHasBeenClicked_ = false;
  bool searchReported_ = true;  // the end of the device's search was logged

  // ---- Scene objects ----
  engine::Text* targetText_ = nullptr;
  engine::Text* bestCalculation_ = nullptr;
};

}  // namespace quorvalle::numbers
