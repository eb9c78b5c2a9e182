/*
 * Shows one game's results in two steps: start() lays out the scene for the current mode, and
 * populate() builds the rows once the awaited entry is cached. source() derives the mode from the
 * shared state on each call, and the record lookups, the arrival test and populate() all branch on
 * it. Both start() and the cache event end in showRowsOnceOwnEntryArrived(), where playerAdded
 * stops a second build. back() picks the next scene and, after a challenge, clears what the
 * challenge left behind.
 */
#include "boards/results_scene.h"

#include "boards/board_lines.h"
#include "boards/board_rows.h"
#include "community/caches.h"
#include "community/community.h"
#include "community/formats.h"
#include "core/shared_state.h"
#include "engine/device.h"
#include "engine/rich_text.h"

namespace quorvalle::boards {


core::SharedState& ResultsScene::state() const { return device().get<core::SharedState>(); }

void ResultsScene::bind(engine::Binder& b) {
  postedby_ = &b.text("postedby");
  instructions_ = &b.object("instructions");
  target_ = &b.object("target");
  targetText_ = &b.text("targetText");
  lettersImage_ = &b.object("lettersImage");
  numbersImage_ = &b.object("numbersImage");
  // The scene must hold controls named place0 to place8 and answer0 to answer5; the array sizes
  // set these ranges.
  for (size_t i = 0; i < places_.size(); ++i) places_[i] = &b.button("place" + std::to_string(i));
  for (size_t i = 0; i < answers_.size(); ++i) answers_[i] = &b.button("answer" + std::to_string(i));
  content_ = &b.list("Content");
  noResults_ = &b.object("noResults");
  b.handler("back", [this] { back(); });
  // Fills that come after the rows are shown fall through at once, because playerAdded is then
  // set.
  b.event(std::string(community::kCachesFilled), [this] {
    showRowsOnceOwnEntryArrived();
    return true;
  });
}

// A posted game is tested before a daily challenge, and with neither the mode is kNone, which
// shows no rows. For the advanced combo the middle value, Challenge::letters, is just a filler to
// reach the flag: kind is read in the two challenge modes alone.
ResultsScene::Source ResultsScene::source() const {
  const auto& s = state();
  if (const auto game = s.postedGamePlayed())
    return {*game == Game::letters ? Mode::kPostedLetters : Mode::kPostedNumbers};
  if (const auto challenge = s.dailyChallenge()) {
    if (*challenge == Challenge::combo) return {Mode::kCombo};
    if (*challenge == Challenge::advancedCombo) return {Mode::kCombo, Challenge::letters, true};
    return {challengeGame(*challenge) == Game::letters ? Mode::kChallengeLetters : Mode::kChallengeNumbers,
            *challenge};
  }
  return {};
}

namespace {
// The pointer leads into the cached list itself, so it must not be kept past a refill; the callers
// look the record up afresh each time. Null means no list, no chosen game, or a chosen game that
// has left the list.
template <class Model>
const Model* byId(const std::optional<std::vector<Model>>& games, const std::optional<Model>& chosen) {
  if (!games || !chosen) return nullptr;
  for (const Model& g : *games)
    if (g.gameid == chosen->gameid) return &g;
  return nullptr;
}
// Takes the front of the list as today's record, so the cache must keep the newest day first.
template <class Model>
const Model* today(const std::optional<std::vector<Model>>& days) {
  return days && !days->empty() ? &days->front() : nullptr;
}
}  // namespace

// Null in the numbers and combo modes as well as when the record is not cached, so callers test
// the pointer before use.
const community::lettersModel* ResultsScene::lettersRecord() const {
  const auto& caches = device().get<community::Caches>();
  const Source src = source();
  if (src.mode == Mode::kPostedLetters) return byId(caches.letterData, state().postedLettersGame);
  if (src.mode == Mode::kChallengeLetters)
    return today(community::lettersChallengeCache(caches, src.kind));
  return nullptr;
}

const community::numbersModel* ResultsScene::numbersRecord() const {
  const auto& caches = device().get<community::Caches>();
  const Source src = source();
  if (src.mode == Mode::kPostedNumbers) return byId(caches.numberData, state().postedNumbersGame);
  if (src.mode == Mode::kChallengeNumbers)
    return today(community::numbersChallengeCache(caches, src.kind));
  return nullptr;
}

// Writes all nine tiles, blanking those past the end of the list: seven letters fill places 0 to 6
// and clear 7 and 8. The text is escaped so that markup characters in a record show as plain
// characters.
void ResultsScene::showLetters(const std::optional<community::TextList>& letters) {
  for (size_t i = 0; i < places_.size(); ++i) {
    places_[i]->enabled = true;
    places_[i]->object().get<engine::Text>()->string =
        letters && i < letters->size() ? engine::escapeRichText((*letters)[i]) : "";
  }
}

void ResultsScene::showNumbers(const std::optional<community::TextList>& numbers, const std::string& targetPrefix) {
  for (size_t i = 0; i < answers_.size(); ++i) {
    answers_[i]->enabled = true;
    answers_[i]->object().get<engine::Text>()->string =
        numbers && i < numbers->size() ? engine::escapeRichText((*numbers)[i]) : "";
  }
  // The list carries the six numbers at indexes 0 to 5 and the target at index 6, so it needs at
  // least seven entries for a target. With six, the tiles are filled and the target text is the
  // bare prefix.
  const bool hasTarget = numbers && numbers->size() > 6;
  targetText_->string = targetPrefix + (hasTarget ? engine::escapeRichText((*numbers)[6]) : "");
}

void ResultsScene::start() {
  playerAdded = false;
  auto& s = state();
  auto& community = device().get<community::Community>();
  const Source src = source();
  // The first player in the record is taken as the poster. With no record or an empty player list
  // the line ends after the colon. The generic parameter lets it serve both record types.
  auto poster = [](const auto* game) {
    return "Posted By: " + (game && !game->players.empty() ? engine::escapeRichText(game->players.front()) : "");
  };
  switch (src.mode) {
    case Mode::kPostedLetters: {
      // Asks for a fresh read, whose result can bring in the player's own entry; the layout below
      // uses what is at hand now.
      if (s.postedLettersGame) community.readPostedGame(Game::letters, s.postedLettersGame->gameid);
      // The cached game, or the table's copy of it when the list no longer holds it.
      const community::lettersModel* game = lettersRecord();
      if (!game && s.postedLettersGame) game = &*s.postedLettersGame;
      postedby_->string = poster(game);
      numbersImage_->setActive(false);
      target_->setActive(false);
      lettersImage_->setActive(true);
      showLetters(game ? game->lettersSubmitted : std::nullopt);
      break;
    }
    // The challenge modes set only visibility here. Their letters or numbers are filled in by
    // populate(), when the player's entry has arrived.
    case Mode::kChallengeLetters:
      postedby_->object().setActive(false);
      numbersImage_->setActive(false);
      target_->setActive(false);
      instructions_->setActive(false);
      lettersImage_->setActive(true);
      break;
    // Unlike the letters and combo modes, this one leaves the target object as it is, since
    // populate() writes a target text for it.
    case Mode::kChallengeNumbers:
      postedby_->object().setActive(false);
      lettersImage_->setActive(false);
      instructions_->setActive(false);
      numbersImage_->setActive(true);
      break;
    case Mode::kCombo:
      postedby_->object().setActive(false);
      numbersImage_->setActive(false);
      lettersImage_->setActive(false);
      target_->setActive(false);
      instructions_->setActive(false);
      break;
    case Mode::kPostedNumbers: {
      if (s.postedNumbersGame) community.readPostedGame(Game::numbers, s.postedNumbersGame->gameid);
      const community::numbersModel* game = numbersRecord();
      if (!game && s.postedNumbersGame) game = &*s.postedNumbersGame;
      postedby_->string = poster(game);
      numbersImage_->setActive(true);
      lettersImage_->setActive(false);
      // The chosen game's numbers, as the table handed them over.
      showNumbers(s.postedNumbersGame ? s.postedNumbersGame->numbersSubmitted : std::nullopt, "Target ");
      break;
    }
    case Mode::kNone:
      break;
  }
  // No row exists yet, so this settles the empty note for the wait; populate() settles it again
  // after adding rows.
  noteWhenEmpty(*content_, *noResults_);
  // The entry may be in the caches already (a posted game's copy, a post that landed earlier).
  showRowsOnceOwnEntryArrived();
}

// Posted games list players by plain display name, while challenges use the key made from name and
// locale, so each mode must search with its own form. A missing name or locale counts as empty
// text.
bool ResultsScene::ownEntryArrived() const {
  const auto& s = state();
  const Source src = source();
  const std::string name = s.displayname.value_or("");
  const std::string spaced = community::challengePlayerKey(name, s.localeVal.value_or(""));
  switch (src.mode) {
    case Mode::kPostedLetters:
      return lettersRecord() && holdsPlayer(lettersRecord()->players, name);
    case Mode::kPostedNumbers:
      return numbersRecord() && holdsPlayer(numbersRecord()->players, name);
    case Mode::kChallengeLetters:
      return lettersRecord() && holdsPlayer(lettersRecord()->players, spaced);
    case Mode::kChallengeNumbers:
      return numbersRecord() && holdsPlayer(numbersRecord()->players, spaced);
    case Mode::kCombo: {
      // The combo test does not look for the player's name: a filled front slot is enough. An
      // empty board or an unfilled slot means keep waiting.
      const auto& board = device().get<community::Caches>().combo(src.advancedCombo);
      return !board.empty() && board.front().has_value();
    }
    case Mode::kNone:
      return false;
  }
  return false;
}

void ResultsScene::showRowsOnceOwnEntryArrived() {
  if (playerAdded || !ownEntryArrived()) return;
  populate();
  playerAdded = true;
}

// Rebuilds the list from nothing, so calling it again does not double the rows. If the record is
// missing, rows stays empty and the note is shown.
void ResultsScene::populate() {
  content_->destroyChildren();
  const Source src = source();
  std::vector<BoardRow> rows;
  switch (src.mode) {
    case Mode::kPostedLetters:
      if (const auto* g = lettersRecord()) rows = postedResultRows(g->players, g->words);
      break;
    case Mode::kPostedNumbers:
      if (const auto* g = numbersRecord()) rows = postedResultRows(g->players, g->words);
      break;
    case Mode::kChallengeLetters:
      if (const auto* g = lettersRecord()) {
        rows = challengeResultRows(g->players, g->words);
        showLetters(g->lettersSubmitted);
      }
      break;
    case Mode::kChallengeNumbers:
      if (const auto* g = numbersRecord()) {
        rows = challengeResultRows(g->players, g->words);
        showNumbers(g->numbersSubmitted, " Target ");
      }
      break;
    case Mode::kCombo: {
      const auto& board = device().get<community::Caches>().combo(src.advancedCombo);
      if (!board.empty() && board.front()) rows = comboResultRows(*board.front());
      break;
    }
    case Mode::kNone:
      break;
  }
  for (const BoardRow& r : rows) addBoardRow(*content_, "resultRow", r, "resultText", "resultFlag");
  noteWhenEmpty(*content_, *noResults_);
}

void ResultsScene::back() {
  auto& s = state();
  // This has to be asked before endDailyChallenge() below, as it decides which scene comes next.
  if (!s.dailyChallenge()) {
    // The posted game stays chosen, so the table shows the same kind of games again.
    device().scenes().load("postedGames");
    return;
  }
  // The menu sets the clock's text again; the next round must not keep a challenge's 15 seconds.
  s.timeLimit = 30;
  s.endDailyChallenge();
  auto& community = device().get<community::Community>();
  // Both combo listeners, plain and advanced, are detached whichever challenge was played, so this
  // path need not know which one was attached.
  community.detachComboListener(false);
  community.detachComboListener(true);
  device().scenes().load("menu");
}

}  // namespace quorvalle::boards
