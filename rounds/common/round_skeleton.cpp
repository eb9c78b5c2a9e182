/*
 * Drives the clock, tiles, result buttons and level panel of a round scene through pointers that
 * each part's bind() fills; they are null until then, so bind() comes before any other call. The
 * clock and the tiles show what the scene passes them, while the buttons and the level panel read
 * and change the SharedState held by the owner's device. A tap on a result button ends in a scene
 * load, the scene's own play again or the name prompt. Handlers and the tile reveal's timer
 * capture `this`, so a part must stay at its address as long as they can fire.
 */
#include "rounds/common/round_skeleton.h"

#include "community/round_posts.h"
#include "core/display_name.h"
#include "core/name_prompt.h"
#include "core/profile.h"
#include "engine/device.h"
#include "engine/scene.h"
#include "platform/online_services.h"
#include "platform/preference_store.h"
#include "rounds/common/live_link.h"
#include "rounds/common/round_board.h"
#include "rounds/common/received_answer.h"
#include "rounds/common/round_clock.h"
#include "rounds/common/round_notices.h"
#include "rounds/common/round_rules.h"
#include "rounds/common/round_steps.h"

namespace quorvalle::rounds {

// ---- ClockView ----

void ClockView::bind(engine::Binder& b) {
  // The object, its animator and its audio source all come from the one name, so hiding
  // `videoPlay_` takes the whole clock off the board.
  videoPlay_ = &b.object("videoPlay");
  animator_ = &b.animator("videoPlay");
  tick_ = &b.audio("videoPlay");
  timer_ = &b.text("Timer");
}

// The untimed case returns before flyIn(), so the clock stays hidden and its animator is left
// alone. With `showLimit` false the timer keeps the text it already had.
void ClockView::arrive(const core::SharedState& s, bool showLimit) {
  timer_->object().setActive(true);
  if (s.freePlay() && s.noTimeLimits) {
    timer_->string = "Practice";
    videoPlay_->setActive(false);
    return;
  }
  // An unset limit reads as "30"; a stored "45" would show as "45".
  if (showLimit) timer_->string = s.timerText.value_or("30");
  flyIn();
}

// Undoes what stop() did: the object is shown and its animator enabled before the arrival is
// played on it. This is only the arrival; the countdown itself begins with start().
void ClockView::flyIn() {
  timer_->object().setActive(true);
  videoPlay_->setActive(true);
  animator_->setEnabled(true);
  animator_->play("clockarrival");
}

bool ClockView::start(const core::SharedState& s) {
  return startRoundClock(s, *timer_, *animator_, *tick_);
}

// Matches by prefix, so one test covers any state whose name begins with "clockAnimation". The
// fly-in state "clockarrival" does not match, so a clock that has arrived but not started is not
// yet running.
bool ClockView::running() const {
  return videoPlay_->activeInHierarchy() && animator_->currentState().starts_with("clockAnimation");
}

void ClockView::stop() {
  stopRoundClock(*animator_, *tick_, *videoPlay_);
}

// The caller owns the count and must store what comes back. With 12.0 left and a frame of 0.5 the
// result is 11.5; while the animator is inactive or disabled it stays 12.0. Nothing here stops at
// zero or ends the round, so the caller has to watch for that.
double ClockView::tick(const core::SharedState& s, double counter, float dt) {
  if (animator_->isActiveAndEnabled()) counter -= double(dt);
  if (!s.noTimeLimits) timer_->string = timerLabel(counter);
  return counter;
}

// ---- TileBoard ----

void TileBoard::bind(engine::Binder& b, std::string_view tilePrefix, int tiles,
                     std::string_view slotPrefix, int slots, std::string_view answerArea) {
  // Without an answer area both pointers stay null, which showAnswers() checks before using them.
  if (!answerArea.empty()) {
    answerArea_ = &b.object(answerArea);
    answerAnimator_ = &b.animator(answerArea);
  }
  // Names count from 0: a prefix "tile" with 9 tiles binds "tile0" to "tile8". The lists are
  // appended to and not cleared here, so a second bind() would double tileCount() and, with it,
  // the length of the reveal.
  for (int i = 0; i < tiles; ++i) {
    const std::string name = std::string(tilePrefix) + std::to_string(i);
    tiles_.push_back(&b.object(name));
    b.button(name);
  }
  for (int k = 0; k < slots; ++k) {
    const std::string name = std::string(slotPrefix) + std::to_string(k);
    slots_.push_back(&b.object(name));
    b.button(name);
  }
}

// Unlike reveal(), this keeps no count and has no end of its own: the step repeats until
// stopReveal() cancels the handle. Both share `reveal_`, so a board tracks one reveal at a time.
void TileBoard::startReveal(engine::Script& owner, std::function<void()> step, double first,
                            double every) {
  reveal_ = owner.scene().timers().repeat(first, every, std::move(step));
}

// The count goes up before the step runs, so the first step gets 1. With 9 tiles and the default
// times, steps come at about 0.001, 0.501 and so on up to 4.001 seconds, and `done` follows the
// ninth at once. With no tiles the step still runs once, with 1, before `done`.
void TileBoard::reveal(engine::Script& owner, std::function<void(int shown)> step, std::function<void()> done,
                       double first, double every) {
  shown_ = 0;
  reveal_ = owner.scene().timers().repeat(first, every, [this, step = std::move(step), done = std::move(done)] {
    shown_ += 1;
    step(shown_);
    if (shown_ < tileCount()) return;
    auto finish = done;  // the timer (and this step with it) goes with the cancel
    reveal_.cancel();
    finish();
  });
}

// The area and its animator are switched together where there is one; the slots are switched in
// either case, so a board without an area can call this too.
void TileBoard::showAnswers(bool on) {
  if (answerArea_) {
    answerArea_->setActive(on);
    answerAnimator_->setEnabled(on);
  }
  showSlots(on);
}

// The index is not checked here or in the other per-tile and per-slot methods: it must lie from 0
// to one below the number bound.
void TileBoard::setTile(int i, std::string label, bool available, bool pressable) {
  engine::SceneObject& t = *tiles_[size_t(i)];
  board::setLabel(&t, std::move(label));
  board::setLook(t, available);
  board::setPressable(&t, pressable);
}

// An empty optional clears the slot's text as well as its look, so no letter from an earlier
// answer stays behind.
void TileBoard::setSlot(int k, std::optional<char> letter) {
  engine::SceneObject& o = *slots_[size_t(k)];
  board::setLook(o, letter.has_value());
  board::setLabel(&o, letter ? std::string(1, *letter) : std::string());
}

void TileBoard::setTileLook(int i, bool available, bool pressable) {
  engine::SceneObject& t = *tiles_[size_t(i)];
  board::setLook(t, available);
  board::setPressable(&t, pressable);
}

void TileBoard::blankTiles() {
  for (auto* t : tiles_) {
    t->setActive(true);
    board::setLabel(t, "");
    board::setLook(*t, false);
    board::setPressable(t, false);
  }
}

// Leaves the tile's pressable state alone. After blankTiles() a filled tile therefore still takes
// no taps until setTile() or setTileLook() allows them.
void TileBoard::putPick(int i, std::string label) {
  engine::SceneObject& t = *tiles_[size_t(i)];
  board::setLabel(&t, std::move(label));
  board::setLook(t, true);
}

void TileBoard::showTiles(bool on) {
  for (auto* t : tiles_) t->setActive(on);
}

void TileBoard::showSlots(bool on) {
  for (auto* s : slots_) s->setActive(on);
}

// ---- ResultButtons ----

void ResultButtons::bind(engine::Script& owner, engine::Binder& b, ResultButtonSettings settings) {
  owner_ = &owner;
  settings_ = std::move(settings);
  playAgain = &b.object("playAgain");
  menu = &b.object("menuButton");
  boards = &b.object("leaderboardsButton");
  submit_ = &b.object("submit");
  b.handler("menuClicked", [this] { menuClicked(); });
  // Rounds without combo buttons stop here, leaving `nextRound` and `exitCombo` null and their two
  // handlers undeclared.
  if (!settings_.comboButtons) return;
  nextRound = &b.object("nextRound");
  exitCombo = &b.object("exitCombo");
  b.handler("nextRoundClicked", [this] { nextRoundClicked(); });
  b.handler("exitComboClicked", [this] { exitComboClicked(); });
}

void ResultButtons::showAfterRound(bool comboMatch) {
  playAgain->setActive(!comboMatch);
  boards->setActive(!comboMatch);
  menu->setActive(!comboMatch);
  // The combo buttons may be null, so they are checked here, in showDuringChoice() and in
  // hideAll().
  if (nextRound) nextRound->setActive(comboMatch);
  if (exitCombo) exitCombo->setActive(comboMatch);
}

void ResultButtons::showDuringChoice(bool comboMatch) {
  playAgain->setActive(false);
  boards->setActive(false);
  menu->setActive(!comboMatch);
  if (nextRound) nextRound->setActive(false);
  if (exitCombo) exitCombo->setActive(comboMatch);
}

void ResultButtons::hideAll() {
  for (auto* o : {playAgain, menu, boards, nextRound, exitCombo})
    if (o) o->setActive(false);
}

// A combo match uses `nextRound` and `exitCombo` unchecked, so `comboMatch` may be true only where
// the combo buttons were bound. The same holds for showAfterReview().
void ResultButtons::hideForReview(bool comboMatch) {
  boards->setActive(false);
  if (comboMatch) {
    nextRound->setActive(false);
    exitCombo->setActive(false);
  } else {
    playAgain->setActive(false);
    menu->setActive(false);
  }
}

// The boards come back only outside a combo match, in line with showAfterRound(), which keeps them
// hidden during one.
void ResultButtons::showAfterReview(bool comboMatch) {
  if (comboMatch) {
    nextRound->setActive(true);
    exitCombo->setActive(true);
  } else {
    playAgain->setActive(true);
    boards->setActive(true);
    menu->setActive(true);
  }
}

void ResultButtons::nextRoundClicked() {
  auto& s = owner_->device().get<core::SharedState>();
  if (settings_.advanceCombo) {
    // A custom rule replaces the whole default below: it must move the round number on and add any
    // live scores itself.
    settings_.advanceCombo(s);
  } else {
    s.comboRound += 1;
    // Against the device the scoring step adds the round to the combo totals; live, this step.
    if (s.playingMultiplayer()) {
      // Both totals must be added before the next round starts and replaces the round's scores.
      s.yourComboScore = addScore(s.yourComboScore, s.yourScore);
      s.deviceComboScore = addScore(s.deviceComboScore, s.opponentScore);
    }
  }
  // Looked up after the round number has moved on, so it names the coming round's scene rather
  // than the one just played.
  const std::string_view next = comboRoundScene(s.comboRound);
  if (s.playingMultiplayer())
    owner_->device().get<LiveLink>().signal(settings_.game, LiveSignal::nextRound);
  // When the coming round uses this same scene it is restarted in place through the scene's play
  // again, without a load.
  if (next == settings_.scene) {
    settings_.playAgain();
    return;
  }
  owner_->device().scenes().load(std::string(next));
}

void ResultButtons::menuClicked() {
  auto& s = owner_->device().get<core::SharedState>();
  if (s.playingMultiplayer()) {
    // Where only player one ends the combo, the other player's tap leaves `comboMatch` set; in
    // other rounds either player's tap clears it.
    if (!settings_.onlyPlayerOneEndsCombo || s.playerOne) s.comboMatch = false;
    owner_->device().get<LiveLink>().signal(settings_.game, LiveSignal::menu);
  }
  leaveForMenu(owner_->device(), owner_->scene().script<core::NamePrompt>());
}

// A live match goes on through menuClicked(), so the menu signal is sent and the name and badge
// steps run. Against the device the menu loads directly, without either.
void ResultButtons::exitComboClicked() {
  auto& s = owner_->device().get<core::SharedState>();
  s.endComboMatch();
  if (s.playingMultiplayer()) {
    menuClicked();
    return;
  }
  owner_->device().scenes().load("menu");
}

bool ResultButtons::leaveUntimedRound() {
  const auto& s = owner_->device().get<core::SharedState>();
  // Every condition must hold: free play, no limit, no live opponent, and the submit button
  // visible as the sign that a round is in play.
  if (!s.freePlay() || !s.noTimeLimits || s.playingMultiplayer() || !submit_->activeInHierarchy()) return false;
  if (s.comboMatch)
    exitComboClicked();
  else
    menuClicked();
  return true;
}

// ---- LevelPanel ----

const LevelTable& levelTable(Game game) {
  using S = core::SharedState;
  // Each table is built once, on the first call, and lives until the program ends, so the returned
  // reference stays good. The member pointers let one LevelPanel work on any game's fields:
  // `s.*table_.level` reads `letterLevel` here and `numberLevel` with the next table.
  static const LevelTable letters{
      .game = Game::letters,
      .totalsWord = "Letter",
      .yourScore = &S::yourLetterScore,
      .deviceScore = &S::deviceLetterScore,
      .level = &S::letterLevel,
      .hallOfFameReached = &S::lettersHallOfFameReached,
      .hallOfFame = &community::Caches::hallOfFameLetters,
      .hallOfFameText = "You are a Letters Hall Of Fame genius, Please give this app a review",
      .hallOfFameTextRated =
          "You are a Letters Hall Of Fame genius, You might like to try this word challenge App!",
      .resetHandler = "resetLetterLevel",
      .otherAppButton = "wordLoverButton"};
  static const LevelTable numbers{
      .game = Game::numbers,
      .totalsWord = "Number",
      .yourScore = &S::yourNumberScore,
      .deviceScore = &S::deviceNumberScore,
      .level = &S::numberLevel,
      .hallOfFameReached = &S::numbersHallOfFameReached,
      .hallOfFame = &community::Caches::hallOfFameNumbers,
      .hallOfFameText = "You are a Numbers Hall Of Fame genius, Please give this app a review",
      .hallOfFameTextRated =
          "You are a Numbers Hall Of Fame genius, You might like to try this number challenge!",
      .resetHandler = "resetNumberLevel",
      .otherAppButton = "numberPuzzleButton"};
  // The conundrum writes its own panel text and offers no reset.
  static const LevelTable conundrum{.game = Game::conundrum,
                                    .totalsWord = "Conundrum",
                                    .yourScore = &S::yourConundrumScore,
                                    .deviceScore = &S::deviceConundrumScore,
                                    .level = &S::conundrumLevel,
                                    .hallOfFameReached = &S::conundrumHallOfFameReached,
                                    .hallOfFame = &community::Caches::hallOfFameConundrum,
                                    .hallOfFameText = nullptr,
                                    .hallOfFameTextRated = nullptr,
                                    .resetHandler = nullptr};
  // Any other game falls through to the letters table, so callers must pass one of the three.
  return game == Game::numbers ? numbers : game == Game::conundrum ? conundrum : letters;
}

void LevelPanel::repairHallOfFame() {
  const core::SharedState& s = state();
  if (hallOfFameRepairDue(s, s.*table_.hallOfFameReached, owner_->device().get<community::Caches>().*table_.hallOfFame))
    owner_->device().get<community::RoundPosts>().postHallOfFame(table_.game, /*repair=*/true);
}

void LevelPanel::bind(engine::Script& owner, engine::Binder& b, LevelTable table,
                      RoundNotices& notices, engine::Text& yourTotal, engine::Text& deviceTotal,
                      engine::Text& percentage, std::function<void(const char*)> playSound) {
  owner_ = &owner;
  playSound_ = std::move(playSound);
  table_ = table;
  notices_ = &notices;
  yourTotal_ = &yourTotal;
  deviceTotal_ = &deviceTotal;
  percentage_ = &percentage;
  panel_ = &b.object("levelPanel");
  text_ = &b.text("levelText");
  // A table without a reset handler leaves `reset_` null, and one without an other-app button
  // leaves the other three null; showButtons() skips whatever is null.
  if (table_.resetHandler) {
    reset_ = &b.object("resetLevelButton");
    b.handler(table_.resetHandler, [this] { reset(); });
  }
  if (table_.otherAppButton) {
    tips_ = &b.object("tipsButton");
    rate_ = &b.object("rateButton");
    otherApp_ = &b.object(table_.otherAppButton);
  }
}

void LevelPanel::showButtons(bool resetAndTips, bool rate, bool otherApp) {
  if (reset_) reset_->setActive(resetAndTips);
  if (tips_) tips_->setActive(resetAndTips);
  if (rate_) rate_->setActive(rate);
  if (otherApp_) otherApp_->setActive(otherApp);
}

core::SharedState& LevelPanel::state() const {
  return owner_->device().get<core::SharedState>();
}

void LevelPanel::showHallOfFameText() {
  const auto& s = state();
  if (!table_.hallOfFameText || s.*table_.level != kTopLevel ||
      !core::isOn(s.*table_.hallOfFameReached))
    return;
  // Tested as "not off" rather than "on", so a value that is neither counts as rated.
  const bool rated = !core::isOff(s.apphasbeenrated);
  text_->string = rated ? table_.hallOfFameTextRated : table_.hallOfFameText;
  showButtons(false, !rated, rated);
}

// Changes only the three texts. The stored scores are zeroed by reset(), or by whoever scored the
// level-up.
void LevelPanel::showTotalsReset() {
  const std::string word = table_.totalsWord;
  yourTotal_->string = "Your " + word + " \n Total 0";
  deviceTotal_->string = "Device " + word + " \n Total 0";
  percentage_->string = "0%";
}

void LevelPanel::levelUp(int newLevel, std::string text) {
  panel_->setActive(false);
  notices_->showLevelUp(std::move(text), newLevel);
  showTotalsReset();
}

bool LevelPanel::enterHallOfFame() {
  auto& s = state();
  auto& device = owner_->device();
  // Offline, this returns before the flag is stored, so the entry is not marked as made without a
  // chance to post it. An opted-out player still gets the flag, with no post.
  if (!device.get<Reachability>().isReachable()) return false;
  if (s.displayname.value_or(core::kNoName) != core::kOptedOut)
    device.get<community::RoundPosts>().postHallOfFame(table_.game, /*repair=*/false);
  core::setFlag(s, device.get<PreferenceStore>(), table_.hallOfFameReached, true);
  return true;
}

// The two findings are independent and may both be acted on in one call, the level-up first.
// `levelUpText` is called only when there is a new level, so it may be empty otherwise;
// `playSound_` is optional and checked because calling an empty std::function throws.
void LevelPanel::showFound(std::optional<int> newLevel, bool hallOfFameDue,
                           const std::function<std::string(int)>& levelUpText) {
  if (newLevel) {
    if (playSound_) playSound_("level");
    levelUp(*newLevel, levelUpText(*newLevel));
  }
  if (hallOfFameDue) enterHallOfFame();
}

namespace {
constexpr const char* kTipsText =
    "Sometimes when you are stuck on a level for a while, it might help to reset scores for "
    "current "
    "level back to zero. Percentage will be reset, also use your coins for hints and read the "
    "following tips for improving";
}  // namespace

// The percentage step comes first and does not hold the panel back: it opens even when nothing was
// posted or the name prompt was shown. When tips are due they replace `panelText` and bring the
// reset and tips buttons with them.
void LevelPanel::showAfterTotals(std::string panelText, bool tipsDue) {
  postPercentageOrAskForName(owner_->device(), owner_->scene().script<core::NamePrompt>(), table_.game,
                             /*askOnlyOnline=*/false);
  panel_->setActive(true);
  showButtons(tipsDue, false, false);
  text_->string = tipsDue ? kTipsText : std::move(panelText);
}

// Stores both scores before clearing the texts, so screen and store agree. The level itself is not
// touched.
void LevelPanel::reset() {
  auto& s = state();
  auto& prefs = owner_->device().get<PreferenceStore>();
  core::set(s, prefs, table_.yourScore, 0);
  core::set(s, prefs, table_.deviceScore, 0);
  showTotalsReset();
}

}  // namespace quorvalle::rounds
