// The round skeleton: the parts every round scene carries, each written once and configured per
// round — the clock view, the tile board, the result buttons and the level panel. (The coin
// handlers are RoundRewards, the badge and level-up notices RoundNotices.) Each role has one
// object name in every round's scene file, so one part binds them all. A scene owns its parts
// and binds them from its bind(); they live as long as the scene. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "community/caches.h"
#include "core/shared_state.h"
#include "engine/script.h"
#include "vocabulary/game_kinds.h"

namespace quorvalle::rounds {

class RoundNotices;

// The handlers every round's scene file names for its board and flow — the tiles
// (buttonClicked), backspaceClicked, clearClicked, submitClicked, playAgainClicked — declared to
// the round script's methods of those names (their bodies are each round's own).
template <class Round> void bindRoundHandlers(engine::Binder& b, Round& round) {
  b.handler("buttonClicked", [&round](engine::Button& pressed) { round.buttonClicked(pressed); });
  b.handler("backspaceClicked", [&round] { round.backspaceClicked(); });
  b.handler("clearClicked", [&round] { round.clearClicked(); });
  b.handler("submitClicked", [&round] { round.submitClicked(); });
  b.handler("playAgainClicked", [&round] { round.playAgainClicked(); });
}

// ---- The clock view ----
// Objects: `videoPlay` (its animator drives the round clock, its audio source ticks), `Timer`.
class ClockView {
 public:
  void bind(engine::Binder& b);

  // The clock arrives for a round about to start: the timer shows the chosen limit (`showLimit`)
  // and the clock flies in; free play without a limit shows "Practice" and no clock.
  void arrive(const core::SharedState& s, bool showLimit);
  // The clock and timer show and the clock flies in, whatever the play choices (a posted game).
  void flyIn();
  // Starts the clock (and the tick); returns whether the round runs on it (`gameStarted`).
  bool start(const core::SharedState& s);
  // The round is over: the clock stops, goes back to its start, stops ticking and hides.
  void stop();
  // One frame of a running round: `counter` (seconds left) counts down while the clock's animator
  // runs (the coin-shortage dialog holds it) and the timer shows it (unless there is no limit).
  // Returns the new count.
  double tick(const core::SharedState& s, double counter, float dt);

  engine::Text& timer() const { return *timer_; }
  engine::SceneObject& clock() const { return *videoPlay_; }
  engine::AudioSource& tick() const { return *tick_; }
  // True from start() until stop(): the clock is on the board and runs its countdown.
  bool running() const;

 private:
  engine::SceneObject* videoPlay_ = nullptr;
  engine::Animator* animator_ = nullptr;
  engine::AudioSource* tick_ = nullptr;
  engine::Text* timer_ = nullptr;
};

// ---- The tile board ----
// Objects: `tileN` tiles under `place`, `slotN` answer slots (names given per round).
class TileBoard {
 public:
  // `answerArea`: the panel (with its animator) that holds the slots; empty where there is none.
  void bind(engine::Binder& b, std::string_view tilePrefix, int tiles, std::string_view slotPrefix, int slots,
            std::string_view answerArea = {});

  // The reveal: `step` runs `first` seconds from now, then every `every` seconds, until
  // stopReveal().
  void startReveal(engine::Script& owner, std::function<void()> step, double first = 0.001,
                   double every = 0.5);
  void stopReveal() { reveal_.cancel(); }
  // The tiles' reveal: one tile more each step, `step(shown)` after each (1 .. tileCount()), then
  // `done()` after the last.
  void reveal(engine::Script& owner, std::function<void(int shown)> step, std::function<void()> done,
              double first = 0.001, double every = 0.5);
  // The answer area with its animator and its slots.
  void showAnswers(bool on);

  // A tile's text, look (`bluePlace` when available) and whether a tap reaches it.
  void setTile(int i, std::string label, bool available, bool pressable);
  // An answer slot: its letter with the filled look, or empty.
  void setSlot(int k, std::optional<char> letter);
  // A tile's look and whether a tap reaches it, its text left as it is.
  void setTileLook(int i, bool available, bool pressable);
  void showTiles(bool on);
  void showSlots(bool on);
  // Pick my own: every tile shows, empty and in use, for the picks to fill one by one.
  void blankTiles();
  // A picked tile's text, with the available look.
  void putPick(int i, std::string label);

  int tileCount() const { return int(tiles_.size()); }
  engine::SceneObject& tile(int i) const { return *tiles_[size_t(i)]; }
  engine::SceneObject& slot(int k) const { return *slots_[size_t(k)]; }
  const std::vector<engine::SceneObject*>& tiles() const { return tiles_; }
  const std::vector<engine::SceneObject*>& slots() const { return slots_; }

 private:
  std::vector<engine::SceneObject*> tiles_;
  std::vector<engine::SceneObject*> slots_;
  engine::SceneObject* answerArea_ = nullptr;
  engine::Animator* answerAnimator_ = nullptr;
  engine::TimerHandle reveal_;
  int shown_ = 0;
};

// ---- The result buttons ----
// Objects: `playAgain`, `menuButton`, `leaderboardsButton`, the round's `submit`, and with the combo buttons `nextRound`
// and `exitCombo`. Handlers it declares: nextRoundClicked, menuClicked, exitComboClicked (the
// scene declares its own playAgainClicked).
struct ResultButtonSettings {
  Game game = Game::letters;
  std::string_view scene;           // this round's scene: a combo's next round here plays again
  std::function<void()> playAgain;  // the scene's play again
  bool comboButtons = true;         // the conundrum ends a combo in its dialog instead
  // How the next combo round counts (the word mix adds the round's scores); default: the round
  // number goes up by one.
  std::function<void(core::SharedState&)> advanceCombo = {};
  // The word mix: only player one's menu ends a live combo match.
  bool onlyPlayerOneEndsCombo = false;
};

class ResultButtons {
 public:
  void bind(engine::Script& owner, engine::Binder& b, ResultButtonSettings settings);

  // After a round against the device: a combo match offers the next round and its exit, any
  // other round play again, the menu and the boards.
  void showAfterRound(bool comboMatch);
  // While the next round is chosen: the menu, or in a combo match its exit.
  void showDuringChoice(bool comboMatch);
  void hideAll();
  // While the player looks back at the round's tiles (show the letters, show the numbers) the
  // buttons that lead on step aside, and come back when the tiles are hidden again.
  void hideForReview(bool comboMatch);
  void showAfterReview(bool comboMatch);

  void nextRoundClicked();
  void menuClicked();
  void exitComboClicked();
  // Escape while an untimed free-play round is in play (its `submit` shown): with no clock to end
  // it and no way out on screen but submitting, the key leaves for the menu (a combo match by its
  // exit) with nothing scored. False, and nothing done, in any other round or moment.
  bool leaveUntimedRound();

  engine::SceneObject* playAgain = nullptr;
  engine::SceneObject* menu = nullptr;
  engine::SceneObject* boards = nullptr;
  engine::SceneObject* nextRound = nullptr;  // null without the combo buttons
  engine::SceneObject* exitCombo = nullptr;

 private:
  engine::Script* owner_ = nullptr;
  engine::SceneObject* submit_ = nullptr;
  ResultButtonSettings settings_;
};

// ---- The level panel ----
// Objects: `levelPanel` with `levelText`, and `resetLevelButton` where the round offers a reset;
// with an other-app button also `tipsButton` and `rateButton`.
// The rounds with levels (letters, numbers, conundrum) configure it by a table of their fields.
struct LevelTable {
  Game game = Game::letters;
  const char* totalsWord = "";  // "Letter": the totals read "Your Letter \n Total 0" after a reset
  int32_t core::SharedState::*yourScore = nullptr;
  int32_t core::SharedState::*deviceScore = nullptr;
  int32_t core::SharedState::*level = nullptr;
  core::Text core::SharedState::*hallOfFameReached = nullptr;
  core::TextList community::Caches::*hallOfFame = nullptr;  // the game's hall of fame as last read
  // The panel's text at the top level once in the hall of fame, before and after the app is rated;
  // null where the round writes its own panel text.
  const char* hallOfFameText = nullptr;
  const char* hallOfFameTextRated = nullptr;
  const char* resetHandler = nullptr;  // "resetLetterLevel"; null: no reset button
  // The buttons the panel shows with its texts, where the round writes them through the panel:
  // the tips page beside the reset (`tipsButton`), and with the hall-of-fame text the rating
  // (`rateButton`) before the game is rated, the maker's other app (`otherAppButton`) after.
  const char* otherAppButton = nullptr;  // null: the round shows its own
};

// The table of the letters, numbers and conundrum rounds (`game` one of those three).
const LevelTable& levelTable(Game game);

class LevelPanel {
 public:
  // `yourTotal`, `deviceTotal` and `percentage` are the round's totals texts, cleared by a reset
  // and a level-up.
  void bind(engine::Script& owner, engine::Binder& b, LevelTable table, RoundNotices& notices,
            engine::Text& yourTotal, engine::Text& deviceTotal, engine::Text& percentage,
            std::function<void(const char*)> playSound = {});

  // The hall-of-fame text of a player at the top level who is in it.
  void showHallOfFameText();
  // At the round's start: the player's hall-of-fame entry is posted again when the hall of fame
  // read lacks it (hallOfFameRepairDue).
  void repairHallOfFame();
  // What scoring found: a level-up shows its notice (`text`) over the panel and the totals start
  // at 0; a hall of fame due is entered once (posted unless opted out, when online) and its flag
  // stored. Returns whether the hall of fame was entered.
  void levelUp(int newLevel, std::string text);
  bool enterHallOfFame();
  // Both, for what scoring found (a level-up plays the round's "level" sound first).
  void showFound(std::optional<int> newLevel, bool hallOfFameDue,
                 const std::function<std::string(int)>& levelUpText);
  // The round's level check: the hall-of-fame text, then what scoring found (`pending`, a round's
  // level check with `levelUp` and `hallOfFameDue`), shown once however many steps ask.
  template <class Check>
  void showPending(std::optional<Check>& pending, const std::function<std::string(int)>& levelUpText) {
    showHallOfFameText();
    if (!pending) return;
    const Check found = *pending;
    pending.reset();
    showFound(found.levelUp, found.hallOfFameDue, levelUpText);
  }
  // The totals step of a round against the device (letters, numbers): today's percentage goes to
  // its board (a player without a name gets the name prompt instead), and the panel shows
  // `panelText`, or the tips with the reset button when they are due.
  void showAfterTotals(std::string panelText, bool tipsDue);
  // The panel's buttons beside its text; each shown only with the text it belongs to.
  void showButtons(bool resetAndTips, bool rate, bool otherApp);
  // The reset button: the level's scores back to 0, stored.
  void reset();
  void showTotalsReset();

  engine::SceneObject& panel() const { return *panel_; }
  engine::Text& text() const { return *text_; }
  engine::SceneObject* resetButton() const { return reset_; }

 private:
  core::SharedState& state() const;
  engine::Script* owner_ = nullptr;
  LevelTable table_;
  RoundNotices* notices_ = nullptr;
  engine::SceneObject* panel_ = nullptr;
  engine::Text* text_ = nullptr;
  engine::SceneObject* reset_ = nullptr;
  engine::SceneObject* tips_ = nullptr;  // these three: null where the round shows its own
  engine::SceneObject* rate_ = nullptr;
  engine::SceneObject* otherApp_ = nullptr;
  engine::Text* yourTotal_ = nullptr;
  engine::Text* deviceTotal_ = nullptr;
  engine::Text* percentage_ = nullptr;
  std::function<void(const char*)> playSound_;
};

}  // namespace quorvalle::rounds
