/*
 * Builds the database paths of the community features and turns the nodes found there into models
 * and lists. The CommunityNodes methods go down from base_, the narrower ones calling the broader,
 * so that most node names are spelled in one place. The free functions work on snapshots that have
 * already arrived, and none of them reads or writes the database itself. A game is returned
 * complete or not at all, whereas boards and player lists leave out single malformed entries. The
 * same key names serve building and reading, so a change to one changes both.
 */
#include "community/nodes.h"

#include <cassert>

#include "community/formats.h"

namespace quorvalle::community {

namespace {

// Indexed by the numeric value of Challenge, so the rows must stay in the order of its
// enumerators. A swapped pair would still compile but send one challenge's results to another's
// node. The names are also the keys of data already stored.
constexpr ChallengeInfo kChallenges[] = {
    {"LettersChallengeNew", "BestLettersChallengeAndroid", "totalWeeklyLetterChallengeScore"},
    {"AdvancedLettersChallengeNew", "BestAdvancedLettersChallengeAndroid",
     "totalWeeklyAdvancedLetterChallengeScore"},
    {"NumbersChallengeNew", "BestNumbersChallengeAndroid", "totalWeeklyNumberChallengeScore"},
    {"AdvancedNumbersChallengeNew", "BestAdvancedNumbersChallengeAndroid",
     "totalWeeklyAdvancedNumberChallengeScore"},
    {"SupremeNumbersChallengeNew", "BestSupremeNumbersChallengeAndroid",
     "totalWeeklySupremeNumberChallengeScore"},
    {"AdvancedSupremeNumbersChallengeNew", "BestAdvancedSupremeNumbersChallengeAndroid",
     "totalWeeklyAdvancedSupremeNumberChallengeScore"},
};

constexpr std::string_view kLettersToSubmit = "LettersToSubmit";
constexpr std::string_view kNumbersToSubmit = "NumbersToSubmit";
// Has two shapes. Under a challenge day it maps a player's key to a result line, while in a posted
// game it is a list with the keys "0", "1" and so on.
constexpr std::string_view kPlayers = "players";

// Any kind but letters gets the numbers key, so callers pass one of these two games.
std::string_view submittedKey(Game kind) {
  return kind == Game::letters ? kLettersToSubmit : kNumbersToSubmit;
}
std::string_view linesKey(Game kind) {
  return kind == Game::letters ? "playercountryandwords" : "playercountryandcalculations";
}

// The texts of the children "0".."count-1"; empty when one is missing or holds children.
std::optional<TextList> readTextList(const TreeSnapshot& node, size_t count) {
  TextList texts;
  texts.reserve(count);
  // Looks up exactly the keys below count. A gap is found even if the number of children fits,
  // while children beyond count go unnoticed.
  for (size_t i = 0; i < count; ++i) {
    const TreeSnapshot item = node.child(std::to_string(i));
    if (!item.exists() || item.hasChildren()) return std::nullopt;
    texts.push_back(item.text());
  }
  // A count of 0 gives an empty list and not nullopt, so a caller that needs entries has to test
  // for that itself.
  return texts;
}

// Gives nothing when the submitted letters or numbers are incomplete, but a day without usable
// players still gives a model with empty lists.
template <class Model>
std::optional<Model> readChallengeDay(const TreeSnapshot& day, Game kind,
                                      const Culture& culture) {
  std::optional<TextList> submitted = readSubmitted(day, kind);
  if (!submitted) return std::nullopt;
  Model model;
  model.gameid = day.key();
  for (const TreeSnapshot& player : day.child(kPlayers).children()) {
    // Skips the player before either list grows, so a name is not added without its line.
    if (player.hasChildren()) continue;
    model.players.push_back(player.key());
    model.words.push_back(player.text());
  }
  // Sorts the lines alone. From here on words is in rank order and players in stored order, so
  // equal indexes need not belong together. Numbers lines need the natural order because their
  // score can have two digits: "10  75*4 = 300" has to come before "7  3+4 = 7", which a
  // comparison by characters would reverse.
  if (kind == Game::letters)
    rankByCulture(model.words, culture);
  else
    rankNaturally(model.words, culture);
  // The two models name this member differently, so the branch for the other model must be
  // discarded at compile time.
  if constexpr (std::is_same_v<Model, lettersModel>)
    model.lettersSubmitted = std::move(*submitted);
  else
    model.numbersSubmitted = std::move(*submitted);
  return model;
}

// Stricter than a challenge day: one bad name or line refuses the whole game. Nothing is sorted,
// so players[i] and words[i] belong together.
template <class Model>
std::optional<Model> readPostedGame(const TreeSnapshot& game, Game kind) {
  std::optional<TextList> submitted = readSubmitted(game, kind);
  if (!submitted) return std::nullopt;
  const TreeSnapshot players = game.child(kPlayers);
  const size_t m = players.childCount();
  // With the players "0" and "2", m is 2 and the missing "1" refuses the game. Three players with
  // a single line fail in the same way on line "1".
  std::optional<TextList> names = readTextList(players, m);
  std::optional<TextList> lines = readTextList(game.child(linesKey(kind)), m);
  if (m == 0 || !names || !lines) return std::nullopt;
  Model model;
  model.gameid = game.key();
  model.players = std::move(*names);
  model.words = std::move(*lines);
  if constexpr (std::is_same_v<Model, lettersModel>)
    model.lettersSubmitted = std::move(*submitted);
  else
    model.numbersSubmitted = std::move(*submitted);
  return model;
}

}  // namespace

// The table has rows just for challenges with a day game, so hasDayGame must hold for kind. The
// assertion is gone in builds with NDEBUG, where callers alone keep the index in range.
const ChallengeInfo& challengeInfo(Challenge kind) {
  assert(hasDayGame(kind) && "a combo challenge has no day game to store");
  return kChallenges[size_t(kind)];
}

DatabaseReference CommunityNodes::challengeRoot(Challenge kind) const {
  return base_.child(challengeInfo(kind).root);
}
DatabaseReference CommunityNodes::challengeDay(Challenge kind, int dayOfYear) const {
  return challengeRoot(kind).child(dayKey(dayOfYear));
}
// The year can lie inside the day because readers of a challenge day ask for its children by name
// and don't take it for a player.
DatabaseReference CommunityNodes::challengeDayYear(Challenge kind, int dayOfYear) const {
  return challengeDay(kind, dayOfYear).child("year");
}
DatabaseReference CommunityNodes::challengeSubmitted(Challenge kind, int dayOfYear) const {
  return challengeDay(kind, dayOfYear).child(submittedKey(challengeGame(kind)));
}
// The key has a blank, as in "Annabel GB". The boards use playerKey, which gives "AnnabelGB", so
// the two are not interchangeable.
DatabaseReference CommunityNodes::challengePlayer(Challenge kind, int dayOfYear,
                                                  std::string_view displayname,
                                                  std::string_view localeVal) const {
  return challengeDay(kind, dayOfYear)
      .child(kPlayers)
      .child(challengePlayerKey(displayname, localeVal));
}
DatabaseReference CommunityNodes::weeklyBest(Challenge kind, std::string_view weekKey) const {
  return base_.child(challengeInfo(kind).weeklyRoot).child(weekKey);
}

DatabaseReference CommunityNodes::postedRoot(Game kind) const {
  return base_.child(kind == Game::letters ? "LettersAndroid" : "NumbersAndroid");
}
DatabaseReference CommunityNodes::postedGame(Game kind, std::string_view gameid) const {
  return postedRoot(kind).child(gameid);
}

DatabaseReference CommunityNodes::comboRoot(bool advanced) const {
  return base_.child(advanced ? "AdvancedComboChallengeNew" : "ComboChallengeNew");
}
DatabaseReference CommunityNodes::comboDay(bool advanced, int dayOfYear) const {
  return comboRoot(advanced).child(dayKey(dayOfYear));
}
DatabaseReference CommunityNodes::comboPlayer(bool advanced, int dayOfYear,
                                              std::string_view playerKey) const {
  return comboDay(advanced, dayOfYear).child(playerKey);
}

// Years are kept beside the combo days and not in them. The children of a combo day are its
// players, and readBoard goes through all of them, so a year stored there would be taken for one.
DatabaseReference CommunityNodes::comboYears(bool advanced) const {
  return base_.child(advanced ? "AdvancedComboChallengeNewYears" : "ComboChallengeNewYears");
}
DatabaseReference CommunityNodes::comboDayYear(bool advanced, int dayOfYear) const {
  return comboYears(advanced).child(dayKey(dayOfYear));
}
DatabaseReference CommunityNodes::badgesDayYear(int dayOfYear) const {
  return base_.child("BadgesNewYears").child(dayKey(dayOfYear));
}
DatabaseReference CommunityNodes::percentageDayYear(int dayOfYear) const {
  return base_.child("PercentageNewYears").child(dayKey(dayOfYear));
}

DatabaseReference CommunityNodes::badgesRoot() const {
  return base_.child("BadgesNew");
}
DatabaseReference CommunityNodes::badgesDay(int dayOfYear) const {
  return badgesRoot().child(dayKey(dayOfYear));
}
DatabaseReference CommunityNodes::badgesPlayer(int dayOfYear, std::string_view playerKey) const {
  return badgesDay(dayOfYear).child(playerKey);
}
DatabaseReference CommunityNodes::percentageRoot() const {
  return base_.child("PercentageNew");
}
DatabaseReference CommunityNodes::percentageDay(int dayOfYear) const {
  return percentageRoot().child(dayKey(dayOfYear));
}
// Takes the zero-based slot and not the level: letters level 5 is stored under "4", and word mix
// uses "0" for its levels.
DatabaseReference CommunityNodes::percentagePlayer(int dayOfYear, int type, int levelSlot,
                                                   std::string_view playerKey) const {
  return percentageDay(dayOfYear)
      .child(std::to_string(type))
      .child(std::to_string(levelSlot))
      .child(playerKey);
}

DatabaseReference CommunityNodes::hallOfFame(Game kind) const {
  assert(hasHallOfFame(kind) && "a game without a hall of fame?");
  return base_.child("halloffamenewest").child(gameName(kind));
}
DatabaseReference CommunityNodes::hallOfFamePlayer(Game kind,
                                                   std::string_view playerKey) const {
  return hallOfFame(kind).child(playerKey);
}

DatabaseReference CommunityNodes::wordsToAdd() const {
  return base_.child("wordsToAdd");
}

// Does not compare the lengths. Readers take the game back only if there is a line for each player
// and at least one player.
TreeValue postedGameValue(Game kind, const TextList& lines, const TextList& submitted,
                          const TextList& players) {
  return TreeValue()
      .with(std::string(linesKey(kind)), TreeValue::textList(lines))
      .with(std::string(submittedKey(kind)), TreeValue::textList(submitted))
      .with(std::string(kPlayers), TreeValue::textList(players));
}

// Nine letters, or six numbers followed by the target.
std::optional<TextList> readSubmitted(const TreeSnapshot& node, Game kind) {
  return readTextList(node.child(submittedKey(kind)), kind == Game::letters ? 9 : 7);
}

// These four wrappers tie a model to its game. The templates don't check the pair, and a wrong one
// would compile and read the other game's key.
std::optional<lettersModel> readLettersChallengeDay(const TreeSnapshot& day,
                                                    const Culture& culture) {
  return readChallengeDay<lettersModel>(day, Game::letters, culture);
}
std::optional<numbersModel> readNumbersChallengeDay(const TreeSnapshot& day,
                                                    const Culture& culture) {
  return readChallengeDay<numbersModel>(day, Game::numbers, culture);
}
std::optional<lettersModel> readPostedLettersGame(const TreeSnapshot& game) {
  return readPostedGame<lettersModel>(game, Game::letters);
}
std::optional<numbersModel> readPostedNumbersGame(const TreeSnapshot& game) {
  return readPostedGame<numbersModel>(game, Game::numbers);
}

TextList readBoard(const TreeSnapshot& node, const Culture& culture, BoardKind kind) {
  TextList entries;
  entries.reserve(node.childCount());
  for (const TreeSnapshot& player : node.children()) {
    // A value without the form of its board has to go before sorting, since "zzzzz " would
    // otherwise rank above real scores.
    if (player.hasChildren() || !wellFormedBoardValue(player.text(), kind)) continue;
    entries.push_back(scoreEntry(player.text(), player.key(), kind == BoardKind::kBadges));
  }
  // Comparing as text puts the scores in order because they are padded with zeros: "00012 " ranks
  // above "00007 ".
  rankByCulture(entries, culture);
  return entries;
}

// Keeps a missing marker apart from an unreadable one. "?" can't equal a year written in digits.
std::optional<std::string> readYearMarker(const TreeSnapshot& marker) {
  if (!marker.exists()) return std::nullopt;
  if (marker.hasChildren()) return std::string("?");
  return marker.text();
}

TreeValue valueOf(const TreeSnapshot& node) {
  if (!node.exists()) return {};
  // Has to come before the text case: an integer has no children either and would be copied as a
  // text.
  if (node.node()->kind == TreeNode::Kind::kInteger) return TreeValue::integer(node.node()->integer);
  if (!node.hasChildren()) return TreeValue::text(node.text());
  TreeValue value;
  for (const TreeSnapshot& child : node.children()) value.with(child.key(), valueOf(child));
  return value;
}

// Takes the keys in stored order and ignores the values. A node that is a text has no children and
// gives an empty list.
TextList readHallOfFame(const TreeSnapshot& node) {
  TextList keys;
  keys.reserve(node.childCount());
  for (const TreeSnapshot& player : node.children()) keys.push_back(player.key());
  return keys;
}

}  // namespace quorvalle::community
