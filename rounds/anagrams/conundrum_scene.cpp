#include "rounds/anagrams/conundrum_scene.h"

#include <algorithm>

#include "core/coins.h"
#include "core/display_name.h"
#include "core/name_prompt.h"
#include "core/profile.h"
#include "core/shared_state.h"
#include "words/word_lists.h"
#include "engine/device.h"
#include "engine/scene.h"
#include "platform/analytics.h"
#include "platform/clock.h"
#include "platform/online_services.h"
#include "platform/preference_store.h"
#include "rounds/anagrams/puzzle_choice.h"
#include "rounds/common/round_board.h"
#include "rounds/anagrams/anagram_board.h"
#include "rounds/anagrams/combo_end_dialog.h"
#include "rounds/anagrams/conundrum_progress.h"
#include "rounds/common/round_skeleton.h"
#include "rounds/common/round_steps.h"
#include "rounds/common/round_rules.h"
#include "rounds/common/round_clock.h"

namespace quorvalle::anagrams {

using namespace rounds::board;

namespace {

// The coin family puts the ways to earn coins right after this sentence.
constexpr const char* kNeedSentence = "You need 10 coins for a hint";
constexpr const char* kNoDefinition = "No Definition Found";

}  // namespace

core::SharedState& ConundrumScene::state() const { return device().get<core::SharedState>(); }

AnagramRoundKind ConundrumScene::kind() const {
  return anagramRoundKind(state());  // the mode flags, as one group
}

// ---- Binding ----

void ConundrumScene::bind(engine::Binder& b) {
  board_.bind(b, kConundrumLetters);
  place_ = &b.object("place");
  title_ = &b.text("level");
  coins_ = &b.object("coins");
  coinsAnimator_ = &b.animator("coins");
  returningCoins_ = &b.object("returningCoins");
  instructions_ = &b.object("instructions");
  instructionsImage_ = &b.object("instructionsImage");
  submit_ = &b.object("submit");
  backspace_ = &b.object("backspace");
  clear_ = &b.object("clear");
  hint_ = &b.object("hint");
  result_.bind(b);
  devicedefinition_ = &b.object("devicedefinition");
  exitMultiplayerButton_ = &b.object("exitMultiplayerButton");
  definitionAlert_ = &b.object("definitionAlert");
  definitionText_ = &b.text("definitionText");
  exitDefinitionButton_ = &b.object("exitDefinitionButton");
  closeComboScoreButton_ = &b.object("closeComboScoreButton");
  rateButton_ = &b.object("rateButton");
  wordLoverButton_ = &b.object("wordLoverButton");
  coinsAlert_ = &b.object("coinsAlert");

  handOff_ = b.service<rounds::RoundHandOff>("the round hand-off");
  // The level notice's close: in a combo match the combo dialog opens again (no new badges).
  clock_.bind(b);
  results_.bind(*this, b,
                          {.game = rounds::GameType::conundrum,
                           .scene = "conundrum",
                           .playAgain = [this] { playAgainClicked(); },
                           .comboButtons = false});
  levels_.bind(*this, b, rounds::levelTable(rounds::GameType::conundrum), notices_, result_.yourScore(), result_.deviceScore(),
               result_.percentage());
  notices_.bind(b, [this] {
    if (state().comboMatch) displayComboBadges();
  });
  rewards_.bind(*this, b,
                {.needSentence = kNeedSentence,
                 .checkLevels = [this] { checkLevels(); },
                 .claimStoresBalance = false,
                 .okShowsCoinCounter = true,
                 .hideCounterOnNotice = true,
                 .earnTextBlankBeforeBreak = true});

  rounds::bindRoundHandlers(b, *this);
  b.handler("hintClicked", [this] { hintClicked(); });
  b.handler("hintsClicked", [this] { hintsClicked(); });
  b.handler("getDefinition", [this](engine::Button& p) { getDefinition(p); });
  b.handler("exitDefinition", [this] { exitDefinition(); });
  comboEnd_.bind(*this, b, notices_, levels_);
}

// ---- Lifecycle ----

void ConundrumScene::awake() {
  auto& s = state();
  if (!s.playingChallengeComboGames && !s.playingAdvancedChallengeComboGames)
    s.dayOfYear = utcDate(device().clock().now()).dayOfYear;
}

void ConundrumScene::start() {
  auto& s = state();
  namePrompt_ = scene().script<core::NamePrompt>();
  if (s.playingMultiplayer) {
    show(results_.playAgain, false);
    show(results_.menu, false);
    handOff_->liveRoundStart(rounds::GameType::conundrum);
  }
  clock_.timer().string = s.timerText.value_or("30");
  rewards_.welcomeBack(*returningCoins_);
  levels_.repairHallOfFame();
  timeCounter_ = double(s.timeLimit);
  rewards_.showBalance();
  device().screen().multiTouchEnabled = false;
  title_->string = s.comboMatch ? "Round " + std::to_string(s.comboRound + 1)
                                : "Conundrum Level " + std::to_string(s.conundrumLevel);

  const int size = int(s.wordLists->words().size());
  const AnagramRoundKind k = kind();
  const int index = dailyComboChallenge(k)
                        ? dailyConundrumIndex(k, s.dayOfYear, s.comboRound, size)
                        : randomWordIndex(size, DrawMoment::sceneStart,
                                          [this](int a, int b) { return device().random().range(a, b); });
  if (s.playingMultiplayer && s.playerOne)
    handOff_->sendSelection({.game = rounds::GameType::conundrum, .tiles = {}, .wordIndex = index});
  putWord(index);
  clock_.arrive(state(), /*showLimit=*/false);
  startReveal();
}

void ConundrumScene::update(float dt) {
  const auto& s = state();
  rewards_.update();
  rewards_.showBalance();
  if (!gameStarted_) return;
  show(results_.playAgain, false);
  show(results_.menu, false);
  timeCounter_ = clock_.tick(s, timeCounter_, dt);
  if (timeCounter_ <= 0) submitClicked();
}

void ConundrumScene::onApplicationQuit() {
  // Coins still counting are paid and stored, so quitting mid count-up loses none.
  core::settleCountUp(state(), device().get<PreferenceStore>());
}

void ConundrumScene::onDestroy() {
  board_.stopReveal();
}

// ---- The word and the reveal ----

void ConundrumScene::putWord(int index) {
  const auto& words = state().wordLists->words();
  word_ = std::string(words[size_t(index)]);
  board_.put(scrambleWord(word_, [this](int a, int b) { return device().random().range(a, b); }));
  show(place_, true);
  show(instructions_, true);
  show(instructionsImage_, true);
}

void ConundrumScene::startReveal() {
  board_.reveal(*this, [this] { playSound("pop"); }, [this] { startGame(); });
}

void ConundrumScene::startGame() {
  auto& s = state();
  show(returningCoins_, false);
  coinsAnimator_->setEnabled(false);
  if (core::isOn(s.onlineServicesReady)) device().get<Analytics>().logSelectContent("conundrumpicked");
  show(hint_, hintOffered(kind()));
  for (auto* o : {submit_, backspace_, clear_, hint_}) {
    show(o, o != hint_ || hintOffered(kind()));
    setPressable(o, true);
  }
  // The help list and the level's free letters come with the entry.
  board_.start(AnagramEntry(word_, board_.shuffledWord(), freeLettersForLevel(s.conundrumLevel)));
  gameStarted_ = clock_.start(s);
}

// ---- Answer entry ----

void ConundrumScene::buttonClicked(engine::Button& tile) {
  const auto i = tagIndex(tile.object(), kConundrumLetters);
  AnagramEntry* entry = board_.live();
  if (!i || !entry || !entry->type(*i)) return;
  playSound("tap");
  if (entry->full()) show(hint_, false);
  board_.refresh();
}

void ConundrumScene::backspaceClicked() {
  playSound("pop");
  if (AnagramEntry* entry = board_.live(); entry && entry->backspace()) board_.refresh();
}

void ConundrumScene::clearClicked() {
  AnagramEntry* entry = board_.live();
  if (!entry) return;
  entry->clear();
  board_.refresh();
}

void ConundrumScene::hintClicked() {
  AnagramEntry* entry = board_.live();
  if (!entry) return;
  paidHint(hintPressed(*entry, state().totalCoins));
}

void ConundrumScene::hintsClicked() {
  AnagramEntry* entry = board_.live();
  if (!entry) return;
  paidHint(simpleHintPressed(*entry, state().totalCoins));
}

void ConundrumScene::paidHint(const std::optional<PaidHint>& paid) {
  if (!rewards_.pay(paid ? std::optional<int>(paid->totalCoins) : std::nullopt, "hint")) return;
  if (paid->step.complete) show(hint_, false);
  board_.refresh();
}

// ---- After the round ----

void ConundrumScene::getDefinition(engine::Button& /*pressed*/) {
  show(coinsAlert_, false);
  if (word_.empty()) return;
  const std::optional<std::string_view> def = state().wordLists->definitionOf(word_);
  definitionText_->string = def && !def->empty() ? std::string(*def) : kNoDefinition;
  show(exitDefinitionButton_, true);
  show(closeComboScoreButton_, false);
  show(definitionAlert_, true);
  show(&levels_.panel(), false);
}

void ConundrumScene::exitDefinition() {
  const auto& s = state();
  show(definitionAlert_, false);
  if (!s.freePlay) show(&levels_.panel(), true);
  if (s.playingMultiplayer) return;
  const LevelPanel panel = conundrumLevelPanel(s.conundrumLevel, core::isOn(s.conundrumHallOfFameReached),
                                               core::isOn(s.apphasbeenrated), LevelPanelMoment::definitionClosed);
  levels_.text().string = panel.text;
  show(rateButton_, panel.rateButton);
  show(wordLoverButton_, panel.wordLoverButton);
}

// ---- Round flow ----

void ConundrumScene::submitClicked() {
  auto& s = state();
  gameStarted_ = false;
  fastestTime_ = timeCounter_;
  show(&clock_.timer(), false);
  show(coins_, true);
  timeCounter_ = double(s.timeLimit);
  clock_.stop();
  board_.stopReveal();
  if (!s.playingMultiplayer) {
    show(results_.playAgain, true);
    show(results_.menu, true);
    show(results_.boards, true);
  }
  show(place_, false);
  show(&result_.answers(), false);
  board_.showSlots(false);
  show(instructions_, false);
  show(instructionsImage_, false);
  setScores();
  board_.stop();
  for (auto* o : {submit_, backspace_, clear_, hint_}) {
    setPressable(o, false);
    show(o, false);
  }
  if (s.playingMultiplayer) {
    show(exitMultiplayerButton_, true);
    if (!s.playerOne) show(results_.menu, false);
  }
}

void ConundrumScene::playAgainClicked() {
  const auto& s = state();
  board_.stopReveal();
  for (auto* o : {&levels_.panel(), notices_.badgeNotice(), coinsAlert_, definitionAlert_}) show(o, false);
  result_.hideAnswers();
  board_.showSlots(false);
  for (auto* o : {results_.boards, results_.playAgain, results_.menu, exitMultiplayerButton_}) show(o, false);
  for (auto* o : {submit_, backspace_, clear_}) {
    show(o, true);
    setPressable(o, false);
  }
  result_.show(false);
  show(devicedefinition_, false);
  outcome_.reset();
  pendingLevel_.reset();
  gameStarted_ = false;
  clock_.arrive(state(), /*showLimit=*/false);
  if (!s.noTimeLimits) clock_.timer().string = rounds::timerLabel(timeCounter_);
  title_->string = "Conundrum Level " + std::to_string(s.conundrumLevel);
  if (s.playingMultiplayer) handOff_->signal(rounds::GameType::conundrum, rounds::LiveSignal::playAgain);
  const int size = int(s.wordLists->words().size());
  putWord(randomWordIndex(size, DrawMoment::playAgain,
                          [this](int a, int b) { return device().random().range(a, b); }));
  startReveal();
}

// ---- Scoring ----

void ConundrumScene::setScores() {
  auto& s = state();
  const auto lists = s.wordLists;
  ConundrumRoundInputs in;
  in.kind = kind();
  in.comboMatch = s.comboMatch;
  in.word = word_;
  in.answer = board_.entry() ? board_.entry()->answer() : std::string();
  in.secondsLeft = fastestTime_;
  in.inPlayerDictionary = [lists](std::string_view w) { return lists->dict().contains(w); };
  in.progress = conundrumProgress(s, dpercentage_);
  in.dayOfYear = s.dayOfYear;
  const ConundrumProgress before = in.progress;
  outcome_ = scoreConundrumRound(in);
  const ConundrumRoundOutcome& out = *outcome_;

  result_.show(true);
  show(devicedefinition_, true);
  result_.showAnswer(word_, out.yourLabel);
  s.yourScore = out.yourScore;
  if (in.kind == AnagramRoundKind::liveMatch) {
    s.yourGameScore = out.progress.yourGameScore;
    result_.showLiveResult(s, *results_.boards);
    show(&levels_.panel(), true);
    if (s.comboMatch) show(results_.playAgain, false);
    handOff_->sendAnswer({.game = rounds::GameType::conundrum, .text = {}, .score = s.yourScore});
    return;
  }
  result_.device().string = out.deviceLabel;
  s.deviceScore = out.deviceScore;
  dpercentage_ = out.progress.dpercentage;
  storeConundrumProgress(s, device().get<PreferenceStore>(), before, out.progress);
  if (s.comboMatch) show(results_.playAgain, false);
  if (out.levelCheck != LevelCheckMoment::none) pendingLevel_ = out.level;
  if (in.kind == AnagramRoundKind::freePlay) {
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
  if (s.comboMatch) displayComboBadges();
}

// Everything the round changed in the profile, stored at once; the notices that follow only show.

void ConundrumScene::recordTotals(const ConundrumRoundOutcome& out) {
  auto& s = state();
  result_.showTotals(out.yourTotalLabel, out.deviceTotalLabel, out.percentageLabel);
  const std::string name = s.displayname.value_or(core::kNoName);
  const bool posting = name != core::kOptedOut && device().get<Reachability>().isReachable();
  if (out.post == ConundrumPost::comboChallengeScore && posting) {
    if (auto post = comboChallengePost(kind(), s.dayOfYear, name, s.localeVal.value_or(""), s.yourComboScore))
      handOff_->postComboScore({.advanced = post->root.starts_with("Advanced"),
                                .yourComboScore = s.yourComboScore,
                                .dayOfYear = s.dayOfYear});
  } else if (out.post == ConundrumPost::conundrumPercentage && posting) {
    rounds::postPercentageOrAskForName(device(), namePrompt_, rounds::GameType::conundrum, /*askOnlyOnline=*/true);
  }
  if (kind() == AnagramRoundKind::freePlay && out.comboDialog) comboEnd_.showScore(kind());
  core::saveUserDefaults(s, device().get<PreferenceStore>());
}

void ConundrumScene::displayGreatJob() {
  result_.greatJob();
  // The answer row's slots hold the solved word: shown again with the row's solved animation.
  board_.showSlots(false);
  board_.showSlots(true);
  playSound("coin");
}

void ConundrumScene::displayConundrumBadges() {
  notices_.showBadge(std::string(kConundrumBadgeNotice));
  show(coins_, true);
  rewards_.addCoins();  // runs checkLevels unless its own notice shows (then its OK does)
}

void ConundrumScene::checkLevels() {
  auto& s = state();
  if (!s.comboMatch && !s.freePlay) show(&levels_.panel(), true);
  if (!pendingLevel_) return;
  // What scoring found is shown once, however many of the round's steps ask.
  const ConundrumLevelCheck level = *pendingLevel_;
  pendingLevel_.reset();
  const int shownLevel = level.levelUp ? *level.levelUp - 1 : s.conundrumLevel;
  const LevelPanel panel = conundrumLevelPanel(shownLevel, core::isOn(s.conundrumHallOfFameReached),
                                               core::isOn(s.apphasbeenrated), LevelPanelMoment::afterRound);
  levels_.text().string = panel.text;
  show(rateButton_, panel.rateButton);
  show(wordLoverButton_, panel.wordLoverButton);
  if (level.levelUp) {
    playSound("level");
    levels_.levelUp(*level.levelUp, conundrumLevelUpNotice(*level.levelUp));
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
  if (!outcome_ || !state().comboMatch) return;
  if (auto percentage = comboEnd_.showBadgesThenScore(outcome_->comboBadges, kind())) dpercentage_ = *percentage;
}

void ConundrumScene::playSound(const char* clip) { rewards_.playSound(clip); }

}  // namespace quorvalle::anagrams
