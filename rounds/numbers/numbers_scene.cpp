#include "rounds/numbers/numbers_scene.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "core/coins.h"
#include "core/display_name.h"
#include "core/name_prompt.h"
#include "core/profile.h"
#include "core/shared_state.h"
#include "engine/device.h"
#include "engine/scene.h"
#include "platform/analytics.h"
#include "platform/clock.h"
#include "platform/online_services.h"
#include "platform/preference_store.h"
#include "rounds/common/round_rules.h"
#include "rounds/common/round_board.h"
#include "rounds/common/round_clock.h"
#include "rounds/common/round_skeleton.h"
#include "rounds/common/round_steps.h"
#include "rounds/numbers/numbers_progress.h"
#include "rounds/numbers/numbers_flow.h"

namespace quorvalle::numbers {

namespace {

// The coin family puts the ways to earn coins right after this sentence.
constexpr const char* kNeedSentence = "You need 20 coins for a number swap";
constexpr const char* kSwapInstruction = "Click on number to swap";
constexpr const char* kNoMoreLarge = "No more large numbers";

constexpr const char* kInstructions =
    "Reach the target using the six numbers, each at most once, with + - * / and brackets. Only "
    "whole numbers above 0 count. 10 points for the target, 7 within 5, 5 within 10. Try to beat "
    "your device! Choose how many large numbers you would like.";
constexpr const char* kAnon = core::kNoName;  // no name chosen yet
constexpr int kPlaceOpen = 0, kPlaceClose = 5;

using namespace rounds::board;

// A number tile's look: `bluePlace` can be used, `whitePlace` is in use or not revealed yet.
void setLook(engine::SceneObject* o, bool available) { rounds::board::setLook(*o, available); }

template <size_t N>
int indexOf(const std::array<engine::SceneObject*, N>& objects, const engine::SceneObject* o) {
  for (size_t i = 0; i < N; ++i)
    if (objects[i] == o) return int(i);
  return -1;
}

// The answer line as an integer; nullopt when it is empty.
std::optional<long long> answerValue(const std::string& line) {
  long long v = 0;
  auto [p, ec] = std::from_chars(line.data(), line.data() + line.size(), v);
  if (line.empty() || ec != std::errc() || p != line.data() + line.size()) return std::nullopt;
  return v;
}

}  // namespace

NumbersScene::NumbersScene() = default;

// The search thread is joined before the scene's fields go (CalculationSearch's destructor stops it).
NumbersScene::~NumbersScene() = default;

core::SharedState& NumbersScene::state() const { return device().get<core::SharedState>(); }

NumbersRoundKind NumbersScene::kind() const {
  return numbersRoundKind(state());  // the mode flags, as one group
}

bool NumbersScene::postedOrDaily() const {
  const NumbersRoundKind k = kind();
  return k == NumbersRoundKind::postedGame || dailyKind(k);
}

// The swap is offered outside the daily kinds and posted games, once per round.
bool NumbersScene::swapAllowed() const { return !postedOrDaily() && !swapHasBeenClicked_; }

bool NumbersScene::postButtonOffered() const {
  return !postedOrDaily() && device().get<Reachability>().isReachable() && !swapHasBeenClicked_;
}

// ---- Binding ----

void NumbersScene::bind(engine::Binder& b) {
  for (int i = 0; i < kRoundNumbers; ++i) {
    answers_[size_t(i)] = &b.object("answer" + std::to_string(i));
    places_[size_t(i)] = &b.object("place" + std::to_string(i));
    partCalculations_[size_t(i)] = &b.object("partNumber" + std::to_string(i));
    swapNumbers_[size_t(i)] = &b.object("swapNumber" + std::to_string(i));
    for (const char* prefix : {"answer", "place", "partNumber", "swapNumber"}) b.button(prefix + std::to_string(i));
  }
  for (const char* name : {"zerosix", "onefive", "twofour", "threethree", "fourtwo"}) presets_.push_back(&b.object(name));
  place_ = &b.object("place");
  pickMyOwnButton_ = &b.object("pickMyOwnButton");
  bigNumberButton_ = &b.object("bigNumberButton");
  smallNumberButton_ = &b.object("smallNumberButton");
  targetText_ = &b.text("targetText");
  calculations_ = &b.text("calculations");
  answer_ = &b.text("answer");
  fractions_ = &b.text("fractions");
  submit_ = &b.object("submit");
  backspace_ = &b.object("backspace");
  clear_ = &b.object("clear");
  partCalculateButton_ = &b.object("partCalculateButton");
  applyBracketsButton_ = &b.object("applyBracketsButton");
  logCalculateButton_ = &b.object("logCalculateButton");
  hint_ = &b.object("hint");
  swappedNumbers_ = &b.object("swappedNumbers");
  swapText_ = &b.text("swapText");
  level_ = &b.text("level");
  yourcalculation_ = &b.text("yourcalculation");
  yourcalculationAnimator_ = &b.animator("yourcalculation");
  devicecalculation_ = &b.text("devicecalculation");
  yourscore_ = &b.text("yourscore");
  devicescore_ = &b.text("devicescore");
  percentage_ = &b.object("percentage");
  percentageText_ = &b.text("percentageText");
  bestCalculation_ = &b.text("bestCalculation");
  showNumbers_ = &b.object("showNumbers");
  hideNumbers_ = &b.object("hideNumbers");
  coinsAlert_ = &b.object("coinsAlert");
  returningCoins_ = &b.object("returningCoins");
  instructionsPanel_ = &b.object("instructionsPanel");
  instructionsText_ = &b.text("instructionsText");
  showInstructionsButton_ = &b.object("showInstructionsButton");
  instructionsImage_ = &b.object("instructionsImage");
  changesButton_ = &b.object("ChangesButton");
  bodmasButton_ = &b.object("BodmasButton");
  coinsAnimator_ = &b.animator("coins");

  handOff_ = b.service<rounds::RoundHandOff>("the round hand-off");
  notices_.bind(b);
  rewards_.bind(*this, b,
                {.needSentence = kNeedSentence,
                 .checkLevels = [this] { checkLevels(); },
                 .claimStoresBalance = false,
                 .okShowsCoinCounter = true});
  clock_.bind(b);
  board_.bind(b, "answer", kRoundNumbers, "place", 0);  // the number tiles (the signs are the scene's own)
  results_.bind(*this, b, {.game = rounds::GameType::numbers, .scene = "numbers", .playAgain = [this] { playAgainClicked(); }});
  levels_.bind(*this, b, rounds::levelTable(rounds::GameType::numbers), notices_, *yourscore_, *devicescore_, *percentageText_,
               [this](const char* clip) { playSound(clip); });

  b.handler("numberSelectionClicked", [this](engine::Button& p) { numberSelectionClicked(p); });
  b.handler("pickMyOwn", [this] { pickMyOwn(); });
  b.handler("bigNumberSelected", [this] { bigNumberSelected(); });
  b.handler("smallNumberSelected", [this] { smallNumberSelected(); });
  rounds::bindRoundHandlers(b, *this);
  b.handler("partCalculate", [this] { partCalculate(); });
  b.handler("applyBrackets", [this] { applyBrackets(); });
  b.handler("logCalculation", [this] { logCalculation(); });
  b.handler("swapClicked", [this] { swapClicked(); });
  b.handler("swapANumber", [this](engine::Button& p) { swapANumber(p); });
  b.handler("exitSwapClicked", [this] { exitSwapClicked(); });
  b.handler("showTheNumbers", [this] { showTheNumbers(); });
  b.handler("hideTheLetters", [this] { hideTheLetters(); });
  b.handler("showInstructions", [this] { showInstructions(); });
}

// ---- Lifecycle ----

void NumbersScene::awake() {
  auto& s = state();
  // A driver on a virtual clock waits for the search before each frame.
  searchWork_ = device().backgroundWork().add([this] { search_.join(); });
  if (!s.playingChallengeComboGames && !s.playingAdvancedChallengeComboGames)
    s.dayOfYear = utcDate(device().clock().now()).dayOfYear;
}

void NumbersScene::start() {
  auto& s = state();
  namePrompt_ = scene().script<core::NamePrompt>();
  if (s.playingMultiplayer) {
    show(pickMyOwnButton_, false);
    show(results_.playAgain, false);
    show(results_.menu, false);
    handOff_->liveRoundStart(rounds::GameType::numbers);
  }
  awayFromTarget_ = kNothingSaved;
  clock_.timer().string = s.timerText.value_or("30");
  rewards_.welcomeBack(*returningCoins_);
  if (rounds::hallOfFameRepairDue(s, s.numbersHallOfFameReached, device().get<community::Caches>().hallOfFameNumbers))
    handOff_->postHallOfFame(rounds::GameType::numbers, /*repair=*/true);
  refreshBoard();
  timeCounter_ = double(s.timeLimit);
  instructionsText_->string = kInstructions;
  level_->string = "Level " + std::to_string(s.numberLevel);
  if (s.comboMatch) {
    level_->string = "Round " + std::to_string(s.comboRound + 1);
    for (auto* o : {instructionsPanel_, changesButton_, bodmasButton_}) show(o, false);
    show(showInstructionsButton_, true);
  }
  device().screen().multiTouchEnabled = false;
  rewards_.showBalance();
  if (s.playingPostedNumberGames) playPostedGame();
  if (s.comboMatch) {
    show(results_.menu, false);
    show(results_.exitCombo, true);
  }
  if (dailyKind(kind())) pressDailyPreset();
}

void NumbersScene::update(float dt) {
  auto& s = state();
  // Both coin count-ups (a reward's, and the scene's own: the returning player's or a streak's),
  // then the balance.
  rewards_.update();
  rewards_.showBalance();
  if (!gameStarted_) return;
  if (!searchReported_ && search_.results().finished) {
    searchReported_ = true;
    device().log().info("the device's calculation search has finished: " + search_.results().bestResult);
  }
  timeCounter_ = clock_.tick(s, timeCounter_, dt);
  if (!numbersClockRunning(timeCounter_)) submitClicked();
}

void NumbersScene::onApplicationQuit() {
  // Coins still counting are paid and stored, so quitting mid count-up loses none.
  core::settleCountUp(state(), device().get<PreferenceStore>());
}

void NumbersScene::onDisable() { search_.stop(); }

void NumbersScene::onDestroy() {
  search_.stop();
  board_.stopReveal();
}

// ---- Number choice ----

void NumbersScene::numberSelectionClicked(engine::Button& pressed) {
  auto& s = state();
  const NumbersRoundKind k = kind();
  // The last round's search is over before a new draw replaces what it reads.
  search_.stop();
  searchResult_ = {};
  auto draw = [this](int a, int b) { return device().random().range(a, b); };
  show(&level_->object(), false);
  target_ = roundTarget(k, s.dayOfYear, s.comboRound, draw);
  targetText_->string = std::to_string(target_);
  const std::string& tag = pressed.object().tag;
  const std::optional<NumberPreset> preset = presetFromTag(tag);
  if (preset) {
    draw_ = dailyKind(k) ? drawDailyNumbers(*preset, k, s.dayOfYear, s.comboRound) : drawNumbers(*preset, draw);
  } else if (pick_) {
    draw_ = pick_->draw();
    pick_.reset();
  }
  prepareBoard();
  timeCounter_ = double(s.timeLimit);
  clock_.arrive(state(), /*showLimit=*/true);
  if (preset) {
    startReveal();
  } else {
    // Pick my own: the tiles are already on the board.
    show(returningCoins_, false);
    revealed_ = kRoundNumbers;
    startGame();
  }
  if (s.playingMultiplayer) {
    if (s.playerOne) {
      show(results_.playAgain, false);
      show(results_.menu, false);
      handOff_->sendSelection({.game = rounds::GameType::numbers, .tiles = tiles(), .wordIndex = {}});
    }
    return;
  }
  searchReported_ = false;
  search_.start(draw_.pickedNumbers, target_);
}

void NumbersScene::pickMyOwn() {
  pick_.emplace();
  show(bigNumberButton_, true);
  show(smallNumberButton_, true);
  for (auto* o : presets_) show(o, false);
  for (auto* o : {pickMyOwnButton_, instructionsPanel_, instructionsImage_, changesButton_, bodmasButton_})
    show(o, false);
  show(showInstructionsButton_, true);
  show(place_, true);
  for (auto* t : answers_) {
    show(t, true);
    setLabel(t, "");
    setLook(t, false);
    setPressable(t, false);
  }
  for (auto* p : places_) show(p, false);
}

void NumbersScene::bigNumberSelected() { pick(/*large=*/true); }
void NumbersScene::smallNumberSelected() { pick(/*large=*/false); }

void NumbersScene::pick(bool large) {
  if (!pick_) return;
  auto draw = [this](int a, int b) { return device().random().range(a, b); };
  const int at = pick_->pickCounter();
  const std::optional<int> number = large ? pick_->pickLarge(draw) : pick_->pickSmall(draw);
  if (number) {
    setLabel(answers_[size_t(at)], std::to_string(*number));
    setLook(answers_[size_t(at)], true);
    playSound("pop");
  }
  show(bigNumberButton_, pick_->largeAvailable() && !pick_->done());
  show(smallNumberButton_, pick_->smallAvailable() && !pick_->done());
  if (pick_->done()) numberSelectionClicked(*pickMyOwnButton_->get<engine::Button>());
}

void NumbersScene::prepareBoard() {
  for (auto* o : presets_) show(o, false);
  for (auto* o : {pickMyOwnButton_, instructionsPanel_, showInstructionsButton_, changesButton_, bodmasButton_,
                  results_.playAgain, results_.boards, results_.menu, results_.exitCombo, bigNumberButton_, smallNumberButton_})
    show(o, false);
  show(instructionsImage_, true);
  show(place_, true);
  for (auto* o : answers_) show(o, true);
  for (auto* o : places_) show(o, true);
  show(hint_, swapAllowed());
  for (auto* o : {submit_, backspace_, clear_, hint_}) {
    if (o != hint_) show(o, true);
    setEnabled(o, true);
    setPressable(o, false);  // pressable once the sixth tile is revealed
  }
  show(&calculations_->object(), true);
  show(&answer_->object(), true);
  for (auto* o : {&yourscore_->object(), &devicescore_->object(), &yourcalculation_->object(),
                  &devicecalculation_->object(), percentage_})
    show(o, false);
  yourcalculationAnimator_->setEnabled(false);
  std::array<std::string, kRoundNumbers> tiles;
  for (int i = 0; i < kRoundNumbers; ++i) tiles[size_t(i)] = std::to_string(draw_.pickedNumbers[size_t(i)]);
  for (int i = 0; i < kRoundNumbers; ++i) setLabel(answers_[size_t(i)], tiles[size_t(i)]);
  entry_.emplace(tiles, target_);
  revealed_ = 0;
  tilesLive_ = false;
  refreshBoard();
}


void NumbersScene::startReveal() {
  board_.reveal(
      *this,
      [this](int shown) {
        revealed_ = shown;
        refreshBoard();
        playSound("pop");
      },
      [this] {
        show(returningCoins_, false);
        startGame();
      },
      kRevealFirst, kRevealEvery);
}


void NumbersScene::startGame() {
  auto& s = state();
  for (auto* o : {hint_, submit_, backspace_, clear_}) setPressable(o, true);
  if (core::isOn(s.onlineServicesReady)) device().get<Analytics>().logSelectContent("numberspicked");
  tilesLive_ = true;
  refreshBoard();
  gameStarted_ = clock_.start(s);
}

// A posted game replays the six numbers and the target stored with it, in their order; a record
// whose numbers are not all numbers is refused (logged) and the player chooses numbers instead.
void NumbersScene::playPostedGame() {
  auto& s = state();
  const auto& game = s.postedNumbersGame;
  const auto number = [](const std::string& text, int most) -> std::optional<int> {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < 1 || v > most) return std::nullopt;
    return v;
  };
  NumberDraw posted;
  std::optional<int> target;
  if (game && game->numbersSubmitted && game->numbersSubmitted->size() >= 7) {
    const auto& texts = *game->numbersSubmitted;
    target = number(texts[6], 9999);
    for (int i = 0; i < kRoundNumbers && target; ++i) {
      const auto n = number(texts[size_t(i)], 1000);
      if (!n) target.reset();
      else posted.pickedNumbers[size_t(i)] = *n;
    }
  }
  if (!target) {
    device().log().error("the posted numbers game cannot be played: its numbers are not all numbers");
    return;
  }
  search_.stop();
  searchResult_ = {};
  show(&level_->object(), false);
  target_ = *target;
  targetText_->string = std::to_string(target_);
  draw_ = posted;
  prepareBoard();
  timeCounter_ = double(s.timeLimit);
  clock_.arrive(s, /*showLimit=*/true);
  startReveal();
  searchReported_ = false;
  search_.start(draw_.pickedNumbers, target_);
}

void NumbersScene::pressDailyPreset() {
  auto& s = state();
  s.dayOfYear = utcDate(device().clock().now()).dayOfYear;
  const NumberPreset preset = dailyPreset(kind(), s.dayOfYear, s.comboRound);
  for (auto* o : presets_)
    if (presetFromTag(o->tag) == preset) o->get<engine::Button>()->click();
}

// ---- The board ----

// Mirrors the calculation entry onto the tiles, signs, part results and lines: a button is
// pressable exactly when the round runs and the entry allows that press.
void NumbersScene::refreshBoard() {
  const bool live = tilesLive_ && entry_.has_value();
  for (int i = 0; i < kRoundNumbers; ++i) {
    engine::SceneObject* tile = answers_[size_t(i)];
    if (!entry_) {
      setLook(tile, false);
      setPressable(tile, false);
      continue;
    }
    const bool used = entry_->tileUsed(i);
    setLook(tile, i < revealed_ && !used);
    setEnabled(tile, !used);
    setPressable(tile, live && (swapSelected_ || entry_->tilePressable(i)));
  }
  for (int i = 0; i < kRoundNumbers; ++i) {
    engine::SceneObject* place = places_[size_t(i)];
    const bool allowed = !entry_ ? false
                         : i == kPlaceOpen  ? entry_->openPressable()
                         : i == kPlaceClose ? entry_->closePressable()
                                            : entry_->signsPressable();
    setLook(place, true);
    setPressable(place, live && !swapSelected_ && allowed);
  }
  for (int i = 0; i < kMostPartResults; ++i) {
    engine::SceneObject* part = partCalculations_[size_t(i)];
    const bool made = entry_ && i < int(entry_->parts().size()) && !entry_->parts()[size_t(i)].used;
    show(part, made);
    if (made) setLabel(part, entry_->parts()[size_t(i)].text);
    setLook(part, made);
    setPressable(part, live && !swapSelected_ && made && entry_->partPressable(i));
  }
  calculations_->string = entry_ ? entry_->calculationLine() : "";
  answer_->string = entry_ ? entry_->answerLine() : "";
  fractions_->string = entry_ ? entry_->notice() : "";
  const bool offered = live && entry_->partCalculateOffered();
  show(partCalculateButton_, offered);
  show(applyBracketsButton_, offered);
  show(logCalculateButton_, offered && entry_->logOffered(awayFromTarget_));
  if (live) show(hint_, swapAllowed() && entry_->expectsNumber());
}

// ---- Calculation entry ----

void NumbersScene::buttonClicked(engine::Button& pressed) {
  if (!entry_ || !tilesLive_) return;
  const engine::SceneObject* o = &pressed.object();
  if (const int tile = indexOf(answers_, o); tile >= 0) {
    if (swapSelected_) {
      chooseSwapTile(tile);
    } else {
      entry_->press({EntryPress::tile, tile});
    }
  } else if (const int place = indexOf(places_, o); place >= 0) {
    if (place == kPlaceOpen) entry_->press({EntryPress::open});
    else if (place == kPlaceClose) entry_->press({EntryPress::close});
    else entry_->press({EntryPress::sign, 0, label(o).empty() ? '+' : label(o)[0]});
  } else if (const int part = indexOf(partCalculations_, o); part >= 0) {
    entry_->pressPart(part);
  }
  refreshBoard();
  playSound("tap");
}

void NumbersScene::partCalculate() {
  if (!entry_) return;
  const size_t before = entry_->parts().size();
  entry_->partCalculate();
  refreshBoard();
  if (entry_->parts().size() > before) playSound("tap");
}

void NumbersScene::applyBrackets() {
  if (!entry_) return;
  entry_->applyBrackets();
  calculations_->string = entry_->calculationLine();
}

void NumbersScene::logCalculation() {
  if (!entry_) return;
  if (const auto saved = entry_->logCalculation()) {
    awayFromTarget_ = saved->awayFromTarget;
    yourcalculation_->string = saved->panel;
  }
  refreshBoard();
}

void NumbersScene::backspaceClicked() {
  if (!entry_) return;
  entry_->backspace();
  refreshBoard();
}

void NumbersScene::clearClicked() {
  if (!entry_) return;
  entry_->clear();
  refreshBoard();
}

// ---- Number swap ----

void NumbersScene::swapClicked() {
  if (!swapAllowed() || !entry_) return;
  if (!rounds::spendCoins(state().totalCoins, rounds::kNumberSwapCost)) {
    rewards_.buyCoins();
    return;
  }
  swapSelected_ = true;
  swapText_->string = kSwapInstruction;
  show(&swapText_->object(), true);
  show(swappedNumbers_, true);
  refreshBoard();
}

void NumbersScene::chooseSwapTile(int tile) {
  buttonToSwap_ = tile;
  const int number = std::atoi(label(answers_[size_t(tile)]).c_str());
  swapOffer_ = swapOffer(number, draw_);
  for (auto* b : swapNumbers_) show(b, false);
  if (swapOffer_.empty()) {
    swapText_->string = kNoMoreLarge;
    return;
  }
  show(&swapText_->object(), false);
  for (size_t i = 0; i < swapOffer_.size() && i < swapNumbers_.size(); ++i) {
    show(swapNumbers_[i], true);
    setLabel(swapNumbers_[i], std::to_string(swapOffer_[i]));
  }
}

void NumbersScene::swapANumber(engine::Button& pressed) {
  const int i = indexOf(swapNumbers_, &pressed.object());
  if (i < 0 || size_t(i) >= swapOffer_.size() || buttonToSwap_ < 0 || !entry_) return;
  auto& s = state();
  const std::optional<int> left = rounds::spendCoins(s.totalCoins, rounds::kNumberSwapCost);
  if (!left) {
    rewards_.buyCoins();
    return;
  }
  // Only the tile changes: the device searches the numbers as drawn.
  const std::string number = std::to_string(swapOffer_[size_t(i)]);
  setLabel(answers_[size_t(buttonToSwap_)], number);
  entry_->setTile(buttonToSwap_, number);
  swapHasBeenClicked_ = true;
  s.totalCoins = *left;
  playSound("shuffle");
  coinsAnimator_->setEnabled(true);
  coinsAnimator_->play("count");
  rewards_.showBalance();
  core::store(s, device().get<PreferenceStore>(), &core::SharedState::totalCoins);
  exitSwapClicked();
}

void NumbersScene::exitSwapClicked() {
  swapText_->string = kSwapInstruction;
  show(&swapText_->object(), true);
  swapSelected_ = false;
  buttonToSwap_ = -1;
  swapOffer_.clear();
  for (auto* b : swapNumbers_) show(b, false);
  show(swappedNumbers_, false);
  refreshBoard();
}

// ---- After the round ----

void NumbersScene::showTheNumbers() {
  show(&bestCalculation_->object(), true);
  show(place_, true);
  for (auto* t : answers_) {
    show(t, true);
    setLook(t, true);
    setPressable(t, false);
  }
  for (auto* p : places_) show(p, false);
  for (auto* p : partCalculations_) show(p, false);
  show(showNumbers_, false);
  show(hideNumbers_, true);
  for (auto* o : {notices_.badgeNotice(), results_.boards, &levels_.panel()}) show(o, false);
  if (state().comboMatch) {
    show(results_.nextRound, false);
    show(results_.exitCombo, false);
  } else {
    show(results_.playAgain, false);
    show(results_.menu, false);
  }
}

void NumbersScene::hideTheLetters() {
  show(&bestCalculation_->object(), false);
  show(place_, false);
  show(showNumbers_, true);
  show(hideNumbers_, false);
  rewards_.showBalance();
  if (!state().freePlay) show(&levels_.panel(), true);
  if (state().comboMatch) {
    show(results_.nextRound, true);
    show(results_.exitCombo, true);
  } else {
    show(results_.playAgain, true);
    show(results_.boards, true);
    show(results_.menu, true);
  }
  if (!postedOrDaily() && device().get<Reachability>().isReachable()) offerPostButton();
}

void NumbersScene::showInstructions() {
  show(instructionsPanel_, true);
  show(showInstructionsButton_, false);
}



// ---- Round flow ----


void NumbersScene::submitClicked() {
  auto& s = state();
  exitSwapClicked();
  // The search is joined before its results are read, so they are final.
  search_.stop();
  searchResult_ = search_.results();
  bestCalculation_->string = bestCalculationText(searchResult_, target_);
  rewards_.showBalance();
  clock_.stop();
  clock_.timer().string = s.timerText.value_or("30");
  gameStarted_ = false;
  show(&clock_.timer().object(), false);
  board_.stopReveal();
  tilesLive_ = false;
  fractions_->string = "";
  for (auto* o : {partCalculateButton_, applyBracketsButton_, logCalculateButton_, instructionsImage_,
                  &calculations_->object(), &answer_->object(), hint_, submit_, backspace_, clear_}) {
    show(o, false);
    setPressable(o, false);
  }
  show(showNumbers_, true);
  show(place_, false);
  show(instructionsPanel_, false);
  for (auto* o : {&yourscore_->object(), &devicescore_->object(), &yourcalculation_->object(),
                  &devicecalculation_->object(), percentage_})
    show(o, true);
  // Offered once the round is scored: the post carries this round's answer.
  setScores();
  if (postButtonOffered()) offerPostButton();
  timeCounter_ = double(s.timeLimit);
  if (entry_) entry_->clear();
  refreshBoard();
  if (s.playingMultiplayer) return;  // FIXME(online play): the exit-match button and player two's menu.
  results_.showAfterRound(s.comboMatch);
}

void NumbersScene::playAgainClicked() {
  auto& s = state();
  // The search of the last round is over before anything it might read is reset.
  search_.stop();
  board_.stopReveal();
  awayFromTarget_ = kNothingSaved;
  for (auto* o : {&levels_.panel(), notices_.badgeNotice(), coinsAlert_}) show(o, false);
  resetAnimator(*yourcalculationAnimator_);
  entry_.reset();
  pick_.reset();
  draw_ = {};
  target_ = 0;
  searchResult_ = {};
  pendingLevel_.reset();
  swapHasBeenClicked_ = false;
  revealed_ = 0;
  tilesLive_ = false;
  gameStarted_ = false;
  timeCounter_ = double(s.timeLimit);
  for (auto* t : answers_) {
    setLabel(t, "");
    show(t, false);
  }
  refreshBoard();
  show(&level_->object(), true);
  level_->string = s.comboMatch ? "Round " + std::to_string(s.comboRound + 1)
                                : "level " + std::to_string(s.numberLevel);
  if (s.comboMatch)
    for (auto* o : {changesButton_, bodmasButton_}) show(o, false);
  for (auto* o : {showNumbers_, hideNumbers_, place_, hint_, submit_,
                  backspace_, clear_, &clock_.clock(), percentage_, swappedNumbers_, instructionsPanel_,
                  static_cast<engine::SceneObject*>(&clock_.timer().object()), &calculations_->object(),
                  &answer_->object(), &bestCalculation_->object(), &yourscore_->object(),
                  &devicescore_->object(), &yourcalculation_->object(), &devicecalculation_->object()})
    show(o, false);
  yourcalculation_->string = "";
  devicecalculation_->string = "";
  show(showInstructionsButton_, true);
  for (auto* o : presets_) show(o, true);
  show(pickMyOwnButton_, !s.playingMultiplayer);
  show(bigNumberButton_, false);
  show(smallNumberButton_, false);
  results_.showDuringChoice(s.comboMatch);
  if (s.playingMultiplayer) handOff_->signal(rounds::GameType::numbers, rounds::LiveSignal::playAgain);
  if (dailyKind(kind())) pressDailyPreset();
}




// ---- Scoring ----

void NumbersScene::setScores() {
  auto& s = state();
  NumbersRoundInputs in;
  in.kind = kind();
  in.comboMatch = s.comboMatch;
  in.target = target_;
  in.answer = entry_ ? answerValue(entry_->answerLine()) : std::nullopt;
  in.awayFromTarget = awayFromTarget_;
  in.calculationLine = entry_ ? entry_->calculationLine() : "";
  in.savedPanel = yourcalculation_->string;
  in.search = searchResult_;
  in.draw = [this](int a, int b) { return device().random().range(a, b); };
  in.networkReachable = device().get<Reachability>().isReachable();
  in.appHasBeenRated = core::isOn(s.apphasbeenrated);
  in.dayOfYear = s.dayOfYear;
  in.progress = numbersProgress(s, dpercentage_);
  const NumbersProgress before = in.progress;
  const NumbersRoundOutcome out = scoreNumbersRound(in);

  yourcalculation_->string = out.you.panel;
  s.yourScore = out.you.yourScore;
  if (in.kind == NumbersRoundKind::liveMatch) {
    s.yourGameScore = out.progress.yourGameScore;
    for (auto* o : {percentage_, showNumbers_, results_.boards}) show(o, false);
    yourscore_->string = s.displayname.value_or(kAnon) + "\n Total " + std::to_string(s.yourGameScore);
    devicescore_->string = s.yourOpponent.value_or("") + "\n Total " + std::to_string(s.opponentGameScore);
    show(&levels_.panel(), true);
    handOff_->sendAnswer({.game = rounds::GameType::numbers, .text = yourcalculation_->string, .score = 0});
    return;
  }
  devicecalculation_->string = out.device.panel;
  s.deviceScore = out.device.deviceScore;
  dpercentage_ = out.progress.dpercentage;
  storeNumbersProgress(s, device().get<PreferenceStore>(), before, out.progress);
  if (out.levelCheck != LevelCheckMoment::none) pendingLevel_ = out.level;
  if (in.kind == NumbersRoundKind::freePlay) {
    recordTotals(out, before);
    return;
  }
  if (out.result == rounds::RoundResult::win) {
    recordTotals(out, before);
    if (out.greatJob)
      displayGreatJob(out);
    else
      checkForBadges(out);
    return;
  }
  s.streak = 0;
  recordTotals(out, before);
  checkForBadges(out);
  checkLevels();
}


void NumbersScene::recordTotals(const NumbersRoundOutcome& out, const NumbersProgress& before) {
  auto& s = state();
  const NumbersProgress& p = out.progress;
  if (out.postsResult) rounds::postResult(device(), rounds::GameType::numbers, tiles(), roundAnswer());
  if (s.freePlay) {
    yourscore_->string = "Free Play \n Your Total " + std::to_string(p.freePlayYourTotalScore);
    devicescore_->string = "Free Play \n Device Total " + std::to_string(p.freePlayDeviceTotalScore);
    percentageText_->string = out.percentageLabel;
  } else {
    // A level-up resets the level points; until its notice shows, the totals reached are shown.
    const bool up = out.level.levelUp.has_value();
    const int your = up ? before.yourNumberScore + out.you.yourScore : p.yourNumberScore;
    const int dev = up ? before.deviceNumberScore + out.device.deviceScore : p.deviceNumberScore;
    yourscore_->string = "Your Numbers \n Total " + std::to_string(your);
    devicescore_->string = "Device Numbers \n Total " + std::to_string(dev);
    percentageText_->string = up ? percentageLabel(numbersPercentage(your, dev)) : out.percentageLabel;
    levels_.showAfterTotals(levelPanelText(s.numberLevel - (up ? 1 : 0)), out.showTips);
  }
  core::saveUserDefaults(s, device().get<PreferenceStore>());
}

void NumbersScene::displayGreatJob(const NumbersRoundOutcome& out) {
  yourcalculationAnimator_->setEnabled(false);
  yourcalculationAnimator_->setEnabled(true);
  yourcalculationAnimator_->play("pulse");
  playSound("pop");
  if (core::isOn(state().asktoshare) && out.you.yourScore == 10 && out.you.calculationLine.size() >= 15 &&
      !swapHasBeenClicked_) {
    handOff_->offerShare({.game = rounds::GameType::numbers, .dayOfYear = state().dayOfYear},
                         [this, out] { checkForBadges(out); });
    return;
  }
  checkForBadges(out);
}

void NumbersScene::checkForBadges(const NumbersRoundOutcome& out) {
  const bool win = out.result == rounds::RoundResult::win;
  if (out.badge) {
    notices_.showBadge(std::string(kBadgeNoticeText));
    show(showNumbers_, true);
    if (!postedOrDaily() && device().get<Reachability>().isReachable()) offerPostButton();
  } else if (!win) {
    return;  // a draw or loss runs its level check after the totals (setScores)
  }
  if (!win) return;
  if (out.coinsAtOnce > 0) {
    rewards_.showBalance();  // the 2 coins were added and stored with the round's progress
    return;
  }
  rewards_.addCoins();
}

void NumbersScene::checkLevels() { levels_.showPending(pendingLevel_, levelUpNotice); }

// ---- What the round hands on ----

std::vector<std::string> NumbersScene::tiles() const {
  std::vector<std::string> t;
  for (auto* o : answers_) t.push_back(rounds::board::label(o));
  t.push_back(std::to_string(target_));
  return t;
}

rounds::RoundAnswer NumbersScene::roundAnswer() const {
  return {.score = state().yourScore, .word = {}, .calculation = calculations_->string, .result = answer_->string};
}



void NumbersScene::offerPostButton() {
  handOff_->offerPostButton({.game = rounds::GameType::numbers, .tiles = tiles(), .answer = roundAnswer()});
}

void NumbersScene::playSound(const char* clip) { rewards_.playSound(clip); }

}  // namespace quorvalle::numbers
