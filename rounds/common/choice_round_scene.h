// ChoiceRoundScene: what the letters and numbers scene scripts share — the two rounds whose tiles
// the player chooses (a preset or pick my own), plays against the clock and looks back at with the
// device's best answer. It binds the shared parts (the choice, the clock, the scores, the
// instructions, the result buttons, the level panel, the post and share offers, the coins and
// notices, the live match's exchange) and the objects both scene files name (`level`,
// `coinsAlert`, `returningCoins`, the review's button), and runs the steps that go the same in
// both: the arrival, each frame's coins, the choice put away for a draw, the round
// started and stopped on the clock, the review of the tiles and its end, and the way back to the
// choice. It moves the scene through the round's phases (round_phases.h). Each round derives from
// it and keeps its own board, search, scoring and posted games, told apart by the settings it
// passes in. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/links.h"
#include "core/play_mode.h"
#include "engine/script.h"
#include "rounds/common/choice_panel.h"
#include "rounds/common/match_exchange.h"
#include "rounds/common/post_button.h"
#include "rounds/common/result_share.h"
#include "rounds/common/round_controls.h"
#include "community/round_posts.h"
#include "rounds/common/round_instructions.h"
#include "rounds/common/round_notices.h"
#include "rounds/common/round_rewards.h"
#include "rounds/common/round_score_panel.h"
#include "rounds/common/round_skeleton.h"

namespace quorvalle::core {
struct SharedState;
class NamePrompt;
}  // namespace quorvalle::core

namespace quorvalle::rounds {

// How the letters and numbers rounds differ in what they share.
struct ChoiceRoundSettings {
  Game game = Game::letters;
  std::string_view scene;  // the round's own scene ("letters")
  std::vector<std::string_view> presets;  // the preset buttons
  std::string_view pickA, pickB;          // pick my own's two buttons
  std::string_view yourAnswer, deviceAnswer, percentagePanel;  // the score panel's objects
  std::vector<std::string_view> instructionPages;  // the instructions panel's page buttons
  RoundRewardSettings rewards;  // its level check is the round's checkLevels()
  std::vector<core::PageLink> links;
  MatchExchangeSettings exchange;
  // The button that opens the review of the tiles, and its handler ("showLetters",
  // "showTheLetters"); `hideTheLetters` closes it in both rounds. It shows in the results phase,
  // offered again at each round's results, as some results take it away (a posted game's).
  std::string_view reviewButton, reviewHandler;
  const char* pickedEvent = "";  // logged when the round starts
};

class ChoiceRoundScene : public engine::Script {
 public:
  explicit ChoiceRoundScene(ChoiceRoundSettings settings);

  void onApplicationQuit() override;
  // Escape leaves an untimed free-play round (ResultButtons::leaveUntimedRound).
  bool keyPressed(std::string_view name) override { return name == "Escape" && results_.leaveUntimedRound(); }

  virtual void pickMyOwn() = 0;
  virtual void submitClicked() = 0;
  virtual void playAgainClicked() = 0;
  // After the round: the tiles again with the device's best answer, the buttons that lead on
  // stepped aside; and back to the scores.
  void showReview();
  void hideReview();

  // For tests: whether a round is running on the clock.
  bool gameStarted() const { return gameStarted_; }

 protected:
  core::SharedState& state() const;
  core::PlayMode mode() const;  // the round's
  bool postedOrDaily() const;
  const ChoiceRoundSettings& settings() const { return settings_; }
  void setPhase(const char* phase);

  // ---- What each round supplies ----
  virtual void checkLevels() = 0;
  // Player two's round from player one's selection (false, and nothing changed, when it does not
  // fit the round).
  virtual bool startFrom(const LiveSelection& selection) = 0;
  virtual std::string roundLetters() const { return {}; }  // the letters the opponent's word is from
  virtual void reviewShown() = 0;   // the round's own part of the review
  virtual void reviewHidden() = 0;  // and of its end
  virtual void pressDailyPreset() = 0;

  // Binding: the shared parts and objects, and the shared handlers. False when the device lacks
  // the round posts (the load fails naming it; nothing that needs it may be bound).
  bool bindShared(engine::Binder& b);
  // start(): the name prompt, the live round, the clock's label, the returning coins, the hall of
  // fame repaired, the switches, the title.
  void arrive();
  // Each frame: the coins' count-ups, the balance. Whether the round runs.
  bool updateShared();
  // The level title: "Round N" in a combo match, else `word` and the round's level.
  void showTitle(const char* word);
  // Pick my own pressed: the pick buttons replace the choice, the instructions fold away.
  void startPicking();
  // A draw is made: the choice and instructions go, the answer's pulse stops, the tiles reveal.
  void putChoiceAway();
  // The tiles are all there: the round runs on the clock, the match hears it.
  void runRound();
  // Submit: the clock stops and goes back to its start with the timer hidden.
  void stopClock();
  // Play again: what the last round left goes; the choice comes back (the daily preset pressed).
  void clearLastRound();
  void offerChoice();
  void playSound(const char* clip) { rewards_.playSound(clip); }

  RoundRewards rewards_;
  RoundNotices notices_;
  RoundControls controls_;  // rating prompt, switches, boards button, links
  ClockView clock_;
  ResultButtons results_;
  PostButton postButton_;
  LevelPanel levels_;
  ChoicePanel choice_;  // the presets, pick my own and the two pick buttons
  RoundScorePanel scores_;
  RoundInstructions instructions_;
  ResultShare share_;
  community::RoundPosts* posts_ = nullptr;
  MatchExchange exchange_;
  core::NamePrompt* namePrompt_ = nullptr;
  bool gameStarted_ = false;

  // ---- Scene objects ----
  engine::Text* level_ = nullptr;
  engine::SceneObject* reviewButton_ = nullptr;
  engine::SceneObject* coinsAlert_ = nullptr;
  engine::SceneObject* returningCoins_ = nullptr;

 private:
  ChoiceRoundSettings settings_;
};

}  // namespace quorvalle::rounds
