/*
 * Runs the conundrum round on top of AnagramRoundScene, from laying out the word to the notices
 * after scoring. start puts a word on the board unless it waits for player one's. submitClicked
 * leads to setScores, which scores the answer against the progress in the shared state; a round
 * that showScores does not finish is stored and goes on to recordTotals, badges, levels and the
 * combo dialog. outcome_ and pendingLevel_ carry the result between these steps, because closing a
 * notice or a coin reward can run them later.
 */
#include "rounds/anagrams/conundrum_scene.h"

#include <algorithm>
#include <utility>

#include "core/coins.h"
#include "core/display_name.h"
#include "core/name_prompt.h"
#include "core/profile.h"
#include "core/shared_state.h"
#include "words/word_lists.h"
#include "engine/device.h"
#include "platform/clock.h"
#include "platform/online_services.h"
#include "platform/preference_store.h"
#include "rounds/anagrams/puzzle_choice.h"
#include "rounds/common/game_progress.h"
#include "rounds/common/round_board.h"
#include "rounds/common/round_steps.h"
#include "rounds/common/round_rules.h"

namespace quorvalle::anagrams {

using namespace rounds::board;

namespace {

constexpr const char* kNoDefinition = "No Definition Found";

}  // namespace

ConundrumScene::ConundrumScene()
    : AnagramRoundScene({.game = Game::conundrum,
                         .tiles = kConundrumLetters,
                         .pickedEvent = "conundrumpicked",
                         .hideHintWhenFull = true,
                         .popOnBackspace = true,
                         .hideResultButtonsWhileRunning = true,
                         .stopCoinsAnimator = true,
                         .exchange = {.game = Game::conundrum,
                                      .answer = rounds::ReceivedAnswer::roundScore,
                                      .opponentAnswer = "device",
                                      .awaitedAnswer = "waiting for opponent..",
                                      .playerOneNotice = "player 2 is waiting...",
                                      .comboButtons = false,
                                      .playerTwoWaitsForOwnRound = true}}) {}

// ---- Binding ----

void ConundrumScene::bind(engine::Binder& b) {
  bindShared(b);
  devicedefinition_ = &b.object("devicedefinition");
  definitionAlert_ = &b.object("definitionAlert");
  definitionText_ = &b.text("definitionText");
  exitDefinitionButton_ = &b.object("exitDefinitionButton");
  closeComboScoreButton_ = &b.object("closeComboScoreButton");
  rateButton_ = &b.object("rateButton");
  wordLoverButton_ = &b.object("wordLoverButton");

  results_.bind(*this, b,
                {.game = Game::conundrum,
                 .scene = "conundrum",
                 .playAgain = [this] { playAgainClicked(); },
                 .comboButtons = false});
  levels_.bind(*this, b, rounds::levelTable(Game::conundrum), notices_, result_.yourScore(),
               result_.deviceScore(), result_.percentage());
  // The level notice's close: in a combo match the combo dialog opens again (no new badges).
  notices_.bind(b, [this] {
    // Closing the combo dialog clears comboMatch, so a notice closed after that does not open it
    // again.
    if (state().comboMatch) displayComboBadges();
  });
  controls_.bind(*this, b, notices_, clock_,
                 {.links = {{"goToVocabularyGame", &Config::Pages::vocabularyAppStore}}});
  notices_.offerRatingFirst([this] { return controls_.offerRating(); });
  rewards_.bind(*this, b,
                {.needSentence = kHintNeedSentence,
                 .checkLevels = [this] { checkLevels(); },
                 .claimStoresBalance = false,
                 .okShowsCoinCounter = true,
                 .hideCounterOnNotice = true,
                 .earnTextBlankBeforeBreak = true});

  bindSharedHandlers(b);
  b.handler("hintsClicked", [this] { hintsClicked(); });
  b.handler("getDefinition", [this](engine::Button& p) { getDefinition(p); });
  b.handler("exitDefinition", [this] { exitDefinition(); });
  comboEnd_.bind(*this, b, notices_, levels_);
}

// ---- Lifecycle ----

void ConundrumScene::awake() {
  auto& s = state();
  // A combo challenge keeps the day already in the shared state, so its scoring and its posted
  // score use one day even when the match runs past midnight.
  if (!s.comboChallenge())
    s.dayOfYear = utcDate(device().clock().now()).dayOfYear;
}

void ConundrumScene::start() {
  auto& s = state();
  arrive();
  levels_.repairHallOfFame();
  timeCounter_ = double(s.timeLimit);
  rewards_.showBalance();
  device().screen().multiTouchEnabled = false;
  // comboRound counts from 0, so the first round of a match shows as Round 1.
  title_->string = s.comboMatch ? "Round " + std::to_string(s.comboRound + 1)
                                : "Conundrum Level " + std::to_string(s.conundrumLevel);
  if (waitsForWord()) return;  // player one's word starts the round (startFrom)
  putWord(chooseWord());
  clock_.arrive(state(), /*showLimit=*/false);
  startReveal();
}

// ---- The word ----

int ConundrumScene::wordCount() const { return int(state().wordLists->words().size()); }

// Requires an index from 0 to wordCount() - 1; the cast would turn a negative one into a huge
// position.
std::string ConundrumScene::wordAt(int index) const {
  return std::string(state().wordLists->words()[size_t(index)]);
}

int ConundrumScene::dailyIndex(Challenge challenge, int dayOfYear, int comboRound, int size) const {
  return dailyConundrumIndex(challenge, dayOfYear, comboRound, size);
}

FreeLetters ConundrumScene::freeLetters() const { return freeLettersForLevel(state().conundrumLevel); }

// ---- Answer entry ----

// The letters a level gives from the start are free hints, each with the hint sound. The last
// letter placed at levels 2 and 4 makes no sound and leaves `freeHint` set, so the first hint the
// player buys after it sounds as a free one too (it still costs its coins).
void ConundrumScene::freeLettersGiven() {
  const FreeLetters free = freeLetters();
  if (free.fromStart > 0) playSound("hint");
  // With no free letters the flag stays as it was; with letters only from the start it is cleared.
  if (free.fromStart > 0 || free.last) freeHint_ = free.last;
}

// A bought letter runs the coin label's count and plays the badges sound.
AnagramRoundScene::HintEffect ConundrumScene::paidHintEffect() {
  // The exchange reads and clears the flag in one step, so one hint gets the free sound and the
  // next one counts as bought.
  if (std::exchange(freeHint_, false)) return {.sound = "hint", .coinAnimation = false};
  return {.sound = "badges", .coinAnimation = true};
}

void ConundrumScene::hintsClicked() {
  AnagramEntry* entry = board_.live();
  if (!entry) return;
  paidHint(simpleHintPressed(*entry, state().totalCoins), {.sound = "hint", .coinAnimation = false});
}

// ---- After the round ----

void ConundrumScene::getDefinition(engine::Button& /*pressed*/) {
  show(coinsAlert_, false);
  if (word_.empty()) return;
  const std::optional<std::string_view> def = state().wordLists->definitionOf(word_);
  // A word missing from the lists and one with an empty definition both show the fallback text.
  definitionText_->string = def && !def->empty() ? std::string(*def) : kNoDefinition;
  // The combo score dialog uses this same panel, so its own close button must give way here;
  // ComboEndDialog::showScore swaps the two the other way.
  show(exitDefinitionButton_, true);
  show(closeComboScoreButton_, false);
  show(definitionAlert_, true);
  show(&levels_.panel(), false);
}

void ConundrumScene::exitDefinition() {
  const auto& s = state();
  show(definitionAlert_, false);
  if (!s.freePlay()) show(&levels_.panel(), true);
  if (s.playingMultiplayer()) return;
  const LevelPanel panel = conundrumLevelPanel(s.conundrumLevel, core::isOn(s.conundrumHallOfFameReached),
                                               core::isOn(s.apphasbeenrated), LevelPanelMoment::definitionClosed);
  levels_.text().string = panel.text;
  show(rateButton_, panel.rateButton);
  show(wordLoverButton_, panel.wordLoverButton);
}

// ---- Round flow ----

void ConundrumScene::submitClicked() {
  stopRound();
  show(instructions_, false);
  setScores();
  lockButtons();
  closeRound();
}

void ConundrumScene::clearForPlayAgain() {
  const auto& s = state();
  for (auto* o : {&levels_.panel(), definitionAlert_, devicedefinition_}) show(o, false);
  board_.showSlots(false);
  // Both must go before a new round: a kept outcome would let displayComboBadges use the last
  // round's badges, and a kept level check would be shown by the next checkLevels.
  outcome_.reset();
  pendingLevel_.reset();
  title_->string = "Conundrum Level " + std::to_string(s.conundrumLevel);
}

// ---- Scoring ----

void ConundrumScene::setScores() {
  // The order matters: read the progress, score it, show it, store it, then run the notices.
  // Storing comes before them so that the badge, coin and level steps work on the updated state.
  auto& s = state();
  const auto lists = s.wordLists;
  ConundrumRoundInputs in;
  in.mode = mode();
  in.word = word_;
  in.answer = board_.entry() ? board_.entry()->answer() : std::string();
  in.secondsLeft = fastestTime_;
  in.inPlayerDictionary = [lists](std::string_view w) { return lists->dict().contains(w); };
  ConundrumProgress own;
  own.dpercentage = dpercentage_;  // the round keeps its last percentage
  in.progress = rounds::readProgress(s, own);
  in.dayOfYear = s.dayOfYear;
  const ConundrumProgress before = in.progress;
  outcome_ = scoreConundrumRound(in);
  const ConundrumRoundOutcome& out = *outcome_;

  result_.show();
  show(devicedefinition_, true);
  // A true return ends the scoring here: this method then stores no progress and runs no badge,
  // level or combo step.
  if (showScores(out, in.mode)) return;
  dpercentage_ = out.progress.dpercentage;
  rounds::storeProgress(s, device().get<PreferenceStore>(), before, out.progress, s.freePlay());
  if (s.comboMatch) show(results_.playAgain, false);
  // Must be set before displayConundrumBadges, because addCoins there can run checkLevels at once
  // and would find nothing to show.
  if (out.levelCheck != LevelCheckMoment::none) pendingLevel_ = out.level;
  // Free play takes no badge, streak or level step here; recordTotals opens the combo dialog when
  // one is due.
  if (in.mode.freePlay()) {
    recordTotals(out);
    return;
  }
  if (out.result == rounds::RoundResult::win) {
    recordTotals(out);
    displayGreatJob();
    displayConundrumBadges();
  } else {
    s.streak = 0;
    recordTotals(out);
    checkLevels();
  }
  // checkLevels may have opened the dialog already; a second call then shows the same totals and
  // gives no more badges.
  if (s.comboMatch) displayComboBadges();
}

// A live round's result: the level panel stays up, and in a combo match there is no playing again.
void ConundrumScene::liveResultShown() {
  show(&levels_.panel(), true);
  if (state().comboMatch) show(results_.playAgain, false);
}

// The opponent's answer of a live combo's last round ends the match.
void ConundrumScene::opponentAnswerShown() {
  // showScore adds the last round's points to the live totals, so it has to wait until the
  // opponent's score is known; the percentage it returns is not kept here.
  if (state().comboMatch) comboEnd_.showScore(mode());
}

// Everything the round changed in the profile, stored at once; the notices that follow only show.

void ConundrumScene::recordTotals(const ConundrumRoundOutcome& out) {
  auto& s = state();
  result_.showTotals(out.yourTotalLabel, out.deviceTotalLabel, out.percentageLabel);
  const std::string name = s.displayname.value_or(core::kNoName);
  // Both kinds of post need a network and a name that is not the opted-out one; otherwise the
  // round is just shown and saved.
  const bool posting = name != core::kOptedOut && device().get<Reachability>().isReachable();
  if (out.post == ConundrumPost::comboChallengeScore && posting) {
    posts_->postComboScore({.advanced = s.dailyChallenge() == Challenge::advancedCombo,
                            .yourComboScore = s.yourComboScore,
                            .dayOfYear = s.dayOfYear});
  } else if (out.post == ConundrumPost::conundrumPercentage && posting) {
    rounds::postPercentageOrAskForName(device(), namePrompt_, Game::conundrum, /*askOnlyOnline=*/true);
  }
  // setScores returns early in free play, so the dialog opens here, without badges.
  if (mode().freePlay() && out.comboDialog) comboEnd_.showScore(mode());
  // Saved after the dialog, since showScore writes the match totals back to the shared state.
  core::saveUserDefaults(s, device().get<PreferenceStore>());
}

void ConundrumScene::displayConundrumBadges() {
  notices_.showBadge(std::string(kConundrumBadgeNotice));
  show(coins_, true);
  rewards_.addCoins();  // runs checkLevels unless its own notice shows (then its OK does)
}

void ConundrumScene::checkLevels() {
  auto& s = state();
  if (!s.comboMatch && !s.freePlay()) show(&levels_.panel(), true);
  if (!pendingLevel_) return;
  // What scoring found is shown once, however many of the round's steps ask.
  const ConundrumLevelCheck level = *pendingLevel_;
  pendingLevel_.reset();
  // levelUp holds the new level while the panel speaks of the one just finished: a rise to 5 shows
  // the text of level 4.
  const int shownLevel = level.levelUp ? *level.levelUp - 1 : s.conundrumLevel;
  const LevelPanel panel = conundrumLevelPanel(shownLevel, core::isOn(s.conundrumHallOfFameReached),
                                               core::isOn(s.apphasbeenrated), LevelPanelMoment::afterRound);
  levels_.text().string = panel.text;
  show(rateButton_, panel.rateButton);
  show(wordLoverButton_, panel.wordLoverButton);
  if (level.levelUp) {
    playSound("level");
    levels_.levelUp(*level.levelUp, conundrumLevelUpNotice(*level.levelUp));
    // The next level starts from 0; setScores would otherwise carry the old percentage into the
    // next round's progress.
    dpercentage_ = 0;
    return;
  }
  if (level.hallOfFameDue && levels_.enterHallOfFame()) {
    core::store(s, device().get<PreferenceStore>(), &core::SharedState::conundrumLevel);
    return;
  }
  if (s.comboMatch) displayComboBadges();
}

// The combo end step: the badges of the match total once, then the combo score dialog.
void ConundrumScene::displayComboBadges() {
  // Badges come from the stored outcome, so nothing shows before a round is scored or once the
  // match has been closed.
  if (!outcome_ || !state().comboMatch) return;
  // Replaces the level percentage with the lifetime combo one; free play returns no value and
  // leaves the field alone.
  if (auto percentage = comboEnd_.showBadgesThenScore(outcome_->comboBadges, mode())) dpercentage_ = *percentage;
}

}  // namespace quorvalle::anagrams
