#include "rounds/anagrams/word_mix_scene.h"

#include "core/coins.h"
#include "core/display_name.h"
#include "core/name_prompt.h"
#include "core/profile.h"
#include "core/shared_state.h"
#include "words/word_lists.h"
#include "words/word_mix_words.h"
#include "engine/device.h"
#include "engine/scene.h"
#include "platform/analytics.h"
#include "platform/clock.h"
#include "platform/online_services.h"
#include "platform/preference_store.h"
#include "rounds/anagrams/combo_end.h"
#include "rounds/anagrams/puzzle_choice.h"
#include "rounds/common/round_board.h"
#include "rounds/anagrams/anagram_board.h"
#include "rounds/anagrams/word_mix_progress.h"
#include "rounds/common/round_skeleton.h"
#include "rounds/common/round_steps.h"
#include "rounds/common/round_rules.h"
#include "rounds/common/round_clock.h"

namespace quorvalle::anagrams {

using namespace rounds::board;

namespace {

// The coin family puts the ways to earn coins right after this sentence.
constexpr const char* kNeedSentence = "You need 10 coins for a hint";

}  // namespace

core::SharedState& WordMixScene::state() const { return device().get<core::SharedState>(); }

AnagramRoundKind WordMixScene::kind() const {
  return anagramRoundKind(state());  // the mode flags, as one group
}

// ---- Binding ----

void WordMixScene::bind(engine::Binder& b) {
  board_.bind(b, kWordMixTiles);
  place_ = &b.object("place");
  title_ = &b.text("level");
  coins_ = &b.object("coins");
  coinsAnimator_ = &b.animator("coins");
  returningCoins_ = &b.object("returningCoins");
  instructions_ = &b.text("instructions");
  instructionsImage_ = &b.object("instructionsImage");
  submit_ = &b.object("submit");
  backspace_ = &b.object("backspace");
  clear_ = &b.object("clear");
  hint_ = &b.object("hint");
  result_.bind(b);
  exitMultiplayerButton_ = &b.object("exitMultiplayerButton");
  levelImage_ = &b.object("levelPanel");
  coinsAlert_ = &b.object("coinsAlert");

  // No levels: no level check after the coin notice, and the fifth win pays at once.
  handOff_ = b.service<rounds::RoundHandOff>("the round hand-off");
  clock_.bind(b);
  results_.bind(*this, b,
                          {.game = rounds::GameType::wordMix,
                           .scene = "wordmix",
                           .playAgain = [this] { playAgainClicked(); },
                           .advanceCombo =
                               [](core::SharedState& st) {
                                 const NextRound next = nextComboRound(st.comboRound, st.yourComboScore, st.deviceComboScore,
                                                                       st.playingMultiplayer, st.yourScore, st.opponentScore);
                                 st.comboRound = next.comboRound;
                                 st.yourComboScore = next.yourComboScore;
                                 st.deviceComboScore = next.deviceComboScore;
                               },
                           .onlyPlayerOneEndsCombo = true});
  notices_.bind(b);
  rewards_.bind(*this, b,
                {.needSentence = kNeedSentence,
                 .checkLevels = nullptr,
                 .claimStoresBalance = false,
                 .okShowsCoinCounter = true,
                 .streakRewardAtOnce = true});

  rounds::bindRoundHandlers(b, *this);
  b.handler("hintClicked", [this] { hintClicked(); });
}

// ---- Lifecycle ----

void WordMixScene::awake() {
  auto& s = state();
  // The advanced daily combo challenge takes today's day here too; the standard one keeps its day.
  if (!s.playingChallengeComboGames) s.dayOfYear = utcDate(device().clock().now()).dayOfYear;
}

void WordMixScene::start() {
  auto& s = state();
  namePrompt_ = scene().script<core::NamePrompt>();
  if (s.playingMultiplayer) {
    show(results_.playAgain, false);
    show(results_.menu, false);
    handOff_->liveRoundStart(rounds::GameType::wordMix);
  }
  clock_.timer().string = s.timerText.value_or("30");
  rewards_.welcomeBack(*returningCoins_);
  timeCounter_ = double(s.timeLimit);
  clock_.arrive(state(), /*showLimit=*/false);
  device().screen().multiTouchEnabled = false;
  rewards_.showBalance();
  title_->string = s.comboMatch ? "Round " + std::to_string(s.comboRound + 1) : "Word Mix";
  show(results_.menu, false);
  show(results_.exitCombo, s.comboMatch);

  const int size = int(s.wordMixWords->words().size());
  const AnagramRoundKind k = kind();
  const int index = dailyComboChallenge(k)
                        ? dailyWordMixIndex(k, s.dayOfYear, s.comboRound, size)
                        : randomWordIndex(size, DrawMoment::sceneStart,
                                          [this](int a, int b) { return device().random().range(a, b); });
  if (s.playingMultiplayer && s.playerOne)
    handOff_->sendSelection({.game = rounds::GameType::wordMix, .tiles = {}, .wordIndex = index});
  putWord(index);
  startReveal();
}

void WordMixScene::update(float dt) {
  const auto& s = state();
  rewards_.update();
  rewards_.showBalance();
  if (!gameStarted_) return;
  timeCounter_ = clock_.tick(s, timeCounter_, dt);
  if (timeCounter_ <= 0) submitClicked();
}

void WordMixScene::onApplicationQuit() {
  core::settleCountUp(state(), device().get<PreferenceStore>());
}

void WordMixScene::onDestroy() {
  board_.stopReveal();
}

// ---- The word and the reveal ----

void WordMixScene::putWord(int index) {
  const auto& s = state();
  word_ = s.wordMixWords->words()[size_t(index)];
  clue_ = wordMixRoundClue(word_, s.wordLists->wordlist(), s.wordLists->deflist(), clue_);
  instructions_->string = clue_;
  board_.put(scrambleWord(word_, [this](int a, int b) { return device().random().range(a, b); }));
  show(place_, true);
  show(instructions_, true);
  show(instructionsImage_, true);
  result_.show(false);
  for (auto* o : {notices_.badgeNotice(), results_.menu, results_.boards, results_.playAgain}) show(o, false);
}

void WordMixScene::startReveal() {
  board_.reveal(*this, [this] { playSound("pop"); }, [this] { startGame(); });
}

void WordMixScene::startGame() {
  auto& s = state();
  if (core::isOn(s.onlineServicesReady)) device().get<Analytics>().logSelectContent("wordmixpicked");
  show(returningCoins_, false);
  for (auto* o : {submit_, backspace_, clear_, hint_}) {
    show(o, o != hint_ || hintOffered(kind()));
    setPressable(o, true);
  }
  board_.start(AnagramEntry(word_, board_.shuffledWord()));
  gameStarted_ = clock_.start(s);
}

// ---- Answer entry ----

void WordMixScene::buttonClicked(engine::Button& tile) {
  const auto i = tagIndex(tile.object(), kWordMixTiles);
  AnagramEntry* entry = board_.live();
  if (!i || !entry || !entry->type(*i)) return;
  playSound("tap");
  board_.refresh();
}

void WordMixScene::backspaceClicked() {
  if (AnagramEntry* entry = board_.live(); entry && entry->backspace()) board_.refresh();
}

void WordMixScene::clearClicked() {
  AnagramEntry* entry = board_.live();
  if (!entry) return;
  entry->clear();
  if (timeCounter_ > 0) {
    show(backspace_, true);
    show(hint_, hintOffered(kind()));
  }
  board_.refresh();
}

void WordMixScene::hintClicked() {
  AnagramEntry* entry = board_.live();
  if (!entry) return;
  const std::optional<PaidHint> paid = hintPressed(*entry, state().totalCoins);
  if (!rewards_.pay(paid ? std::optional<int>(paid->totalCoins) : std::nullopt, "hint")) return;
  if (paid->step.complete) show(hint_, false);
  board_.refresh();
}

// ---- Round flow ----

void WordMixScene::submitClicked() {
  auto& s = state();
  gameStarted_ = false;
  fastestTime_ = timeCounter_;
  clock_.timer().string = s.timerText.value_or("30");
  show(&clock_.timer(), false);
  if (!s.playingMultiplayer) {
    show(results_.playAgain, true);
    show(results_.menu, true);
    show(results_.boards, true);
  }
  show(coins_, true);
  clock_.stop();
  board_.stopReveal();
  show(instructionsImage_, false);
  for (auto* o : {submit_, backspace_, clear_, hint_}) {
    setPressable(o, false);
    show(o, false);
  }
  show(place_, false);
  show(&result_.answers(), false);
  board_.showSlots(false);
  if (!s.comboMatch) show(results_.exitCombo, false);
  if (s.comboMatch && !s.playingMultiplayer) {
    for (auto* o : {results_.playAgain, results_.boards, results_.menu}) show(o, false);
    show(results_.nextRound, true);
    show(results_.exitCombo, true);
  }
  result_.show(true);
  setScores();
  board_.stop();
  timeCounter_ = double(s.timeLimit);
  if (s.playingMultiplayer) {
    show(exitMultiplayerButton_, true);
    show(levelImage_, true);
    if (!s.playerOne) show(results_.menu, false);
  }
}

void WordMixScene::playAgainClicked() {
  const auto& s = state();
  board_.stopReveal();
  for (auto* o : {coinsAlert_, levelImage_, notices_.badgeNotice()}) show(o, false);
  result_.hideAnswers();
  for (auto* o : {exitMultiplayerButton_, results_.menu, results_.boards, results_.playAgain}) show(o, false);
  for (auto* o : {submit_, backspace_, clear_}) {
    show(o, true);
    setPressable(o, false);
  }
  gameStarted_ = false;
  clock_.arrive(state(), /*showLimit=*/false);
  if (!s.noTimeLimits) clock_.timer().string = rounds::timerLabel(timeCounter_);
  if (s.playingMultiplayer) handOff_->signal(rounds::GameType::wordMix, rounds::LiveSignal::playAgain);
  const int size = int(s.wordMixWords->words().size());
  putWord(randomWordIndex(size, DrawMoment::playAgain,
                          [this](int a, int b) { return device().random().range(a, b); }));
  startReveal();
}

// ---- Scoring ----

void WordMixScene::setScores() {
  auto& s = state();
  WordMixRoundInputs in;
  in.kind = kind();
  in.comboMatch = s.comboMatch;
  in.word = word_;
  in.answer = board_.entry() ? board_.entry()->answer() : std::string();
  in.secondsLeft = fastestTime_;
  in.progress = wordMixProgress(s);
  const WordMixProgress before = in.progress;
  const WordMixRoundOutcome out = scoreWordMixRound(in);

  result_.showAnswer(word_, out.yourLabel);
  s.yourScore = out.yourScore;
  if (in.kind == AnagramRoundKind::liveMatch) {
    s.yourGameScore = out.progress.yourGameScore;
    result_.showLiveResult(s, *results_.boards);
    handOff_->sendAnswer({.game = rounds::GameType::wordMix, .text = {}, .score = s.yourScore});
    return;
  }
  result_.device().string = out.deviceLabel;
  s.deviceScore = out.deviceScore;
  storeWordMixProgress(s, device().get<PreferenceStore>(), before, out.progress,
                       /*outsideFreePlay=*/kind() != AnagramRoundKind::freePlay);
  recordTotals(out);
  if (out.badge) {
    displayGreatJob();
    checkForBadges();
  } else if (in.kind != AnagramRoundKind::freePlay) {
    s.streak = 0;
  }
}

void WordMixScene::recordTotals(const WordMixRoundOutcome& out) {
  auto& s = state();
  result_.showTotals(out.yourTotalLabel, out.deviceTotalLabel, out.percentageLabel);
  if (out.postsPercentage)
    rounds::postPercentageOrAskForName(device(), namePrompt_, rounds::GameType::wordMix, /*askOnlyOnline=*/true);
  core::saveUserDefaults(s, device().get<PreferenceStore>());
}

void WordMixScene::displayGreatJob() {
  result_.greatJob();
  // The answer row's slots hold the solved word: shown again with the row's solved animation.
  board_.showSlots(false);
  board_.showSlots(true);
  playSound("coin");
}

void WordMixScene::checkForBadges() {
  notices_.showBadge(std::string(kWordMixBadgeNotice), engine::Colour{255, 255, 255, 255});
  playSound("hint");
  rewards_.addCoins();  // the fifth win in a row pays 20 coins at once
}

void WordMixScene::playSound(const char* clip) { rewards_.playSound(clip); }

}  // namespace quorvalle::anagrams
