/*
 * Builds either a menu or a board into the same list, choosing by boardForTag on SharedState's
 * leaderboardToView. populate makes the first menu, and its buttons carry their choice in their
 * object's name and tag, which viewResults reads back to find the slot in the caches. For
 * percentages displayLevels can come in between and leaves the game in gameType. viewingResults
 * tells back whether to rebuild the menu or leave for the hub.
 */
#include "boards/leaderboard_results_scene.h"

#include "boards/board_rows.h"
#include "community/caches.h"
#include "community/formats.h"
#include "core/profile.h"
#include "core/shared_state.h"
#include "engine/device.h"

namespace quorvalle::boards {

namespace {
constexpr const char* kRowTemplate = "boardRow";
constexpr const char* kMenuTemplate = "menuRow";

// A slot number from a button's name or tag; -1 when it is none.
int slotOf(const std::string& text, size_t slots) {
  // With 7 slots "6" gives 6 and "7" gives -1. A negative number turns into a huge size_t, so the
  // same test rejects it.
  const auto n = community::parseCount(text);
  return n && size_t(*n) < slots ? *n : -1;
}
}  // namespace

core::SharedState& LeaderboardResultsScene::state() const { return device().get<core::SharedState>(); }

void LeaderboardResultsScene::bind(engine::Binder& b) {
  content_ = &b.list("Content");
  title_ = &b.text("titleText");
  noResults_ = &b.object("noResults");
  b.handler("back", [this] { back(); });
}

void LeaderboardResultsScene::start() {
  // Titled as the hub's button that opened the board.
  if (!state().boardTitle.empty()) title_->string = state().boardTitle;
  populate();
}

void LeaderboardResultsScene::onApplicationPause(bool paused) {
  // A pause acts like the back button: an open board returns to its first menu, and a menu is left
  // for the hub.
  if (paused) back();
}

engine::Button& LeaderboardResultsScene::addMenuButton(int i, std::optional<std::string> label) {
  // The template must hold a button, and that button's object a Text whenever a label is given, as
  // both are dereferenced here.
  engine::SceneObject& row = content_->instantiate(kMenuTemplate);
  row.setName("menu" + std::to_string(i));
  engine::Button* button = rowButton(row);
  // The bare number is what viewResults parses as the slot: the row is "menu3", its button "3".
  button->object().setName(std::to_string(i));
  if (label) button->object().get<engine::Text>()->string = std::move(*label);
  return *button;
}

void LeaderboardResultsScene::showRows(const std::vector<BoardRow>& rows) {
  for (const BoardRow& r : rows) addBoardRow(*content_, kRowTemplate, r, "rowText", "rowFlag");
}

void LeaderboardResultsScene::populate() {
  const std::string& view = state().leaderboardToView;
  const BoardChoice choice = boardForTag(view);
  // Badges have no menu, so viewingResults stays false and back goes straight to the hub.
  if (choice.board == Board::kBadges) {
    showRows(badgesRows(device().get<community::Caches>().badgesData));
    noteWhenEmpty(*content_, *noResults_);
    return;
  }
  auto onPress = [this](engine::Button& b) { b.handlers = {[this](engine::Button& p) { viewResults(p); }}; };
  switch (choice.board) {
    case Board::kChallenge:
    case Board::kCombo:
    case Board::kAdvancedCombo: {
      // Button i is named i, and viewResults uses that name as the slot in the cache, so the
      // labels have to come in slot order.
      const auto labels = dayMenuLabels(device().clock().now());
      for (int i = 0; i < 7; ++i) onPress(addMenuButton(i, labels[size_t(i)]));
      break;
    }
    case Board::kPercentages: {
      // The labels must match the first three entries of kGames, as button i opens the levels of
      // kGames[i].
      static const char* const kLabels[] = {"Letters", "Numbers", "Conundrum"};
      for (int i = 0; i < 3; ++i)
        addMenuButton(i, kLabels[i]).handlers = {[this, i](engine::Button&) { displayLevels(kGames[i]); }};
      for (int i = 3; i < 5; ++i) {
        engine::Button& b = addMenuButton(i, i == 3 ? "Wordmix" : "Combo");
        // Replaces the number that addMenuButton set as the name: viewResults turns the game's
        // name back into gameType, and the tag "0" picks slot 0 of that game's percentages.
        b.object().setName(std::string(gameName(kGames[i])));
        b.object().tag = "0";
        onPress(b);
      }
      for (int i = 5; i < 7; ++i) addMenuButton(i, "").object().parent()->setActive(false);
      break;
    }
    default:
      // A board the hub does not offer: the buttons keep the template's text and do nothing.
      for (int i = 0; i < 7; ++i) addMenuButton(i, std::nullopt);
      break;
  }
  // The note may still be on from an empty board that back has just left, and a menu has no
  // entries to judge by.
  noResults_->setActive(false);
}

void LeaderboardResultsScene::displayLevels(Game game) {
  content_->destroyChildren();
  for (int l = 0; l < 7; ++l) {
    engine::Button& b = addMenuButton(l, l < 5 ? "Level " + std::to_string(l + 1) : "");
    if (l < 5) {
      // The tag counts from zero and the label from one: "Level 3" carries "2", which viewResults
      // takes as the slot in the percentages.
      b.object().tag = std::to_string(l);
      b.handlers = {[this](engine::Button& p) { viewResults(p); }};
      gameType = game;
    } else {
      b.object().parent()->setActive(false);
    }
  }
  noResults_->setActive(false);
}

void LeaderboardResultsScene::viewResults(engine::Button& pressed) {
  // The button goes with the menu it belongs to: read what it says before the list is cleared.
  const std::string name = pressed.object().name();
  const std::string tag = pressed.object().tag;
  // Makes the next back return to the menu instead of the hub.
  viewingResults = true;
  // The word mix and combo buttons open their one board at once.
  if (const std::optional<Game> game = gameNamed(name); game && !hasLevels(*game)) gameType = *game;
  auto& caches = device().get<community::Caches>();
  const BoardChoice choice = boardForTag(state().leaderboardToView);
  switch (choice.board) {
    case Board::kPercentages: {
      content_->destroyChildren();
      const community::SlotLists& slots = caches.percentages(gameType);
      const int slot = slotOf(tag, slots.size());
      if (slot >= 0) showRows(percentageRows(slots[size_t(slot)]));
      break;
    }
    case Board::kChallenge: {
      content_->destroyChildren();
      std::vector<BoardRow> rows;
      // Each branch checks its own cache and fills rows as a side effect. A cache that is not
      // there, or a day beyond its size, gives -1 and leaves rows empty.
      const int slot = [&] {
        if (challengeGame(choice.kind) == Game::letters) {
          const auto& cache = community::lettersChallengeCache(caches, choice.kind);
          const int s = cache ? slotOf(name, cache->size()) : -1;
          if (s >= 0) rows = challengeRows((*cache)[size_t(s)].players, (*cache)[size_t(s)].words);
          return s;
        }
        const auto& cache = community::numbersChallengeCache(caches, choice.kind);
        const int s = cache ? slotOf(name, cache->size()) : -1;
        if (s >= 0) rows = challengeRows((*cache)[size_t(s)].players, (*cache)[size_t(s)].words);
        return s;
      }();
      // Holds pointers to members: the challenge kind decides which SharedState fields give the
      // day and year of the last play.
      const core::ChallengeMembers& played = core::challengeMembers(choice.kind);
      const int year = community::yearOfDay(state().dayOfYear, device().clock().now());
      // The day is parsed again with a fixed 7, so the lock is decided even when the cache is
      // missing and slot is -1. The lock comes before the rows: those already gathered are dropped
      // and kNotPlayedYet is shown in their place.
      if (todayLocked(slotOf(name, 7), state().*played.lastPlayed, state().dayOfYear, state().*played.lastPlayedYear,
                      year)) {
        addMenuButton(0, kNotPlayedYet);
        break;
      }
      if (slot >= 0) showRows(rows);
      break;
    }
    case Board::kCombo:
    case Board::kAdvancedCombo: {
      content_->destroyChildren();
      const community::SlotLists& slots = caches.combo(choice.board == Board::kAdvancedCombo);
      const int slot = slotOf(name, slots.size());
      if (slot >= 0) showRows(comboRows(slots[size_t(slot)]));
      break;
    }
    default:
      break;
  }
  // Reached by each case, the locked day included, because their breaks leave only the switch.
  noteWhenEmpty(*content_, *noResults_);
}

void LeaderboardResultsScene::back() {
  if (!viewingResults) {
    device().scenes().load("leaderboards");
    return;
  }
  viewingResults = false;
  content_->destroyChildren();
  // leaderboardToView has not changed, so this builds the same board's first menu; from a
  // percentages level that is the game types, not the levels.
  populate();
}

}  // namespace quorvalle::boards
