// numbers: the scene script of the numbers round. It wires the round's game logic (number pools
// and draws, the calculation entry, the device's calculation search, scoring) and the shared coin
// handlers to the scene's objects; the rules themselves live in that logic. Main thread only,
// except the device's search, which runs on its own thread (CalculationSearch) and is stopped and
// joined here before its results are read.
//
//   choosing --numberSelectionClicked / pickMyOwn..sixth pick--> revealing (addTiles, 0.5 s)
//   revealing --sixth tile: startGame--> running (the clock counts while its animator runs;
//                                        practice rounds run without a clock)
//   running --submitClicked (button, or the clock at 0)--> results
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
#include "engine/script.h"
#include "rounds/common/match_exchange.h"
#include "rounds/common/choice_panel.h"
#include "rounds/common/round_controls.h"
#include "rounds/common/result_share.h"
#include "community/round_posts.h"
#include "rounds/common/round_instructions.h"
#include "rounds/common/round_notices.h"
#include "rounds/common/round_rewards.h"
#include "rounds/common/round_score_panel.h"
#include "rounds/common/round_skeleton.h"
#include "rounds/numbers/calculation_board.h"
#include "rounds/numbers/calculation_entry.h"
#include "rounds/numbers/calculation_search.h"
#include "rounds/numbers/number_pools.h"
#include "rounds/numbers/number_swap.h"
#include "rounds/numbers/numbers_result.h"
#include "rounds/numbers/numbers_scoring.h"

namespace quorvalle::core {
struct SharedState;
class NamePrompt;
}  // namespace quorvalle::core

namespace quorvalle::numbers {

class NumbersScene final : public engine::Script {
 public:
  NumbersScene();
  ~NumbersScene() override;

  void bind(engine::Binder& b) override;
  void awake() override;
  void start() override;
  void update(float dt) override;
  void onApplicationQuit() override;
  void onDisable() override;
  void onDestroy() override;
  // Escape leaves an untimed free-play round (ResultButtons::leaveUntimedRound).
  bool keyPressed(std::string_view name) override { return name == "Escape" && results_.leaveUntimedRound(); }

  // ---- Number choice ----
  void numberSelectionClicked(engine::Button& pressed);
  void pickMyOwn();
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
  // ---- After the round ----
  void showTheNumbers();
  void hideTheLetters();
  // ---- Round flow ----
  void submitClicked();
  void playAgainClicked();

  // For tests: the round's draw, its target, and whether the clock runs.
  const NumberDraw& numberDraw() const { return draw_; }
  int target() const { return target_; }
  bool gameStarted() const { return gameStarted_; }
  // For tests: waits until the device's search ends by itself, so a round's result is the same
  // on every run. Requires: the numbers are drawn.
  void waitForDeviceSearch() { search_.join(); }

 private:
  core::SharedState& state() const;
  core::PlayMode mode() const;  // the numbers round's
  bool postedOrDaily() const;
  bool swapAllowed() const;

  void pick(bool large);
  void prepareBoard();
  void startReveal();
  void startGame();
  void playPostedGame();
  static std::optional<std::pair<NumberDraw, int>> givenNumbers(const std::vector<std::string>& texts);
  void startFromNumbers(const NumberDraw& given, int target);
  bool startFrom(const rounds::LiveSelection& selection);
  void pressDailyPreset();
  void refreshBoard();
  bool postButtonOffered() const;

  // What the round hands on (the device's community::RoundPosts).
  std::vector<std::string> tiles() const;
  void offerPostButton();

  void playSound(const char* clip);

  rounds::RoundRewards rewards_;
  rounds::RoundNotices notices_;
  rounds::RoundControls controls_;  // rating prompt, switches, boards button, links
  rounds::ClockView clock_;
  CalculationBoard board_;  // the tiles, signs, part results and lines of the calculation
  NumberSwap swap_;
  rounds::ChoicePanel choice_;  // the presets, pick my own, large and small
  rounds::RoundScorePanel scores_;
  rounds::RoundInstructions instructions_;
  NumbersResult result_;  // scoring and what follows it
  rounds::ResultButtons results_;
  rounds::PostButton postButton_;
  rounds::ResultShare share_;
  rounds::LevelPanel levels_;
  community::RoundPosts* posts_ = nullptr;
  rounds::MatchExchange exchange_;
  core::NamePrompt* namePrompt_ = nullptr;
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
  bool gameStarted_ = false;
  bool swapHasBeenClicked_ = false;
  bool searchReported_ = true;  // the end of the device's search was logged

  // ---- Scene objects ----
  engine::Text* targetText_ = nullptr;
  engine::Text* level_ = nullptr;
  engine::Text* bestCalculation_ = nullptr;
  engine::SceneObject* showNumbers_ = nullptr;
  engine::SceneObject* hideNumbers_ = nullptr;
  engine::SceneObject* coinsAlert_ = nullptr;
  engine::SceneObject* returningCoins_ = nullptr;
};

}  // namespace quorvalle::numbers
