/*
 * Runs the steps of an anagram round that the derived scenes share, from binding to play again. A
 * word index comes from chooseWord(), player one's selection or a new draw; putWord() scrambles
 * that word onto the tiles, startReveal() shows them, and the end of the reveal calls startGame(),
 * which opens the entry and starts the clock. The round ends in the derived submitClicked(),
 * called by update() when time runs out, with stopRound(), lockButtons() and closeRound() as its
 * building blocks. gameStarted_ gates the clock, and board_.live() gates the answer entry.
 */
#include "rounds/anagrams/anagram_round_scene.h"

#include "core/coins.h"
#include "core/name_prompt.h"
#include "core/profile.h"
#include "core/shared_state.h"
#include "engine/device.h"
#include "engine/scene.h"
#include "platform/analytics.h"
#include "platform/online_services.h"
#include "platform/preference_store.h"
#include "rounds/common/round_board.h"
#include "rounds/common/round_phases.h"
#include "rounds/common/round_clock.h"
#include "rounds/common/round_steps.h"

namespace quorvalle::anagrams {

using namespace rounds::board;

core::SharedState& AnagramRoundScene::state() const { return device().get<core::SharedState>(); }

core::PlayMode AnagramRoundScene::mode() const { return state().forRound(settings_.game); }

// The hint button is offered at the round start (and again by the word mix's clear) except in the
// daily combo challenges.
bool AnagramRoundScene::hintOffered() const { return !mode().comboChallenge(); }

// ---- Binding ----

void AnagramRoundScene::bindShared(engine::Binder& b) {
  board_.bind(b, settings_.tiles);
  place_ = &b.object("place");
  title_ = &b.text("level");
  coins_ = &b.object("coins");
  coinsAnimator_ = &b.animator("coins");
  returningCoins_ = &b.object("returningCoins");
  instructions_ = &b.object("instructions");
  submit_ = &b.object("submit");
  backspace_ = &b.object("backspace");
  clear_ = &b.object("clear");
  hint_ = &b.object("hint");
  result_.bind(b);
  exitMultiplayerButton_ = &b.object("exitMultiplayerButton");
  coinsAlert_ = &b.object("coinsAlert");
  posts_ = b.service<community::RoundPosts>("the round posts");
  clock_.bind(b);
}

void AnagramRoundScene::bindSharedHandlers(engine::Binder& b) {
  rounds::bindRoundHandlers(b, *this);
  b.handler("hintClicked", [this] { hintClicked(); });
  rounds::MatchExchangeSteps steps{.startFrom = [this](const rounds::LiveSelection& sel) { return startFrom(sel); },
                                   .playAgain = [this] { playAgainClicked(); },
                                   .nextRound = {},
                                   .menu = [this] { results_.menuClicked(); },
                                   .answerShown = [this] { opponentAnswerShown(); },
                                   .playSound = [this](const char* clip) { playSound(clip); }};
  // The step stays empty for a round without combo buttons. It has to be filled in before the next
  // line moves the steps into the exchange.
  if (settings_.exchange.comboButtons) steps.nextRound = [this] { nextRoundClicked(); };
  exchange_.bind(*this, b, results_, notices_, settings_.exchange, std::move(steps));
}

// ---- Lifecycle ----

void AnagramRoundScene::arrive() {
  auto& s = state();
  namePrompt_ = scene().script<core::NamePrompt>();
  if (s.playingMultiplayer()) {
    show(results_.playAgain, false);
    show(results_.menu, false);
    exchange_.open();
  }
  // Without a stored label the timer reads 30, the value timeCounter_ starts with.
  clock_.timer().string = s.timerText.value_or("30");
  rewards_.welcomeBack(*returningCoins_);
  controls_.showSwitches();
}

void AnagramRoundScene::update(float dt) {
  const auto& s = state();
  rewards_.update();
  rewards_.showBalance();
  // The coin count-up and the balance above run in all phases; only the clock below needs a
  // running round.
  if (!gameStarted_) return;
  if (settings_.hideResultButtonsWhileRunning) {
    show(results_.playAgain, false);
    show(results_.menu, false);
  }
  timeCounter_ = clock_.tick(s, timeCounter_, dt);
  // The submit is expected to reach stopRound(), which clears gameStarted_; otherwise a spent
  // clock would submit again on each frame.
  if (timeCounter_ <= 0) submitClicked();
}

void AnagramRoundScene::onApplicationQuit() {
  // Coins still counting are paid and stored, so quitting mid count-up loses none.
  core::settleCountUp(state(), device().get<PreferenceStore>());
}

// The reveal's callbacks and the exchange's steps capture this scene, so both are ended before it
// goes away.
void AnagramRoundScene::onDestroy() {
  board_.stopReveal();
  exchange_.end();
}

// ---- The word and the reveal ----

int AnagramRoundScene::chooseWord() {
  const auto& s = state();
  const int size = wordCount();
  const core::PlayMode m = mode();
  const int index = m.comboChallenge() ? dailyIndex(m.challenge, s.dayOfYear, s.comboRound, size)
                                       : randomWord(DrawMoment::sceneStart);
  sendSelection(index);
  return index;
}

void AnagramRoundScene::sendSelection(int index) {
  const auto& s = state();
  // Only player one's choice goes out. For player two and outside a live match the call does
  // nothing, so callers need no check of their own.
  if (s.playingMultiplayer() && s.playerOne)
    device().get<rounds::LiveLink>().sendSelection({.game = settings_.game, .tiles = {}, .wordIndex = index});
}

bool AnagramRoundScene::waitsForWord() const {
  const auto& s = state();
  return s.playingMultiplayer() && !s.playerOne;
}

// Player two's round: player one's word, scrambled here (never in the word's own order), on the
// tiles, with the clock of a round of one's own. A second index while the tiles are still being
// revealed starts the reveal again from it.
bool AnagramRoundScene::startFrom(const rounds::LiveSelection& selection) {
  // The index comes from the other device and is checked against this device's list: with 500
  // words, 0 to 499 pass, while -1 and 500 are turned down. The check comes before stopReveal(),
  // so a bad index leaves a reveal in progress alone.
  if (!selection.wordIndex || *selection.wordIndex < 0 || *selection.wordIndex >= wordCount()) return false;
  const auto& s = state();
  board_.stopReveal();
  timeCounter_ = double(s.timeLimit);
  putWord(*selection.wordIndex);
  clock_.arrive(s, /*showLimit=*/true);
  startReveal();
  return true;
}

int AnagramRoundScene::randomWord(DrawMoment moment) {
  return randomWordIndex(wordCount(), moment, [this](int a, int b) { return device().random().range(a, b); });
}

// wordPut() runs last, so a derived round finds word_, the shuffled tiles and the phase already
// set.
void AnagramRoundScene::putWord(int index) {
  word_ = wordAt(index);
  board_.put(scrambleWord(word_, [this](int a, int b) { return device().random().range(a, b); }));
  setPhase(rounds::phase::kRevealing);
  show(place_, true);
  show(instructions_, true);
  wordPut();
}

void AnagramRoundScene::startReveal() {
  board_.reveal(*this, [this] { playSound("pop"); }, [this] { startGame(); });
}

void AnagramRoundScene::startGame() {
  auto& s = state();
  setPhase(rounds::phase::kRunning);
  show(returningCoins_, false);
  if (settings_.stopCoinsAnimator) coinsAnimator_->setEnabled(false);
  if (core::isOn(s.onlineServicesReady)) device().get<Analytics>().logSelectContent(settings_.pickedEvent);
  // Submit, backspace and clear are always shown, the hint only where offered. After play again
  // the first three are already visible but locked, and this unlocks them.
  for (auto* o : {submit_, backspace_, clear_, hint_}) {
    show(o, o != hint_ || hintOffered());
    setPressable(o, true);
  }
  // The help list (and in the conundrum the level's free letters) come with the entry.
  board_.start(AnagramEntry(word_, board_.shuffledWord(), freeLetters()));
  freeLettersGiven();
  // When start() returns false, update() neither ticks nor submits, and the round lasts until the
  // player submits.
  gameStarted_ = clock_.start(s);
  exchange_.roundRunning();
}

// ---- Answer entry ----

bool AnagramRoundScene::characterTyped(std::string_view character) {
  AnagramEntry* entry = board_.live();
  if (!entry || character.size() != 1) return false;
  const char c = character[0];
  // Lower case is folded by ASCII arithmetic: 'q' is 113 - 97 + 65 = 81, 'Q'. The size check above
  // has already refused an empty string and any multi-byte UTF-8 letter.
  return entry->typeOverFreeLetter(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
}

void AnagramRoundScene::buttonClicked(engine::Button& tile) {
  const auto i = tagIndex(tile.object(), settings_.tiles);
  AnagramEntry* entry = board_.live();
  // An untagged tile, a press without a live entry and a letter the entry refuses all end here,
  // with no sound and no redraw.
  if (!i || !entry || !entry->type(*i)) return;
  playSound("tap");
  if (settings_.hideHintWhenFull && entry->full()) show(hint_, false);
  board_.refresh();
}

void AnagramRoundScene::backspaceClicked() {
  if (settings_.popOnBackspace) playSound("pop");
  if (AnagramEntry* entry = board_.live(); entry && entry->backspace()) board_.refresh();
}

void AnagramRoundScene::clearClicked() {
  AnagramEntry* entry = board_.live();
  if (!entry) return;
  entry->clear();
  freeLettersGiven();
  // buttonClicked() may have hidden the hint when the entry was full, so emptying the entry brings
  // it back, but not once time is up.
  if (settings_.clearOffersButtons && timeCounter_ > 0) {
    show(backspace_, true);
    show(hint_, hintOffered());
  }
  board_.refresh();
}

void AnagramRoundScene::hintClicked() {
  AnagramEntry* entry = board_.live();
  if (!entry) return;
  const std::optional<PaidHint> paid = hintPressed(*entry, state().totalCoins);
  // The round's own effect is used only for a hint that placed a tile; otherwise the default
  // effect is passed on.
  paidHint(paid, paid && paid->step.placedTile ? paidHintEffect() : HintEffect{});
}

void AnagramRoundScene::paidHint(const std::optional<PaidHint>& paid, HintEffect effect) {
  // An unpaid hint is handed on as nullopt, and pay() must answer false to it, because the lines
  // below dereference paid.
  if (!rewards_.pay(paid ? std::optional<int>(paid->totalCoins) : std::nullopt, effect.sound, effect.coinAnimation))
    return;
  if (paid->step.complete) show(hint_, false);
  board_.refresh();
}

// ---- Round flow ----

void AnagramRoundScene::stopRound() {
  const auto& s = state();
  setPhase(rounds::phase::kResults);
  gameStarted_ = false;
  // Time left is kept before the counter is reset. With a limit of 30 and 12.5 left at submit,
  // fastestTime_ becomes 12.5 and timeCounter_ 30; swapped, both would be 30.
  fastestTime_ = timeCounter_;
  timeCounter_ = double(s.timeLimit);
  show(&clock_.timer(), false);
  if (!s.playingMultiplayer()) {
    show(results_.playAgain, true);
    show(results_.menu, true);
    show(results_.boards, true);
  }
  show(coins_, true);
  clock_.stop();
  board_.stopReveal();
  // The answer row and its slots stay hidden unless displayGreatJob() brings them back for a win.
  show(&result_.answers(), false);
  board_.showSlots(false);
}

void AnagramRoundScene::lockButtons() {
  for (auto* o : {submit_, backspace_, clear_, hint_}) {
    setPressable(o, false);
    show(o, false);
  }
}

// In a live match the leave-match button and player two's hidden menu came with the answer sent.
void AnagramRoundScene::closeRound() { board_.stop(); }

void AnagramRoundScene::playAgainClicked() {
  const auto& s = state();
  // Stopped first, so that an old reveal cannot end in startGame() while the board is being
  // cleared.
  board_.stopReveal();
  for (auto* o : {coinsAlert_, notices_.badgeNotice()}) show(o, false);
  result_.hideAnswers();
  for (auto* o : {exitMultiplayerButton_, results_.menu, results_.boards, results_.playAgain}) show(o, false);
  // Visible but locked while the next word is awaited and revealed; startGame() makes them
  // pressable.
  for (auto* o : {submit_, backspace_, clear_}) {
    show(o, true);
    setPressable(o, false);
  }
  clearForPlayAgain();
  gameStarted_ = false;
  clock_.arrive(state(), /*showLimit=*/false);
  if (!s.noTimeLimits) clock_.timer().string = rounds::timerLabel(timeCounter_);
  exchange_.newRound();
  // The signal goes out before the new selection below. If player two handled the word first, the
  // signal would then stop its reveal and put it back to waiting.
  if (s.playingMultiplayer()) device().get<rounds::LiveLink>().signal(settings_.game, rounds::LiveSignal::playAgain);
  // Player two waits for player one's new word (startFrom).
  setPhase(rounds::phase::kWaiting);
  if (waitsForWord()) return;
  const int index = randomWord(DrawMoment::playAgain);
  sendSelection(index);
  putWord(index);
  startReveal();
}

// ---- Scoring ----

void AnagramRoundScene::displayGreatJob() {
  // stopRound() hid the answer row, so it is turned on here before its slots are switched below.
  result_.greatJob();
  // The answer row's slots hold the solved word: shown again with the row's solved animation.
  board_.showSlots(false);
  board_.showSlots(true);
  playSound("coin");
}

void AnagramRoundScene::playSound(const char* clip) { rewards_.playSound(clip); }

void AnagramRoundScene::setPhase(const char* phase) { scene().setPhase(phase); }

}  // namespace quorvalle::anagrams
