/*
 * Runs a letters round from the choice of nine letters to the scored result and back to a new
 * choice. Letters come from a preset, the player's own picks, a posted game or player one's
 * selection; once they are revealed startGame sets the round going, update ticks the clock, and
 * submitClicked hands the word to result_. Outside live matches a device search runs in the
 * background from before the reveal, tied to the same time counter as the clock. It is therefore
 * stopped before its results are taken as final or the letters are replaced.
 */
#include "rounds/letters/letters_scene.h"

#include "core/coins.h"
#include "core/profile.h"
#include "core/shared_state.h"
#include "words/word_lists.h"
#include "engine/device.h"
#include "engine/scene.h"
#include "platform/online_services.h"
#include "platform/preference_store.h"
#include "rounds/common/randomize_text.h"
#include "rounds/common/round_rules.h"
#include "rounds/letters/daily_letters.h"
#include "rounds/common/round_board.h"
#include "rounds/common/round_phases.h"
#include "rounds/common/round_clock.h"
#include "rounds/common/round_skeleton.h"
#include "rounds/common/round_steps.h"

namespace quorvalle::letters {

namespace {

// The coin family puts the ways to earn coins right after this sentence.
constexpr const char* kNeedSentence = "You need 10 coins for a hint, challenge or shuffle";

constexpr const char* kInstructions =
    "Find the longest word you can in 30 seconds using each letter only once. Abbreviations and "
    "proper nouns are not allowed. Try to beat your device! Select the number of vowels and "
    "consonants you would like.You receive 1 point for each letter that you use and  double points "
    "if you can use all 9 letters.";
// Shown instead of kInstructions only before the first combo round. The listed counts add up to
// its 11 rounds: 2+1+1+2+1+1+1+1+1.
constexpr const char* kComboInstructions =
    "Combo Match consists of 11 rounds:- 2 letters, 1 number, 1 wordmix, 2 letters, 1 number, 1 "
    "wordmix, 1 letter, 1 number and a conundrum. You get a total score at the end. A score above "
    "70 receives 3 badges. A perfect score is 140 and 5 badges are awarded.";

using namespace rounds::board;

}  // namespace

// The shared round scene is set up by name from this table. deviceAnswer and opponentAnswer both
// name "deviceWord", so a live opponent's word takes the place where the device's word stands in a
// solo round.
LettersScene::LettersScene()
    : ChoiceRoundScene({.game = Game::letters,
                        .scene = "letters",
                        .presets = {"threesix", "fourfive", "fivefour"},
                        .pickA = "vowelButton",
                        .pickB = "consonantButton",
                        .yourAnswer = "playerWord",
                        .deviceAnswer = "deviceWord",
                        .percentagePanel = "percentagePanel",
                        .instructionPages = {},
                        .rewards = {.needSentence = kNeedSentence},
                        .links = {{"goToVocabularyGame", &Config::Pages::vocabularyAppStore},
                                  {"goToTips", &Config::Pages::playingTips}},
                        .exchange = {.game = Game::letters,
                                     .answer = rounds::ReceivedAnswer::word,
                                     .opponentAnswer = "deviceWord",
                                     .awaitedAnswer = "waiting...",
                                     .playerTwoWaits = "Waiting for Player 1 to pick letter selection...",
                                     .playerOneNotice = "player 2 is waiting......",
                                     .lobbyAfterNextRound = true},
                        .reviewButton = "showLetters",
                        .reviewHandler = "showTheLetters",
                        .pickedEvent = "letterspicked"}) {}

// The search thread is joined before the scene's fields go (WordSearch's destructor stops it).
LettersScene::~LettersScene() = default;

// Held by the device and made on first use, so the letter pools, the search index and the time
// counter outlive any one scene object.
LettersProcessState& LettersScene::process() {
  if (auto* p = device().find<LettersProcessState>()) return *p;
  return device().provide(std::make_unique<LettersProcessState>());
}

bool LettersScene::dailyMode() const { return mode().dailyChallenge().has_value(); }

// ---- Binding ----

void LettersScene::bind(engine::Binder& b) {
  board_.bind(b);
  entryPanel_.bind(b);
  definitions_.bind(b);
  bestWordObject_ = &b.text("bestWordObject");
  if (!bindShared(b)) return;  // the load fails naming the missing service; nothing below may use it
  // These two come after bindShared because they dereference posts_ and reviewButton_. The parts
  // handed over are references to this scene's own members.
  challenge_.bind(*this, b, *posts_, {rewards_, scores_, definitions_});
  result_.bind(*this, *posts_,
               {scores_, levels_, notices_, rewards_, results_, definitions_, *reviewButton_, share_,
                challenge_, exchange_});

  b.handler("letterSelectionClicked", [this](engine::Button& p) { letterSelectionClicked(p); });
  b.handler("vowelSelected", [this] { vowelSelected(); });
  b.handler("consonantSelected", [this] { consonantSelected(); });
  rounds::bindRoundHandlers(b, *this);
  b.handler("logword", [this] { logword(); });
  b.handler("selectWord", [this](engine::Button& p) { selectWord(p); });
  b.handler("shuffle", [this] { shuffle(); });
  b.handler("hintClicked", [this] { hintClicked(); });
  b.handler("getDefinition", [this](engine::Button& p) { getDefinition(p); });
  b.handler("exitDefinition", [this] { exitDefinition(); });
}

// ---- Lifecycle ----

void LettersScene::awake() {
  auto& s = state();
  // A combo challenge keeps the day it already has, so loading the scene for a later round does
  // not move it to another day's letters.
  if (!s.comboChallenge())
    s.dayOfYear = utcDate(device().clock().now()).dayOfYear;
  LettersProcessState& p = process();
  p.pools = LetterPools(PoolOrder::mixed);
  // Built from the device word list once and then reused by later loads of the scene; it is const,
  // so a search can read it without changing it for others.
  if (!p.searchIndex) p.searchIndex = std::make_shared<const WordSearchIndex>(s.wordLists->devicewordlist());
  search_ = std::make_unique<WordSearch>(p.searchIndex);
  // A driver on a virtual clock waits for the search before each frame.
  searchWork_ = device().backgroundWork().add([this] { search_->join(); });
}

void LettersScene::start() {
  auto& s = state();
  arrive();
  board_.refresh();
  // Only round 0 of a combo explains the whole match; later rounds show the letters instructions,
  // folded.
  instructions_.setText(s.comboMatch && s.comboRound == 0 ? kComboInstructions : kInstructions);
  if (s.comboMatch) {
    show(results_.menu, false);
    show(results_.exitCombo, true);
    if (s.comboRound > 0) instructions_.fold();
  }
  rewards_.showBalance();
  // A posted game brings its own letters and begins at once, without a choice.
  if (s.postedGamePlayed() == Game::letters) playPostedGame();
  if (dailyMode()) {
    // The day is read again here because both the preset and the daily letters are derived from
    // it.
    s.dayOfYear = utcDate(device().clock().now()).dayOfYear;
    pressDailyPreset();
  }
  if (s.playingMultiplayer()) {
    show(results_.playAgain, false);
    show(results_.menu, false);
  }
}

void LettersScene::update(float dt) {
  auto& s = state();
  if (!updateShared()) return;
  // The search may find its first usable word only after the round has begun, so the hint button
  // is tested again each frame.
  if (hintOfferedDuringRound(int(search_->results().bestWordSoFar().size()), mode(), hintHasBeenClicked_))
    show(entryPanel_.hint(), true);
  auto& timeCounter = process().timeCounter;
  timeCounter = clock_.tick(s, timeCounter, dt);
  // Running out of time takes the same path as the submit button; submitClicked tells the two
  // apart by the counter.
  if (!clockRunning(timeCounter)) submitClicked();
}

void LettersScene::onDisable() {
  if (search_) search_->stop();
}

// The search is null if awake never ran. The reveal is stopped because its callbacks capture this
// scene, and the exchange is ended so that no match event reaches it afterwards.
void LettersScene::onDestroy() {
  if (search_) search_->stop();
  board_.stopReveal();
  exchange_.end();
}

// ---- Letter choice ----

void LettersScene::letterSelectionClicked(engine::Button& pressed) {
  auto& s = state();
  auto& p = process();
  s.dayOfYear = utcDate(device().clock().now()).dayOfYear;
  p.timeCounter = double(s.timeLimit);
  // The old search ends before its results are cleared and the letters change under it.
  search_->stop();
  searchResult_ = {};
  hintedWord_.clear();
  prepareBoard();
  auto draw = [this](int a, int b) { return device().random().range(a, b); };
  const std::string& tag = pressed.object().tag;
  if (const std::optional<Preset> preset = presetFromTag(tag)) {
    std::optional<DailyLetters> daily;
    // Outside a daily challenge this stays empty and the letters are drawn at random from the
    // pools.
    if (auto challenge = mode().dailyChallenge()) daily = DailyLetters{*challenge, s.dayOfYear, s.comboRound};
    putLetters(chooseLetters(p.pools, *preset, daily, draw));
  } else {
    // The player's picks are shuffled before play, so the board does not keep the order of
    // picking. Without a pick the string is empty.
    putLetters(rounds::RandomizeText(pick_ ? pick_->selectedLetters() : std::string(), draw));
  }
  // A live round has no device search, the opponent being a person. The selection is sent after
  // putLetters because tiles() is built from selectedLetters_.
  if (s.playingMultiplayer()) {
    if (s.playerOne) {
      show(results_.playAgain, false);
      show(results_.menu, false);
      device().get<rounds::LiveLink>().sendSelection({.game = Game::letters, .tiles = tiles(), .wordIndex = {}});
    }
  } else {
    startSearch();
  }
  clock_.arrive(state(), /*showLimit=*/true);
  if (presetFromTag(tag)) {
    startReveal();
    return;
  }
  // Pick my own: the tiles are already on the board.
  board_.revealAll();
  show(returningCoins_, false);
  board_.enableButtons();
  startGame();
}

void LettersScene::pickMyOwn() {
  // An engaged pick_ is what lets the vowel and consonant buttons work; pickLetter ignores them
  // without it.
  pick_.emplace();
  startPicking();
  board_.showPlace(true);
  board_.tiles().blankTiles();
}

void LettersScene::vowelSelected() { pickLetter(/*vowel=*/true); }
void LettersScene::consonantSelected() { pickLetter(/*vowel=*/false); }

void LettersScene::pickLetter(bool vowel) {
  if (!pick_) return;
  auto draw = [this](int a, int b) { return device().random().range(a, b); };
  // Read before the pick, so the letter lands on the place the counter stood at.
  const int at = pick_->pickCounter();
  const auto letter = vowel ? pick_->vowelSelected(process().pools, draw)
                            : pick_->consonantSelected(process().pools, draw);
  // A pick can give no letter; the board and the sound are then left alone, but the buttons are
  // still brought up to date.
  if (letter) {
    board_.tiles().putPick(at, std::string(1, *letter));
    playSound("pop");
  }
  choice_.showPicks(pick_->vowelAvailable(), pick_->consonantAvailable());
  if (pick_->complete()) letterSelectionClicked(choice_.pickMyOwnButton());
}

void LettersScene::prepareBoard() {
  for (auto* o : {static_cast<engine::SceneObject*>(&level_->object()), results_.menu, results_.exitCombo}) show(o, false);
  board_.prepare();
  putChoiceAway();
}

void LettersScene::putLetters(std::string letters) {
  selectedLetters_ = std::move(letters);
  board_.put(selectedLetters_);
  entryPanel_.forget();
}

// Player two's round from player one's nine letters, in player one's order: the same board, reveal
// and clock as a round of one's own, without a device search. A second selection while the tiles
// are still being revealed starts the reveal again from it.
bool LettersScene::startFrom(const rounds::LiveSelection& selection) {
  // The whole selection is checked before anything changes, so a refused one leaves player two
  // waiting as before. "CARTHORS" fails on its length of 8, "CART1ORSE" on the digit, "carthorse"
  // on its lower case.
  if (selection.tiles.size() != size_t(kRoundLetters)) return false;
  std::string letters;
  for (const std::string& t : selection.tiles) {
    if (t.size() != 1 || t[0] < 'A' || t[0] > 'Z') return false;
    letters += t[0];
  }
  auto& s = state();
  process().timeCounter = double(s.timeLimit);
  search_->stop();
  searchResult_ = {};
  hintedWord_.clear();
  prepareBoard();
  putLetters(std::move(letters));
  clock_.arrive(s, /*showLimit=*/true);
  startReveal();
  return true;
}

// The counter must hold the full time limit before this call, since a counter at 0 ends the search
// at its next test.
void LettersScene::startSearch() { search_->start(selectedLetters_, process().timeCounter); }

// Tiles become pressable and the round starts only in the final callback, so nothing can be typed
// during the reveal.
void LettersScene::startReveal() {
  board_.reveal(
      *this, [this] { playSound("pop"); },
      [this] {
        show(returningCoins_, false);
        board_.enableButtons();
        startGame();
      });
}

// Both the animated reveal and the pick-my-own path end here. The search has usually been running
// since before the reveal, so a hint may already be on offer.
void LettersScene::startGame() {
  if (hintOfferedAtRoundStart(int(search_->results().bestWordSoFar().size()), mode())) show(entryPanel_.hint(), true);
  entryPanel_.showLogButton(true);
  rewards_.showBalance();
  board_.goLive();
  runRound();
}

void LettersScene::playPostedGame() {
  auto& s = state();
  const auto& game = s.postedLettersGame;
  // A post with too few letters is logged and the normal choice stays open; one with more than
  // nine uses the first nine.
  if (!game || !game->lettersSubmitted || game->lettersSubmitted->size() < size_t(kRoundLetters)) {
    device().log().error("posted letters game without nine letters; choosing letters instead");
    return;
  }
  auto& p = process();
  clock_.flyIn();
  for (auto* o : {results_.playAgain, results_.menu, results_.boards, static_cast<engine::SceneObject*>(&level_->object()),
                  entryPanel_.hint()})
    show(o, false);
  prepareBoard();
  std::string letters;
  for (int i = 0; i < kRoundLetters; ++i) {
    const std::string& l = (*game->lettersSubmitted)[size_t(i)];
    // An empty entry becomes a space, which keeps the string nine long and the later letters in
    // their places.
    letters += l.empty() ? ' ' : l[0];
  }
  putLetters(letters);  // in the stored order: no shuffle, no Q rule
  startReveal();
  p.timeCounter = double(s.timeLimit);
  searchResult_ = {};
  startSearch();
}

// Presses the preset button that the day and combo round call for, so a daily round runs through
// the same code as a player's own press.
void LettersScene::pressDailyPreset() {
  const auto& s = state();
  const std::string_view tag = presetTag(dailyPreset(s.dayOfYear, s.comboRound));
  choice_.pressPreset([tag](const std::string& t) { return t == tag; });
}

// ---- Word entry ----

void LettersScene::buttonClicked(engine::Button& tile) {
  // The sound confirms a tile that was taken; a refused press stays silent.
  if (board_.type(tile)) playSound("tap");
}

void LettersScene::backspaceClicked() { board_.backspace(); }
void LettersScene::clearClicked() { board_.clear(); }

void LettersScene::logword() {
  const WordEntry* entry = board_.entry();
  if (!entry || entry->counter() == 0) return;
  // The typed word is cleared only when the panel accepts it, so a refused one stays on the board.
  if (entryPanel_.log(entry->word())) clearClicked();
}

void LettersScene::selectWord(engine::Button& pressed) {
  std::optional<std::string> word = entryPanel_.select(pressed);
  if (!word) return;
  // Marking the word as chosen is what lets the second submitClicked go past the picking step and
  // on to scoring.
  board_.choose(std::move(*word));
  submitClicked();
}

void LettersScene::shuffle() {
  WordEntry* entry = board_.entry();
  if (!entry) return;
  auto draw = [this](int a, int b) { return device().random().range(a, b); };
  // pay turns the press into a charge or a refusal; when it refuses, the board is not redrawn.
  if (!rewards_.pay(shufflePressed(*entry, state().totalCoins, draw), "shuffle", /*countDown=*/true)) return;
  board_.refresh();
}

void LettersScene::hintClicked() {
  WordEntry* entry = board_.entry();
  if (!entry) return;
  auto& s = state();
  // Copied, because a running search may put a better word in its place while this press is
  // handled.
  const std::string word = search_->results().bestWordSoFar();
  const std::optional<PaidHint> paid = hintPressed(*entry, s.totalCoins, word);
  if (!paid) {
    rewards_.buyCoins();
    return;
  }
  // From here the hint is paid for. The flag feeds the later decisions on offering hints and the
  // post button, and the new balance is stored at once rather than at the end of the round.
  hintHasBeenClicked_ = true;
  hintedWord_ = word;
  s.totalCoins = paid->totalCoins;
  rewards_.showBalance();
  core::store(s, device().get<PreferenceStore>(), &core::SharedState::totalCoins);
  board_.refresh();
  // A paid press need not place a tile, and it only sounds when it does.
  if (paid->step.placedTile) playSound("hint");
  if (paid->step.complete) show(entryPanel_.hint(), false);
}

// ---- After the round ----

void LettersScene::getDefinition(engine::Button& pressed) {
  show(coinsAlert_, false);
  const std::string& tag = pressed.object().tag;
  const std::string& device = state().playingMultiplayer() ? exchange_.opponentAnswer() : result_.deviceWord();
  // Any tag other than "best" or "device" means the player's own word. In a live match the
  // device's button opens the opponent's word instead.
  const std::string& word = tag == "best" ? bestWord_ : tag == "device" ? device : result_.answer();
  if (definitions_.open(word, *state().wordLists)) show(&levels_.panel(), false);
}

void LettersScene::exitDefinition() {
  definitions_.close();
  // The level panel comes back only between rounds and outside free play, where it has no place.
  if (!state().freePlay() && !gameStarted_) show(&levels_.panel(), true);
}

void LettersScene::reviewShown() {
  definitions_.close();
  board_.showLetters();
  // Worked out when the letters are reviewed, so the "best" definition button has an empty word
  // until then.
  bestWord_ = bestWordAfterRound(searchResult_, result_.deviceWord());
  bestWordObject_->string = bestWordLabel(bestWord_);
}

void LettersScene::reviewHidden() {
  if (postButtonOffered(mode(), device().get<Reachability>().isReachable(), hintHasBeenClicked_)) offerPostButton();
  board_.showPlace(false);
}

// ---- Round flow ----

void LettersScene::submitClicked() {
  auto& s = state();
  // Taken before the clock is stopped and the counter zeroed; afterwards an early submit would
  // look like time running out.
  const bool timeIsUp = gameStarted_ && !clockRunning(process().timeCounter);
  stopClock();
  entryPanel_.showLogButton(false);
  // The clock at 0 ends the search at its next test; the search is joined before its results are
  // read, so they are final.
  process().timeCounter = 0.0;
  search_->stop();
  searchResult_ = search_->results();
  show(entryPanel_.hint(), false);
  board_.stop();
  if (entryPanel_.count() > 0 && !board_.chosen()) {
    // Words were logged: the player picks one of them, the word still typed included.
    logword();
    setPhase(rounds::phase::kPicking);
    entryPanel_.offerChoice(timeIsUp);
    return;
  }
  setPhase(rounds::phase::kResults);
  board_.tiles().showAnswers(false);
  if (!s.playingMultiplayer()) {
    show(results_.playAgain, true);
    show(results_.menu, true);
    show(results_.boards, true);
  }
  show(&scores_.percentagePanel(), true);
  // Shown before scoring, because score hides it again when it offers the dictionary challenge.
  definitions_.showYours(true);
  show(reviewButton_, true);
  result_.score(board_.word(), searchResult_, tiles());
  // Offered once the round is scored: the post carries this round's answer.
  if (postButtonOffered(mode(), device().get<Reachability>().isReachable(), hintHasBeenClicked_)) offerPostButton();
  // Cleared only now, since scoring reads the typed word from the board.
  clearClicked();
  if (s.playingMultiplayer()) show(&scores_.percentagePanel(), false);  // no percentage against a person
  definitions_.showDevices(true);
  if (s.playingMultiplayer()) return;  // the match's next move is the exchange's
  results_.showAfterRound(s.comboMatch);
}

// Returns the scene to the choice of letters. The word, picks, hint flag and result of the last
// round are dropped and the pools are filled anew; the choice is offered last, when nothing of the
// old round is left to show.
void LettersScene::playAgainClicked() {
  // The search of the last round is over before anything it might read is reset.
  search_->stop();
  entryPanel_.reset();
  challenge_.newRound();
  hintHasBeenClicked_ = false;
  definitions_.close();
  hintedWord_.clear();
  selectedLetters_.clear();
  searchResult_ = {};
  bestWord_.clear();
  board_.reset();
  pick_.reset();
  result_.reset();
  clearLastRound();
  process().pools = LetterPools(PoolOrder::mixed);
  process().timeCounter = double(state().timeLimit);
  definitions_.hideAll();
  offerChoice();
}

// ---- What the round hands on ----

std::vector<std::string> LettersScene::tiles() const {
  // One single-letter string per tile, "CART" giving "C", "A", "R", "T": the form that live
  // selections, scoring and posts share.
  std::vector<std::string> t;
  for (char c : selectedLetters_) t.emplace_back(1, c);
  return t;
}

// Needs a scored round, as the answer it carries comes from result_.
void LettersScene::offerPostButton() {
  postButton_.offer({.game = Game::letters, .tiles = tiles(), .answer = result_.roundAnswer()});
}

}  // namespace quorvalle::letters
