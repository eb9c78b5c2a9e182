/*
 * Wires the shared round parts together and drives them through the phases of a round. Binding
 * comes first, then arrival; after that a round goes from choosing to revealing, running and
 * results, with the review as a detour from results and back. The derived round calls these steps
 * and fills the gaps through virtual methods, which the callbacks made at binding also reach. The
 * gameStarted_ flag links the clock steps to the per-frame update, which returns it to tell the
 * round whether play is on.
 */
#include "rounds/common/choice_round_scene.h"

#include "core/coins.h"
#include "core/name_prompt.h"
#include "core/profile.h"
#include "core/shared_state.h"
#include "engine/device.h"
#include "engine/scene.h"
#include "platform/analytics.h"
#include "platform/preference_store.h"
#include "rounds/common/live_link.h"
#include "rounds/common/round_board.h"
#include "rounds/common/round_phases.h"

namespace quorvalle::rounds {

using board::show;

ChoiceRoundScene::ChoiceRoundScene(ChoiceRoundSettings settings) : settings_(std::move(settings)) {}

core::SharedState& ChoiceRoundScene::state() const { return device().get<core::SharedState>(); }

// Worked out from the shared state at each call and not kept, so a change of mode there shows at
// once.
core::PlayMode ChoiceRoundScene::mode() const { return state().forRound(settings_.game); }

bool ChoiceRoundScene::postedOrDaily() const { return mode().postedGameOrDailyChallenge(); }

void ChoiceRoundScene::setPhase(const char* phase) { scene().setPhase(phase); }

// ---- Binding ----

bool ChoiceRoundScene::bindShared(engine::Binder& b) {
  const ChoiceRoundSettings& set = settings_;
  clock_.bind(b);
  choice_.bind(b, set.presets, set.pickA, set.pickB);
  scores_.bind(b, set.yourAnswer, set.deviceAnswer, set.percentagePanel);
  level_ = &b.text("level");
  reviewButton_ = &b.object(set.reviewButton);
  coinsAlert_ = &b.object("coinsAlert");
  returningCoins_ = &b.object("returningCoins");
  instructions_.bind(b, set.instructionPages);

  posts_ = b.service<community::RoundPosts>("the round posts");
  // Has to come before the post button is bound, since that dereferences posts_.
  if (!posts_) return false;
  notices_.bind(b);
  // A copy, because the level check is added to it and the settings are read through a const
  // reference.
  RoundRewardSettings rewards = set.rewards;
  rewards.checkLevels = [this] { checkLevels(); };
  rewards_.bind(*this, b, std::move(rewards));
  results_.bind(*this, b, {.game = set.game, .scene = set.scene, .playAgain = [this] { playAgainClicked(); }});
  // Takes the score and percentage texts from the score panel, so scores_ must be bound before
  // this.
  levels_.bind(*this, b, levelTable(set.game), notices_, scores_.yourScore(), scores_.deviceScore(),
               scores_.percentageText(), [this](const char* clip) { playSound(clip); });
  postButton_.bind(*this, b, *posts_, postButtonSettings(set.game));
  controls_.bind(*this, b, notices_, clock_, {.links = set.links});
  notices_.offerRatingFirst([this] { return controls_.offerRating(); });
  share_.bind(*this, b, notices_, levels_, results_,
              resultShareSettings(set.game, [this] { showReview(); }, [this] { hideReview(); }));
  // These callbacks run after binding and go through this object, so startFrom, playAgainClicked
  // and roundLetters reach the derived round's own versions.
  exchange_.bind(*this, b, results_, notices_, set.exchange,
                 {.startFrom = [this](const LiveSelection& sel) { return startFrom(sel); },
                  .playAgain = [this] { playAgainClicked(); },
                  .nextRound = [this] { results_.nextRoundClicked(); },
                  .menu = [this] { results_.menuClicked(); },
                  .answerShown = {},
                  .roundLetters = [this] { return roundLetters(); },
                  .playSound = [this](const char* clip) { playSound(clip); }});
  b.handler("pickMyOwn", [this] { pickMyOwn(); });
  b.handler(std::string(set.reviewHandler), [this] { showReview(); });
  b.handler("hideTheLetters", [this] { hideReview(); });
  return true;
}

// ---- Lifecycle ----

void ChoiceRoundScene::arrive() {
  auto& s = state();
  namePrompt_ = scene().script<core::NamePrompt>();
  if (s.playingMultiplayer()) openLiveRound(choice_, results_, exchange_);
  // The label falls back to 30 when the state holds no timer text; stopClock() uses the same
  // fallback, so both put back the same start.
  clock_.timer().string = s.timerText.value_or("30");
  rewards_.welcomeBack(*returningCoins_);
  levels_.repairHallOfFame();
  controls_.showSwitches();
  device().screen().multiTouchEnabled = false;
  showTitle("Level ");
}

bool ChoiceRoundScene::updateShared() {
  // Both coin count-ups (a reward's, and the scene's own: the returning player's or a streak's),
  // then the balance.
  rewards_.update();
  rewards_.showBalance();
  return gameStarted_;
}

void ChoiceRoundScene::onApplicationQuit() {
  // Coins still counting are paid and stored, so quitting mid count-up loses none.
  core::settleCountUp(state(), device().get<PreferenceStore>());
}

void ChoiceRoundScene::showTitle(const char* word) {
  const auto& s = state();
  // The combo round counts from 0, so comboRound 0 reads "Round 1". Otherwise the level table
  // names which state field holds this game's level, and the word brings its own trailing space:
  // "Level " with level 3 gives "Level 3".
  level_->string = s.comboMatch ? "Round " + std::to_string(s.comboRound + 1)
                                : word + std::to_string(s.*levelTable(settings_.game).level);
}

// ---- The round's steps ----

void ChoiceRoundScene::startPicking() {
  choice_.startPicking();
  instructions_.fold();
}

// Makes no call to the choice panel: leaving the choosing phase is what takes it off the screen.
void ChoiceRoundScene::putChoiceAway() {
  instructions_.hide();
  scores_.stopPulse();
  setPhase(phase::kRevealing);
}

void ChoiceRoundScene::runRound() {
  auto& s = state();
  setPhase(phase::kRunning);
  if (core::isOn(s.onlineServicesReady)) device().get<Analytics>().logSelectContent(settings_.pickedEvent);
  // The flag takes the clock's own answer, so the round counts as running only if the clock says
  // it started.
  gameStarted_ = clock_.start(s);
  exchange_.roundRunning();
}

void ChoiceRoundScene::stopClock() {
  clock_.timer().string = state().timerText.value_or("30");
  clock_.stop();
  gameStarted_ = false;
  show(&clock_.timer().object(), false);
}

// Pairs with hideReview(). Both hand the combo flag to the result buttons, so the way back can
// match what was put away.
void ChoiceRoundScene::showReview() {
  setPhase(phase::kReviewing);
  postButton_.hide();
  show(notices_.badgeNotice(), false);
  reviewShown();
  results_.hideForReview(state().comboMatch);
}

void ChoiceRoundScene::hideReview() {
  setPhase(phase::kResults);
  reviewHidden();
  rewards_.showBalance();
  results_.showAfterReview(state().comboMatch);
}

void ChoiceRoundScene::clearLastRound() {
  postButton_.newRound();
  for (auto* o : {coinsAlert_, &levels_.panel(), notices_.badgeNotice()}) show(o, false);
  scores_.resetPulse();
  // Without this, updateShared() could go on reporting the last round as running.
  gameStarted_ = false;
}

// Order matters here: the phase is set before the buttons in it are offered, and the exchange is
// reset for the new round before the play-again signal goes out.
void ChoiceRoundScene::offerChoice() {
  auto& s = state();
  setPhase(phase::kChoosing);
  show(&level_->object(), true);
  showTitle("level ");
  instructions_.fold();
  choice_.showChoice(!s.playingMultiplayer());
  results_.showDuringChoice(s.comboMatch);
  exchange_.newRound();
  if (s.playingMultiplayer()) device().get<LiveLink>().signal(settings_.game, LiveSignal::playAgain);
  // Comes last because it presses one of the presets that showChoice() has just turned on.
  if (mode().dailyChallenge()) pressDailyPreset();
}

}  // namespace quorvalle::rounds
