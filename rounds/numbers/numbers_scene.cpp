#include "rounds/numbers/numbers_scene.h"

#include <utility>

#include "core/coins.h"
#include "core/profile.h"
#include "core/shared_state.h"
#include "engine/device.h"
#include "engine/scene.h"
#include "platform/clock.h"
#include "platform/online_services.h"
#include "platform/preference_store.h"
#include "rounds/common/round_board.h"
#include "rounds/common/round_clock.h"
#include "rounds/common/round_phases.h"
#include "rounds/common/round_rules.h"
#include "rounds/common/round_skeleton.h"
#include "rounds/common/round_steps.h"
#include "rounds/numbers/numbers_flow.h"

namespace quorvalle::numbers {

namespace {

// The coin family puts the ways to earn coins right after this sentence.
constexpr const char* kNeedSentence = "You need 20 coins for a number swap";

constexpr const char* kInstructions =
    "Reach the target using the six numbers, each at most once, with + - * / and brackets. Only "
    "whole numbers above 0 count. 10 points for the target, 7 within 5, 5 within 10. Try to beat "
    "your device! Choose how many large numbers you would like.";
using namespace rounds::board;

// The numbers round's objects, handlers and live texts.
rounds::ChoiceRoundSettings numbersSettings() {
  return {.game = Game::numbers,
          .scene = "numbers",
          .presets = {"zerosix", "onefive", "twofour", "threethree", "fourtwo"},
          .pickA = "bigNumberButton",
          .pickB = "smallNumberButton",
          .yourAnswer = "yourcalculation",
          .deviceAnswer = "devicecalculation",
          .percentagePanel = "percentage",
          // The instructions panel's two pages: the changes in number selection, the
          // order of operations.
          .instructionPages = {"ChangesButton", "BodmasButton"},
          .rewards = {.needSentence = kNeedSentence,
                      .claimStoresBalance = false,
                      .okShowsCoinCounter = true},
          .links = {{"goToTips", &Config::Pages::playingTips},
                    {"goToAlgebraGame", &Config::Pages::algebraGameStore},
                    {"goToOmbrestar", &Config::Pages::hexagonPuzzleStore},
                    {"changesClicked", &Config::Pages::numberSelectionChanges},
                    {"bomdasClicked", &Config::Pages::orderOfOperations}},
          .exchange = {.game = Game::numbers,
                       .answer = rounds::ReceivedAnswer::calculation,
                       .opponentAnswer = "devicecalculation",
                       .awaitedAnswer = "waiting for opponent...",
                       .playerTwoWaits = "waiting for Player 1 to pick number selection...",
                       .playerOneNotice = "player 2 is waiting...",
                       .lobbyAfterNextRound = true},
          .reviewButton = "showNumbers",
          .reviewHandler = "showTheNumbers",
          .pickedEvent = "numberspicked"};
}

}  // namespace

NumbersScene::NumbersScene() : ChoiceRoundScene(numbersSettings()) {}

// The search thread is joined before the scene's fields go (CalculationSearch's destructor stops
// it).
NumbersScene::~NumbersScene() = default;

// The swap is offered outside the daily challenges and posted games, once per round, and never in a
// live match: both players must play the same six numbers to be scored against each other.
bool NumbersScene::swapAllowed() const {
  return !postedOrDaily() && !swapHasBeenClicked_ && !state().playingMultiplayer();
}

bool NumbersScene::postButtonOffered() const {
  return !mode().playingMultiplayer() && !postedOrDaily() &&
         device().get<Reachability>().isReachable() && !swapHasBeenClicked_;
}

// ---- Binding ----

void NumbersScene::bind(engine::Binder& b) {
  board_.bind(b);
  swap_.bind(b);
  targetText_ = &b.text("targetText");
  bestCalculation_ = &b.text("bestCalculation");
  if (!bindShared(b))
    return;  // the load fails naming the missing service; nothing below may use it
  result_.bind(*this, *posts_,
               {board_, scores_, levels_, notices_, rewards_, results_, *reviewButton_, postButton_,
                share_, [this] { return tiles(); }, exchange_});

  b.handler("numberSelectionClicked", [this](engine::Button& p) { numberSelectionClicked(p); });
  b.handler("bigNumberSelected", [this] { bigNumberSelected(); });
  b.handler("smallNumberSelected", [this] { smallNumberSelected(); });
  rounds::bindRoundHandlers(b, *this);
  b.handler("partCalculate", [this] { partCalculate(); });
  b.handler("applyBrackets", [this] { applyBrackets(); });
  b.handler("logCalculation", [this] { logCalculation(); });
  b.handler("swapClicked", [this] { swapClicked(); });
  b.handler("swapANumber", [this](engine::Button& p) { swapANumber(p); });
  b.handler("exitSwapClicked", [this] { exitSwapClicked(); });
}

// ---- Lifecycle ----

void NumbersScene::awake() {
  auto& s = state();
  // A driver on a virtual clock waits for the search before each frame.
  searchWork_ = device().backgroundWork().add([this] { search_.join(); });
  if (!s.comboChallenge()) s.dayOfYear = utcDate(device().clock().now()).dayOfYear;
}

void NumbersScene::start() {
  auto& s = state();
  arrive();
  // Player two waits for player one's numbers: there is nothing to read about choosing them.
  if (s.playingMultiplayer() && !s.playerOne) instructions_.hide();
  awayFromTarget_ = kNothingSaved;
  refreshBoard();
  timeCounter_ = double(s.timeLimit);
  instructions_.setText(kInstructions);
  if (s.comboMatch) instructions_.fold();
  rewards_.showBalance();
  if (s.postedGamePlayed() == Game::numbers) playPostedGame();
  if (s.comboMatch) {
    show(results_.menu, false);
    show(results_.exitCombo, true);
  }
  if (mode().dailyChallenge()) pressDailyPreset();
}

void NumbersScene::update(float dt) {
  auto& s = state();
  if (!updateShared()) return;
  if (!searchReported_ && search_.results().finished) {
    searchReported_ = true;
    device().log().info("the device's calculation search has finished: " +
                        search_.results().bestResult);
  }
  timeCounter_ = clock_.tick(s, timeCounter_, dt);
  if (!numbersClockRunning(timeCounter_)) submitClicked();
}

void NumbersScene::onDisable() {
  search_.stop();
}

void NumbersScene::onDestroy() {
  search_.stop();
  board_.stopReveal();
  exchange_.end();
}

// ---- Number choice ----

void NumbersScene::numberSelectionClicked(engine::Button& pressed) {
  auto& s = state();
  const std::optional<Challenge> daily = mode().dailyChallenge();
  // The last round's search is over before a new draw replaces what it reads.
  search_.stop();
  searchResult_ = {};
  auto draw = [this](int a, int b) { return device().random().range(a, b); };
  show(&level_->object(), false);
  target_ = roundTarget(daily, s.dayOfYear, s.comboRound, draw);
  targetText_->string = std::to_string(target_);
  const std::string& tag = pressed.object().tag;
  const std::optional<NumberPreset> preset = presetFromTag(tag);
  if (preset) {
    draw_ = daily ? drawDailyNumbers(*preset, *daily, s.dayOfYear, s.comboRound)
                  : drawNumbers(*preset, draw);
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
    board_.setRevealed(kRoundNumbers);
    startGame();
  }
  if (s.playingMultiplayer()) {
    if (s.playerOne) {
      show(results_.playAgain, false);
      show(results_.menu, false);
      device().get<rounds::LiveLink>().sendSelection(
          {.game = Game::numbers, .tiles = tiles(), .wordIndex = {}});
    }
    return;
  }
  startSearch();
}

void NumbersScene::startSearch() {
  searchReported_ = false;
  search_.start(draw_.pickedNumbers, target_);
}

void NumbersScene::pickMyOwn() {
  pick_.emplace();
  startPicking();
  board_.showPlace(true);
  board_.tiles().blankTiles();
  board_.showSigns(false);
}

void NumbersScene::bigNumberSelected() {
  pick(/*large=*/true);
}
void NumbersScene::smallNumberSelected() {
  pick(/*large=*/false);
}

void NumbersScene::pick(bool large) {
  if (!pick_) return;
  auto draw = [this](int a, int b) { return device().random().range(a, b); };
  const int at = pick_->pickCounter();
  const std::optional<int> number = large ? pick_->pickLarge(draw) : pick_->pickSmall(draw);
  if (number) {
    board_.tiles().putPick(at, std::to_string(*number));
    playSound("pop");
  }
  choice_.showPicks(pick_->largeAvailable() && !pick_->done(),
                    pick_->smallAvailable() && !pick_->done());
  if (pick_->done()) numberSelectionClicked(choice_.pickMyOwnButton());
}

void NumbersScene::prepareBoard() {
  for (auto* o : {results_.playAgain, results_.boards, results_.menu, results_.exitCombo})
    show(o, false);
  show(swap_.button(), swapAllowed());
  setEnabled(swap_.button(), true);
  setPressable(swap_.button(), false);  // pressable once the sixth tile is revealed
  board_.prepare(draw_, target_);
  refreshBoard();
  putChoiceAway();
}

void NumbersScene::startReveal() {
  board_.reveal(
      *this,
      [this](int shown) {
        board_.setRevealed(shown);
        refreshBoard();
        playSound("pop");
      },
      [this] {
        show(returningCoins_, false);
        startGame();
      });
}

void NumbersScene::startGame() {
  setPressable(swap_.button(), true);
  board_.goLive();
  refreshBoard();
  runRound();
}

// A posted game replays the six numbers and the target stored with it, in their order; a record
// whose numbers are not all numbers is refused (logged) and the player chooses numbers instead.
void NumbersScene::playPostedGame() {
  const auto& game = state().postedNumbersGame;
  const auto posted =
      game && game->numbersSubmitted ? givenNumbers(*game->numbersSubmitted) : std::nullopt;
  if (!posted) {
    device().log().error(
        "the posted numbers game cannot be played: its numbers are not all numbers");
    return;
  }
  startFromNumbers(posted->first, posted->second);
  startSearch();
}

// A round from given numbers and target, in their order: the board, the reveal and the clock.
void NumbersScene::startFromNumbers(const NumberDraw& given, int target) {
  const auto& s = state();
  search_.stop();
  searchResult_ = {};
  show(&level_->object(), false);
  target_ = target;
  targetText_->string = std::to_string(target_);
  draw_ = given;
  prepareBoard();
  timeCounter_ = double(s.timeLimit);
  clock_.arrive(s, /*showLimit=*/true);
  startReveal();
}

// Player two's round from player one's numbers and target; no device search in a live match. A
// second selection while the tiles are still being revealed starts the reveal again from it.
bool NumbersScene::startFrom(const rounds::LiveSelection& selection) {
  if (selection.tiles.size() != size_t(kRoundNumbers) + 1) return false;
  const auto given = givenNumbers(selection.tiles);
  if (!given) return false;
  awayFromTarget_ = kNothingSaved;
  startFromNumbers(given->first, given->second);
  return true;
}

void NumbersScene::pressDailyPreset() {
  auto& s = state();
  s.dayOfYear = utcDate(device().clock().now()).dayOfYear;
  const NumberPreset preset = dailyPreset(*mode().dailyChallenge(), s.dayOfYear, s.comboRound);
  choice_.pressPreset([preset](const std::string& tag) { return presetFromTag(tag) == preset; });
}

// ---- The board ----

// Mirrors the calculation entry onto the board; the swap button shows while the entry expects a
// number, once a round, outside the daily kinds and posted games.
void NumbersScene::refreshBoard() {
  board_.refresh(swap_.selected(), awayFromTarget_);
  if (board_.live()) show(swap_.button(), swapAllowed() && board_.entry()->expectsNumber());
}

// ---- Calculation entry ----

void NumbersScene::buttonClicked(engine::Button& pressed) {
  if (!board_.live()) return;
  const int tile = board_.tileIndex(pressed.object());
  if (tile >= 0 && swap_.selected())
    swap_.chooseTile(tile, board_.number(tile), draw_);
  else
    board_.press(pressed.object());
  refreshBoard();
  playSound("tap");
}

void NumbersScene::partCalculate() {
  if (!board_.entry()) return;
  const bool made = board_.partCalculate();
  refreshBoard();
  if (made) playSound("tap");
}

void NumbersScene::applyBrackets() {
  board_.applyBrackets();
}

void NumbersScene::logCalculation() {
  if (!board_.entry()) return;
  if (const auto saved = board_.logCalculation()) {
    awayFromTarget_ = saved->awayFromTarget;
    scores_.yourAnswer().string = saved->panel;
  }
  refreshBoard();
}

void NumbersScene::backspaceClicked() {
  if (!board_.entry()) return;
  board_.backspace();
  refreshBoard();
}

void NumbersScene::clearClicked() {
  if (!board_.entry()) return;
  board_.clear();
  refreshBoard();
}

// ---- Number swap ----

void NumbersScene::swapClicked() {
  if (!swapAllowed() || !board_.entry()) return;
  if (!rounds::spendCoins(state().totalCoins, rounds::kNumberSwapCost)) {
    rewards_.buyCoins();
    return;
  }
  swap_.open();
  refreshBoard();
}

void NumbersScene::swapANumber(engine::Button& pressed) {
  const std::optional<NumberSwap::Swap> swap = swap_.offered(pressed);
  if (!swap || !board_.entry()) return;
  const std::optional<int> left = rounds::spendCoins(state().totalCoins, rounds::kNumberSwapCost);
  if (!rewards_.pay(left, "shuffle", /*countDown=*/true)) return;
  // Only the tile changes: the device searches the numbers as drawn.
  board_.setNumber(swap->tile, std::to_string(swap->number));
  swapHasBeenClicked_ = true;
  exitSwapClicked();
}

void NumbersScene::exitSwapClicked() {
  swap_.close();
  refreshBoard();
}

// ---- After the round ----

void NumbersScene::reviewShown() {
  board_.showNumbers();
  // The tiles come back where your calculation is written: for the review it takes the place of
  // the device's answer, which the device's best below says again.
  auto& yours = scores_.yourAnswer().object();
  auto& devices = scores_.deviceAnswer().object();
  yourAnswerRect_ = yours.rect;
  yours.rect = devices.rect;
  show(&levels_.panel(), false);
}

void NumbersScene::reviewHidden() {
  board_.showPlace(false);
  if (yourAnswerRect_)
    scores_.yourAnswer().object().rect = *std::exchange(yourAnswerRect_, std::nullopt);
  if (!state().freePlay()) show(&levels_.panel(), true);
  if (!postedOrDaily() && device().get<Reachability>().isReachable()) result_.offerPostButton();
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
  stopClock();
  board_.stop();
  setPhase(rounds::phase::kResults);
  show(swap_.button(), false);
  setPressable(swap_.button(), false);
  show(reviewButton_, true);
  instructions_.hide();
  show(&scores_.percentagePanel(), true);  // unless the round's result takes it away
  result_.score({.target = target_,
                 .awayFromTarget = awayFromTarget_,
                 .search = searchResult_,
                 .swapped = swapHasBeenClicked_});
  // Offered once the round is scored: the post carries this round's answer.
  if (postButtonOffered()) result_.offerPostButton();
  timeCounter_ = double(s.timeLimit);
  board_.clear();
  refreshBoard();
  if (s.playingMultiplayer()) return;  // the match's next move is the exchange's
  results_.showAfterRound(s.comboMatch);
}

void NumbersScene::playAgainClicked() {
  // The search of the last round is over before anything it might read is reset.
  search_.stop();
  awayFromTarget_ = kNothingSaved;
  board_.reset();
  pick_.reset();
  draw_ = {};
  target_ = 0;
  targetText_->string = "";  // the new target comes with the new numbers
  searchResult_ = {};
  result_.reset();
  swapHasBeenClicked_ = false;
  timeCounter_ = double(state().timeLimit);
  clearLastRound();
  refreshBoard();
  for (auto* o : {swap_.button(), &clock_.clock(), swap_.panel(),
                  static_cast<engine::SceneObject*>(&clock_.timer().object())})
    show(o, false);
  scores_.yourAnswer().string = "";
  scores_.deviceAnswer().string = "";
  offerChoice();
}

// ---- What the round hands on ----

std::vector<std::string> NumbersScene::tiles() const {
  std::vector<std::string> t = board_.numbers();
  t.push_back(std::to_string(target_));
  return t;
}

}  // namespace quorvalle::numbers
