#include "online/match_node.h"

#include <array>
#include <charconv>

#include "core/display_name.h"
#include "platform/region.h"
#include "platform/treedb/tree_keys.h"

namespace quorvalle::online {


bool isNeutral(std::string_view value) {
  return value == kNone || value == kNo || value == kWaitingForOpponent;
}

bool isPlayerKey(std::string_view key) {
  if (key.size() < 2 || !isValidKey(key)) return false;
  return isRegionCode(key.substr(key.size() - 2)) &&
         core::displayNameAccepted(key.substr(0, key.size() - 2));
}

namespace {

// The four games side by side. Letters: one text of nine letters, chosen by player one after each
// signal. Numbers: a list of seven texts, reset again by the numbers scene when it goes.
// Conundrum and word mix: one integer each, in the one child they share (not reset between the
// rounds of a combo by anything else, so the next round's signal resets it), and the round's
// score as an integer answer.
constexpr std::array<LiveGame, 4> kGames{{
    {.game = Game::letters,
     .selectionPath = "letterSelection/letters",
     .selectionReset = "letterSelection/letters",
     .resetBeforePlayAgain = true,
     .resetBeforeNextRound = true,
     .answerGroup = "wordSubmitted",
     .playerOneAnswer = "playerOneWord",
     .playerTwoAnswer = "playerTwoWord",
     .integerAnswer = false,
     .playerOneIgnoresZero = true,
     .startResetsNextRound = true,
     .watchesNextRound = true,
     .playAgainResetsOwnAnswer = true,
     .menuWritesGameChild = true},
    {.game = Game::numbers,
     .selectionPath = "selectedNumbers",
     .selectionReset = "selectedNumbers",
     .resetBeforePlayAgain = false,
     .resetBeforeNextRound = false,
     .answerGroup = "calcSubmitted",
     .playerOneAnswer = "playerOneCalc",
     .playerTwoAnswer = "playerTwoCalc",
     .integerAnswer = false,
     .playerOneIgnoresZero = false,
     .startResetsNextRound = false,
     .watchesNextRound = true,
     .playAgainResetsOwnAnswer = true,
     .menuWritesGameChild = true},
    {.game = Game::conundrum,
     .selectionPath = "randomNumberSelection/conundrum",
     .selectionReset = "randomNumberSelection/conundrum",
     .resetBeforePlayAgain = false,
     .resetBeforeNextRound = true,
     .answerGroup = "wordSubmitted",
     .playerOneAnswer = "playerOneWord",
     .playerTwoAnswer = "playerTwoWord",
     .integerAnswer = true,
     .playerOneIgnoresZero = false,
     .startResetsNextRound = false,
     .watchesNextRound = false,
     .playAgainResetsOwnAnswer = false,
     .menuWritesGameChild = false},
    {.game = Game::wordMix,
     .selectionPath = "randomNumberSelection/conundrum",
     .selectionReset = "randomNumberSelection/conundrum",
     .resetBeforePlayAgain = false,
     .resetBeforeNextRound = true,
     .answerGroup = "wordSubmitted",
     .playerOneAnswer = "playerOneWord",
     .playerTwoAnswer = "playerTwoWord",
     .integerAnswer = true,
     .playerOneIgnoresZero = false,
     .startResetsNextRound = false,
     .watchesNextRound = true,
     .playAgainResetsOwnAnswer = true,
     .menuWritesGameChild = true},
}};

// A next-round step's answer reset: leaving `from` for `to`, each player resets the answer child of
// `group`: its own (`own`) or the opponent's.
struct NextRoundReset {
  Game from;
  std::string_view to;
  Game group;
  bool own;
};
constexpr std::array<NextRoundReset, 4> kNextRoundResets{{
    {Game::letters, "numbers", Game::letters, true},
    {Game::numbers, "wordmix", Game::numbers, false},
    {Game::numbers, "conundrum", Game::conundrum, true},
    {Game::wordMix, "letters", Game::wordMix, false},
}};

std::optional<int> wholeNumber(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// A value read as a text: a text or an integer that is not a neutral value; empty for a node,
// a missing child and the neutral values.
std::optional<std::string> plainValue(const TreeSnapshot& snapshot) {
  if (!snapshot.exists() || snapshot.hasChildren()) return std::nullopt;
  std::string text = snapshot.text();
  if (isNeutral(text)) return std::nullopt;
  return text;
}

}  // namespace

const LiveGame& liveGame(Game game) {
  for (const LiveGame& g : kGames)
    if (g.game == game) return g;
  return kGames[0];  // combo plays its rounds in these four scenes; it has no node of its own
}

const LiveGame* liveGameNamed(std::string_view name) {
  const std::optional<Game> game = gameNamed(name);
  for (const LiveGame& g : kGames)
    if (game == g.game) return &g;
  return nullptr;
}

std::string answerPath(const LiveGame& game, bool playerOne) {
  return std::string(game.answerGroup) + "/" +
         std::string(playerOne ? game.playerOneAnswer : game.playerTwoAnswer);
}

std::string nextRoundAnswerReset(const LiveGame& game, std::string_view nextScene, bool playerOne) {
  for (const NextRoundReset& r : kNextRoundResets)
    if (r.from == game.game && r.to == nextScene)
      return answerPath(liveGame(r.group), r.own ? playerOne : !playerOne);
  return {};
}

std::vector<std::string> characters(std::string_view text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    while (i + length < text.size() &&
           (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
      ++length;
    out.emplace_back(text.substr(i, length));
    i += length;
  }
  return out;
}

std::optional<rounds::LiveSelection> readSelection(const LiveGame& game,
                                                   const TreeSnapshot& snapshot) {
  rounds::LiveSelection selection{.game = game.game, .tiles = {}, .wordIndex = {}};
  switch (game.game) {
    case Game::letters: {
      // The child-changed event of letterSelection carries its child letters.
      if (snapshot.key() != "letters") return std::nullopt;
      const auto letters = plainValue(snapshot);
      if (!letters || letters->empty()) return std::nullopt;
      selection.tiles = characters(*letters);
      return selection;
    }
    case Game::numbers: {
      // {numbers: {"0": tile, ..., "5": tile, "6": target}}
      const TreeSnapshot numbers = snapshot.child("numbers");
      if (numbers.childCount() != 7) return std::nullopt;
      for (int k = 0; k < 7; ++k) {
        const TreeSnapshot item = numbers.child(std::to_string(k));
        if (!item.exists() || item.hasChildren()) return std::nullopt;
        selection.tiles.push_back(item.text());
      }
      return selection;
    }
    case Game::conundrum:
    case Game::wordMix:
    case Game::combo: {
      const auto text = plainValue(snapshot);
      if (!text) return std::nullopt;
      selection.wordIndex = wholeNumber(*text);
      if (!selection.wordIndex) return std::nullopt;
      return selection;
    }
  }
  return std::nullopt;
}

std::optional<std::string> readAnswer(const LiveGame& game, bool playerOne,
                                      const TreeSnapshot& snapshot) {
  auto value = plainValue(snapshot);
  if (!value || value->empty()) return std::nullopt;
  if (playerOne && game.playerOneIgnoresZero && *value == "0") return std::nullopt;
  return value;
}

}  // namespace quorvalle::online
