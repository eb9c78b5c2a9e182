#include "server/write_rules.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>

#include "community/formats.h"
#include "platform/treedb/service_wire.h"
#include "platform/treedb/tree_snapshot.h"
#include "server/player_keys.h"
#include "server/service_nodes.h"

namespace quorvalle::server {

bool isServiceOwnNode(const TreePath& path) {
  return !path.empty() && isServiceOwnTopLevel(path.front());
}

namespace {

// A posted or daily game is played in the letters round or the numbers round.
enum class GameKind { kLetters, kNumbers };

// ---- the forms of keys and values ------------------------------------------------------------

bool isDecimal(std::string_view text, size_t minDigits, size_t maxDigits) {
  return text.size() >= minDigits && text.size() <= maxDigits &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A whole number in plain decimal (no leading zero) from `low` to `high`.
bool isNumberKey(std::string_view key, int low, int high) {
  if (!isDecimal(key, 1, 4) || (key.size() > 1 && key[0] == '0')) return false;
  const int n = std::stoi(std::string(key));
  return n >= low && n <= high;
}

bool isDayKey(std::string_view key) { return isNumberKey(key, 1, 366); }
bool isWeekKey(std::string_view key) { return isNumberKey(key, 1, 54); }

// A push key as the game makes them: '-' then 19 characters of the push alphabet.
bool isPushKey(std::string_view key) {
  return key.size() == 20 && key[0] == '-' &&
         key.find_first_not_of("-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz") ==
             std::string_view::npos;
}

const TreeNode* textNode(const NodePtr& node) {
  return node && node->kind == TreeNode::Kind::kText ? node.get() : nullptr;
}
std::optional<std::string> textOf(const NodePtr& node) {
  if (auto* t = textNode(node)) return t->text;
  return std::nullopt;
}
bool isText(const NodePtr& node, std::string_view text) { return textNode(node) && node->text == text; }
bool isTextIn(const NodePtr& node, std::initializer_list<std::string_view> texts) {
  return textNode(node) && std::find(texts.begin(), texts.end(), node->text) != texts.end();
}
bool isIntegerIn(const NodePtr& node, int64_t low, int64_t high) {
  return node && node->kind == TreeNode::Kind::kInteger && node->integer >= low && node->integer <= high;
}
TreeSnapshot snap(const NodePtr& node) { return TreeSnapshot("", node); }
NodePtr childOf(const NodePtr& node, std::string_view key) { return snap(node).child(key).node(); }
size_t childCount(const NodePtr& node) { return snap(node).childCount(); }

// A board value: the digits (at least `minDigits`, at most `maxDigits`: nobody scores more) and
// its end, a blank or "%".
bool isBoardValue(const NodePtr& node, size_t minDigits, size_t maxDigits, char end) {
  const auto text = textOf(node);
  return text && text->size() >= 2 && text->back() == end &&
         isDecimal(std::string_view(*text).substr(0, text->size() - 1), minDigits, maxDigits);
}

// A year marker: the year in decimal, not after the latest year a day may belong to.
std::optional<int> yearOf(const NodePtr& node, int latestYear) {
  const auto text = textOf(node);
  if (!text || !isDecimal(*text, 4, 4)) return std::nullopt;
  const int year = std::stoi(*text);
  if (year < 2000 || year > latestYear) return std::nullopt;
  return year;
}

// Whether day `day` of `year` has begun somewhere by the writer's clock.
bool dayHasBegun(int year, int day, const Writer& writer) {
  return year < writer.latestYear || day <= writer.newYearDays;
}

// A result line as the rounds write it: the points (or the word's length, at most 18), two
// blanks, the answer, two blanks, then `who` (the display name, a blank and the region).
constexpr size_t kMaxLineBytes = 256;
bool isResultLine(std::string_view line, std::string_view who) {
  if (line.size() > kMaxLineBytes || who.empty()) return false;
  size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  if (digits == 0 || digits > 2 || std::stoi(std::string(line.substr(0, digits))) > 18) return false;
  const std::string tail = "  " + std::string(who);
  return line.size() >= digits + tail.size() && line.ends_with(tail) &&
         line.find_first_of("\n\r") == std::string_view::npos;
}

// The texts of the children "0".."n-1" of a list node, exactly those.
std::optional<std::vector<std::string>> textList(const NodePtr& node) {
  std::vector<std::string> texts;
  const size_t n = childCount(node);
  if (n == 0) return std::nullopt;
  for (size_t i = 0; i < n; ++i) {
    const auto text = textOf(childOf(node, std::to_string(i)));
    if (!text) return std::nullopt;
    texts.push_back(*text);
  }
  return texts;
}

// A game's nine letters (one capital letter each) or seven numbers (six tiles and the target).
bool isSubmitted(const NodePtr& node, GameKind kind) {
  const auto texts = textList(node);
  if (!texts) return false;
  if (kind == GameKind::kLetters)
    return texts->size() == 9 && std::all_of(texts->begin(), texts->end(), [](const std::string& t) {
             return t.size() == 1 && t[0] >= 'A' && t[0] <= 'Z';
           });
  return texts->size() == 7 &&
         std::all_of(texts->begin(), texts->end(), [](const std::string& t) { return isNumberKey(t, 1, 9999); });
}

// The same day's letters or numbers, as each player's tiles put them: the same letters in any
// order; the same six numbers in any order and the same target.
bool sameDraw(const NodePtr& a, const NodePtr& b, GameKind kind) {
  auto x = textList(a), y = textList(b);
  if (!x || !y || x->size() != y->size()) return false;
  if (kind == GameKind::kNumbers && (x->empty() || x->back() != y->back())) return false;
  const auto end = kind == GameKind::kNumbers ? std::prev(x->end()) : x->end();
  const auto endY = kind == GameKind::kNumbers ? std::prev(y->end()) : y->end();
  std::sort(x->begin(), end);
  std::sort(y->begin(), endY);
  return *x == *y;
}

// Only these children, each checked.
bool onlyChildren(const NodePtr& node, std::initializer_list<std::string_view> keys) {
  if (!node || node->kind != TreeNode::Kind::kBranch) return false;
  for (const auto& [key, child] : node->children)
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) return false;
  return true;
}

// ---- the table -------------------------------------------------------------------------------

struct Ask {
  const TreePath& path;
  const NodePtr& value;  // nullptr: a removal
  const std::optional<NodePtr>& before;
  const Writer& writer;
  WritePlan& plan;
  // What the pattern's placeholders matched, in order.
  std::vector<std::string> got;
};

using PlanFn = void (*)(Ask&);

struct Rule {
  std::string_view pattern, who, what;
  PlanFn plan;
};

void refuse(Ask& a, std::string reason) { a.plan.refused = std::move(reason); }
bool removal(const Ask& a) { return a.value == nullptr; }
void administratorOnly(Ask& a) { refuse(a, "only the administrator removes it"); }

// The stored node must not exist yet (a new push key's node).
StoredCheck mustBeNew() {
  return [](const NodePtr& now) { return now ? std::string("it exists already") : std::string(); };
}

// ---- community

GameKind postedKind(const Ask& a) { return a.path[0] == "LettersAndroid" ? GameKind::kLetters : GameKind::kNumbers; }
std::string_view linesKey(GameKind kind) {
  return kind == GameKind::kLetters ? "playercountryandwords" : "playercountryandcalculations";
}
std::string_view submittedKey(GameKind kind) { return kind == GameKind::kLetters ? "LettersToSubmit" : "NumbersToSubmit"; }

// A posted game: its letters or numbers, its players' names and as many lines, the name of line
// i's player at the end of some line. Empty when it is no such game.
struct Posted {
  NodePtr submitted;
  std::vector<std::string> players, lines;
};
std::optional<Posted> postedGame(const NodePtr& node, GameKind kind) {
  if (!onlyChildren(node, {linesKey(kind), submittedKey(kind), "players"})) return std::nullopt;
  Posted game{childOf(node, submittedKey(kind)), {}, {}};
  auto players = textList(childOf(node, "players"));
  auto lines = textList(childOf(node, linesKey(kind)));
  if (!isSubmitted(game.submitted, kind) || !players || !lines || players->size() != lines->size()) return std::nullopt;
  game.players = std::move(*players);
  game.lines = std::move(*lines);
  return game;
}

// The player key of the writer's line: its last blank-separated word is the region, the name
// before it the display name the players list adds.
std::optional<std::string> lineKey(Ask& a, const std::string& line, const std::string& name) {
  if (line.size() < 3) return std::nullopt;
  const std::string region = line.substr(line.size() - 2);
  const std::string key = name + region;
  if (!isPlayerKeyText(key) || !isResultLine(line, name + " " + region)) return std::nullopt;
  a.plan.ownedKeys.push_back(key);
  return key;
}

void planPostedGame(Ask& a) {
  if (removal(a)) return administratorOnly(a);
  const GameKind kind = postedKind(a);
  const auto game = postedGame(a.value, kind);
  if (!game) return refuse(a, "not a posted game");
  if (!a.before) {
    // A new game: the poster's own line alone, at a push key nobody used.
    if (game->players.size() != 1 || !lineKey(a, game->lines[0], game->players[0]))
      return refuse(a, "a new posted game holds its poster's line alone");
    a.plan.check = mustBeNew();
    return;
  }
  // A result: the game as it was, with the writer's line added (the lines ranked anew).
  const auto old = postedGame(*a.before, kind);
  if (!old) return refuse(a, "results go to a posted game only");
  if (!sameTree(old->submitted, game->submitted)) return refuse(a, "a posted game's letters or numbers never change");
  if (game->players.size() != old->players.size() + 1 ||
      !std::equal(old->players.begin(), old->players.end(), game->players.begin()))
    return refuse(a, "a result adds one player to a posted game");
  std::vector<std::string> added = game->lines, kept = old->lines;
  std::sort(added.begin(), added.end());
  std::sort(kept.begin(), kept.end());
  std::vector<std::string> extra;
  std::set_difference(added.begin(), added.end(), kept.begin(), kept.end(), std::back_inserter(extra));
  if (extra.size() != 1 || !std::includes(added.begin(), added.end(), kept.begin(), kept.end()))
    return refuse(a, "a result adds one line to a posted game and keeps the others");
  if (!lineKey(a, extra[0], game->players.back())) return refuse(a, "the added line is not the added player's");
}

// The six daily challenges: one day node each, changed by one atomic update of the player's line.
struct ChallengeRoot {
  std::string_view root;
  GameKind kind;
};
constexpr std::array<ChallengeRoot, 6> kChallengeRoots{{{"LettersChallengeNew", GameKind::kLetters},
                                                        {"AdvancedLettersChallengeNew", GameKind::kLetters},
                                                        {"NumbersChallengeNew", GameKind::kNumbers},
                                                        {"AdvancedNumbersChallengeNew", GameKind::kNumbers},
                                                        {"SupremeNumbersChallengeNew", GameKind::kNumbers},
                                                        {"AdvancedSupremeNumbersChallengeNew", GameKind::kNumbers}}};

void planChallengeDay(Ask& a) {
  if (removal(a)) return administratorOnly(a);
  if (!a.before) return refuse(a, "a daily challenge result is an atomic update of its day");
  const GameKind kind = std::find_if(kChallengeRoots.begin(), kChallengeRoots.end(), [&](const ChallengeRoot& r) {
                          return r.root == a.path[0];
                        })->kind;
  const NodePtr& day = a.value;
  const NodePtr& old = *a.before;
  if (!onlyChildren(day, {submittedKey(kind), "players", "year"}) || !isSubmitted(childOf(day, submittedKey(kind)), kind))
    return refuse(a, "not a daily challenge day");
  const auto year = yearOf(childOf(day, "year"), a.writer.latestYear);
  if (!year) return refuse(a, "the day's year is not a year");
  if (!dayHasBegun(*year, std::stoi(a.path[1]), a.writer)) return refuse(a, "that day of the year has not begun");
  const NodePtr players = childOf(day, "players"), oldPlayers = childOf(old, "players");
  if (!players || players->kind != TreeNode::Kind::kBranch) return refuse(a, "the day has no players");
  const NodePtr oldYear = childOf(old, "year");
  const bool sameYear = !oldYear || sameTree(oldYear, childOf(day, "year"));
  if (old && sameYear && childOf(old, submittedKey(kind)) &&
      !sameDraw(childOf(old, submittedKey(kind)), childOf(day, submittedKey(kind)), kind))
    return refuse(a, "a day's letters or numbers never change");
  if (old && !sameYear) {
    // Last year's day of this number goes whole, once, for this year's first result.
    const auto stored = yearOf(oldYear, a.writer.latestYear);
    if (stored && *stored >= *year) return refuse(a, "a day is replaced only by a later year's");
  }
  // Every player's line stays as it was but the writer's one.
  std::vector<std::string> changed;
  for (const auto& [key, line] : players->children)
    if (!sameYear || !sameTree(line, childOf(oldPlayers, key))) changed.push_back(key);
  if (sameYear && oldPlayers && oldPlayers->kind == TreeNode::Kind::kBranch)
    for (const auto& [key, line] : oldPlayers->children)
      if (!childOf(players, key)) return refuse(a, "a result removes no other player's line");
  if (changed.size() != 1) return refuse(a, "a result changes one player's line");
  const auto key = playerKeyOfChallengeKey(changed[0]);
  const auto line = textOf(childOf(players, changed[0]));
  if (!key || !line || !isResultLine(*line, changed[0])) return refuse(a, "not a result line of the player it names");
  a.plan.ownedKeys.push_back(*key);
}

constexpr std::array<std::string_view, 6> kWeeklyRoots{
    "BestLettersChallengeAndroid",        "BestAdvancedLettersChallengeAndroid",   "BestNumbersChallengeAndroid",
    "BestAdvancedNumbersChallengeAndroid", "BestSupremeNumbersChallengeAndroid", "BestAdvancedSupremeNumbersChallengeAndroid"};
// No week holds more: seven days of the best score a challenge gives, with room to spare.
constexpr int64_t kMaxWeeklyTotal = 999;

void planWeeklyBest(Ask& a) {
  if (removal(a)) return administratorOnly(a);
  const auto text = textOf(a.value);
  auto best = text ? community::parseWeeklyBest(*text) : std::nullopt;
  if (!best) return refuse(a, "not a weekly best");
  // The total runs straight into the key, so a name that opens with digits reads as part of the
  // total: "123WrenNZ" is 12 by 3Wren or 123 by Wren. The writer's own key tells them apart.
  std::string_view digits = std::string_view(*text).substr(0, text->size() - best->playerKey.size());
  for (size_t length = digits.size(); length > 2 && (*text)[0] != '0'; --length)
    if (a.writer.keys.count(text->substr(length - 1))) {
      best = community::WeeklyBest{std::stoll(text->substr(0, length - 1)), std::string_view(*text).substr(length - 1)};
      break;
    }
  if (best->total > kMaxWeeklyTotal || community::weeklyBestText(int(best->total), best->playerKey) != *text ||
      !isPlayerKeyText(best->playerKey))
    return refuse(a, "not a weekly best");
  a.plan.ownedKeys.emplace_back(best->playerKey);
  // Only a higher total replaces the week's best, as the store holds it.
  a.plan.check = [total = best->total](const NodePtr& now) {
    const auto stored = textOf(now);
    const auto held = stored ? community::parseWeeklyBest(*stored) : std::nullopt;
    return held && held->total >= total ? std::string("the week's best is not beaten") : std::string();
  };
}

// The combo, badges and percentage boards: one entry per player under the day.
void planBoardEntry(Ask& a) {
  if (removal(a)) return refuse(a, "a board entry is never removed");
  const std::string_view root = a.path[0];
  const bool ok = root == "BadgesNew"       ? isBoardValue(a.value, 5, 6, ' ')
                  : root == "PercentageNew" ? isBoardValue(a.value, a.got[1] == "0" || a.got[1] == "4" ? 4 : 5, 8, '%') &&
                                                  ((a.got[1] != "3" && a.got[1] != "4") || a.got[2] == "0")
                                            : isBoardValue(a.value, 3, 4, ' ');
  if (!ok) return refuse(a, "not a board value");
  a.plan.ownedKeys.push_back(a.got.back());
}

// A whole board day: removed by the administrator's maintenance; replaced only by the first entry
// of a new year, just after that writer moved the day's year marker on: the writer's entry alone,
// or, in the game's atomic update, the writer's entry beside entries kept as the day held them
// (others posting this year's at the same moment), last year's gone.
void planBoardDay(Ask& a) {
  if (removal(a)) return administratorOnly(a);
  const std::string day = a.path[0] + "/" + a.path[1];
  if (!a.writer.turnedDays.count(day)) return refuse(a, "a board day is replaced only by this year's first entry");
  NodePtr entry = a.before ? withoutLeavesAlike(a.value, *a.before) : a.value;
  if (!entry && a.before) return;  // only last year's entries went: the writer's is already there
  TreePath under;
  if (a.path[0] == "PercentageNew") {
    if (childCount(entry) != 1) return refuse(a, "not one board entry");
    under.push_back(entry->children.begin()->first);
    entry = entry->children.begin()->second;
    if (childCount(entry) != 1) return refuse(a, "not one board entry");
    under.push_back(entry->children.begin()->first);
    entry = entry->children.begin()->second;
  }
  if (childCount(entry) != 1) return refuse(a, "not one board entry");
  const std::string key = entry->children.begin()->first;
  if (!isPlayerKeyText(key)) return refuse(a, "not a player key");
  TreePath entryPath = a.path;
  entryPath.insert(entryPath.end(), under.begin(), under.end());
  entryPath.push_back(key);
  Ask inner{entryPath, entry->children.begin()->second, a.before, a.writer, a.plan, {}};
  if (a.path[0] == "PercentageNew") inner.got = {a.path[1], under[0], under[1], key};
  else inner.got = {a.path[1], key};
  if (a.path[0] == "PercentageNew" && (!isNumberKey(under[0], 0, 4) || !isNumberKey(under[1], 0, 4)))
    return refuse(a, "not a percentage board");
  planBoardEntry(inner);
}

// A day's year marker, beside the combo, badges and percentage days: only ever moved on to a
// later year, never past the service's own.
void planYearMarker(Ask& a) {
  if (removal(a)) return administratorOnly(a);
  const auto year = yearOf(a.value, a.writer.latestYear);
  if (!year) return refuse(a, "not this year or an earlier one");
  if (!dayHasBegun(*year, std::stoi(a.path[1]), a.writer)) return refuse(a, "that day of the year has not begun");
  const std::string root = a.path[0].substr(0, a.path[0].size() - std::string_view("Years").size());
  a.plan.turnsDay = root + "/" + a.path[1];
  a.plan.check = [year = *year, latest = a.writer.latestYear](const NodePtr& now) {
    if (!now) return std::string();
    const auto stored = yearOf(now, latest);
    return stored && *stored > year ? std::string("the day belongs to a later year") : std::string();
  };
}

void planHallOfFame(Ask& a) {
  if (removal(a)) return administratorOnly(a);
  if (!isText(a.value, "")) return refuse(a, "a hall of fame entry is empty");
  a.plan.ownedKeys.push_back(a.got.back());
}

// A word the online dictionary credited: letters only, a round's length at most.
void planWordToAdd(Ask& a) {
  if (removal(a)) return administratorOnly(a);
  const auto word = textOf(a.value);
  if (!word || word->empty() || word->size() > 9 ||
      !std::all_of(word->begin(), word->end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }))
    return refuse(a, "not a word");
  a.plan.check = mustBeNew();
}

void planLivePlayer(Ask& a) {
  if (!removal(a)) return refuse(a, "nothing is written there");
  a.plan.ownedKeys.push_back(a.got.back());
}

// ---- online

// The one waiting place: the writer's own key; removed by its owner, by the player who pairs with
// it and by any remove-me (a device that queued on this connection).
void planWaitingEntry(Ask& a) {
  if (!removal(a)) {
    const auto key = textOf(a.value);
    if (!key || !isPlayerKeyText(*key)) return refuse(a, "not a player key");
    a.plan.ownedKeys.push_back(*key);
    a.plan.queues = true;
    return;
  }
  if (a.writer.queued) return;
  a.plan.check = [keys = a.writer.keys, paired = a.writer.pairedWith](const NodePtr& now) {
    const auto key = textOf(now);
    if (!now || (key && (keys.count(*key) || *key == paired))) return std::string();
    return std::string("only its owner, the player who pairs with it and a queued player remove it");
  };
}

// The pair node: the waiting key and the finder's own. Its two children go with the match's
// set-up and the lobby's exit, by one of the pair's players.
void planPair(Ask& a) {
  if (removal(a)) {
    // A half pair pairs nobody: whoever finds it may finish removing it.
    a.plan.at = {a.path[0]};
    a.plan.check = [keys = a.writer.keys, paired = a.writer.pairedWith](const NodePtr& now) {
      const auto one = textOf(childOf(now, "player1")), two = textOf(childOf(now, "player2"));
      if (!one || !two) return std::string();
      for (const auto& key : {*one, *two})
        if (keys.count(key) || key == paired) return std::string();
      return std::string("only the pair's players remove it");
    };
    return;
  }
  const auto key = textOf(a.value);
  if (!key || !isPlayerKeyText(*key)) return refuse(a, "not a player key");
  if (a.path[1] == "player1") {
    a.plan.waitingKey = *key;
    a.plan.pairsWith = *key;
    return;
  }
  a.plan.ownedKeys.push_back(*key);
  a.plan.pairFromMatchedGame = true;
  a.plan.pairing = std::make_pair(std::string(), *key);
}

// An invitation: invitedGames<inviter's key>, player1 by the inviter, player2 by the invitee.
void planInvitation(Ask& a) {
  const std::string inviter = a.got[0];
  if (a.path.size() == 1) {
    if (!removal(a)) return refuse(a, "an invitation is written child by child");
    a.plan.ownedKeys.push_back(inviter);
    return;
  }
  if (removal(a)) return refuse(a, "the inviter removes the whole invitation");
  const auto key = textOf(a.value);
  if (!key || !isPlayerKeyText(*key)) return refuse(a, "not a player key");
  if (a.path[1] == "player1") {
    if (*key != inviter) return refuse(a, "an invitation's player one is its inviter");
    a.plan.ownedKeys.push_back(inviter);
    return;
  }
  a.plan.ownedKeys.push_back(*key);
  a.plan.pairing = std::make_pair(inviter, *key);
  // An acceptance answers an invitation the inviter has sent and not yet taken back: one written
  // ahead into an empty node would wait there, and the inviter's next invitation would find its
  // second child at once and start a match with whoever planted it.
  a.plan.at = {a.path[0]};
  a.plan.check = [inviter](const NodePtr& now) {
    if (isText(childOf(now, "player1"), inviter)) return std::string();
    return std::string("there is no invitation to accept");
  };
}

// The match node's children and what each may hold.
bool matchChildValue(const TreePath& path, const NodePtr& v) {
  const auto sub = TreePath(path.begin() + 1, path.end());
  const auto is = [&](std::initializer_list<std::string_view> keys) {
    return sub.size() == keys.size() && std::equal(keys.begin(), keys.end(), sub.begin());
  };
  constexpr size_t kMaxAnswerBytes = 256;
  const auto shortText = [&](const NodePtr& n) { return textNode(n) && n->text.size() <= kMaxAnswerBytes; };
  const auto numbers = [](const NodePtr& n) {
    const auto texts = textList(n);
    return texts && texts->size() == 7 &&
           std::all_of(texts->begin(), texts->end(), [](const std::string& t) { return isNumberKey(t, 0, 9999); });
  };
  if (is({"exitGame"}) || is({"playAgain", "playAgain"}) || is({"nextRound", "nextRound"}) || is({"menuPicked", "menu"}))
    return isTextIn(v, {"No", "yes"});
  if (is({"gamePicked"}))
    return isTextIn(v, {"none", "letters", "numbers", "conundrum", "wordmix", "combo"}) ||
           (onlyChildren(v, {"game"}) && isText(childOf(v, "game"), "none"));
  if (is({"gamePicked", "game"})) return isText(v, "none");
  if (is({"letterSelection", "letters"})) {
    const auto t = textOf(v);
    return t && (*t == "none" || (t->size() == 9 && std::all_of(t->begin(), t->end(), [](char c) { return c >= 'A' && c <= 'Z'; })));
  }
  if (is({"selectedNumbers"})) return isText(v, "none") || (onlyChildren(v, {"numbers"}) && numbers(childOf(v, "numbers")));
  if (is({"selectedNumbers", "numbers"})) return isText(v, "none") || numbers(v);
  if (is({"randomNumberSelection", "conundrum"})) return isText(v, "none") || isIntegerIn(v, 0, 1 << 20);
  if (is({"wordSubmitted", "playerOneWord"}) || is({"wordSubmitted", "playerTwoWord"}))
    return shortText(v) || isIntegerIn(v, 0, 100);
  if (is({"calcSubmitted", "playerOneCalc"}) || is({"calcSubmitted", "playerTwoCalc"})) return shortText(v);
  if (is({"chat", "player1"}) || is({"chat", "player2"})) return textNode(v) != nullptr;
  return false;
}

void planMatchNode(Ask& a) {
  a.plan.matchNode = a.path[0];
  if (removal(a)) {
    if (a.path.size() != 1) refuse(a, "a match node goes whole");
    return;
  }
  if (a.path.size() == 2 && (a.path[1] == "player1" || a.path[1] == "player2")) {
    const auto key = textOf(a.value);
    if (!key || !isPlayerKeyText(*key)) return refuse(a, "not a player key");
    // That it is the pair's own key is checked with the pair.
    a.plan.matchKey = std::make_pair(a.path[1] == "player1" ? 1 : 2, *key);
    return;
  }
  if (!matchChildValue(a.path, a.value)) refuse(a, "not a value of the match node there");
}

// The table. A pattern's keys match one key each; {day}, {week}, {push}, {type}, {level},
// {player}, {kind} and {any} are placeholders; "invitedGames{player}" is one key; {match} is any
// other top-level key (the match nodes, named by their two players' keys).
const Rule kRules[] = {
    {"{challenge}/{day}", "the player whose line the update adds or changes",
     "an atomic update: the day as stored with the writer's line (\"L  ANSWER  Name RG\", at most 18 points) added or "
     "replaced, the others and the letters or numbers unchanged; a day of an earlier year replaced whole; removed by "
     "the administrator", planChallengeDay},
    {"{weekly}/{week}", "the player whose key the text holds",
     "the total (at most 999) then the key; only a higher total than the stored one", planWeeklyBest},
    {"{posted}/{push}", "the poster; the player whose line a result adds",
     "a new game at a new push key holding the poster's line alone; an atomic update that adds one player and that "
     "player's line and keeps the rest; removed by the administrator", planPostedGame},
    {"{comboboard}/{day}/{player}", "the player", "a score of 3 or 4 digits and a blank", planBoardEntry},
    {"BadgesNew/{day}/{player}", "the player", "a total of 5 or 6 digits and a blank", planBoardEntry},
    {"PercentageNew/{day}/{type}/{level}/{player}", "the player",
     "4 (letters, combo) or 5 to 8 digits and \"%\"; level 0 for word mix and combo", planBoardEntry},
    {"{comboboard}/{day}", "the player who just moved the day's year marker on; the administrator removes it",
     "the writer's entry alone, or in an atomic update beside entries kept as stored (this year's first entry)",
     planBoardDay},
    {"BadgesNew/{day}", "as above", "as above", planBoardDay},
    {"PercentageNew/{day}", "as above", "as above", planBoardDay},
    {"{years}/{day}", "anyone",
     "a year, not later than the service's, never earlier than the stored one; the next year only for its first day",
     planYearMarker},
    {"halloffamenewest/{kind}/{player}", "the player", "the empty text; removed by the administrator", planHallOfFame},
    {"wordsToAdd/{push}", "anyone (a push)", "a new node: a word of 1 to 9 letters", planWordToAdd},
    {"livePlayers/{player}", "the player", "removed only", planLivePlayer},
    {"waitingPlayers/player1", "the player whose key it is",
     "the writer's own key; removed by its owner, by the player who pairs with it and by any remove-me",
     planWaitingEntry},
    {"matchedGame/player1", "the finder", "the key waiting in waitingPlayers/player1; removed by the pair's players",
     planPair},
    {"matchedGame/player2", "the finder", "the finder's own key: the pair the service records; removed by the pair's players",
     planPair},
    {"invitedGames{player}", "the inviter", "removed whole", planInvitation},
    {"invitedGames{player}/player1", "the inviter", "the inviter's own key", planInvitation},
    {"invitedGames{player}/player2", "the invitee",
     "the invitee's own key: the pair the service records; only while player1 holds the inviter's key", planInvitation},
    {"{match}", "the match's two players, as the pairing the service saw decides", "removed whole", planMatchNode},
    {"{match}/player1", "the match's two players", "player one's key of the pair", planMatchNode},
    {"{match}/player2", "the match's two players", "player two's key of the pair", planMatchNode},
    {"{match}/exitGame", "the match's two players", "\"No\" or \"yes\"", planMatchNode},
    {"{match}/gamePicked", "the match's two players",
     "\"none\", letters, numbers, conundrum, wordmix, combo; or game = \"none\"", planMatchNode},
    {"{match}/gamePicked/game", "the match's two players", "\"none\"", planMatchNode},
    {"{match}/letterSelection/letters", "the match's two players", "\"none\" or nine capital letters", planMatchNode},
    {"{match}/selectedNumbers", "the match's two players", "\"none\" or numbers = seven whole numbers", planMatchNode},
    {"{match}/selectedNumbers/numbers", "the match's two players", "\"none\" or seven whole numbers", planMatchNode},
    {"{match}/randomNumberSelection/conundrum", "the match's two players", "\"none\" or a whole number", planMatchNode},
    {"{match}/wordSubmitted/{any}", "the match's two players",
     "playerOneWord, playerTwoWord: a text of at most 256 bytes or 0 to 100", planMatchNode},
    {"{match}/calcSubmitted/{any}", "the match's two players", "playerOneCalc, playerTwoCalc: a text of at most 256 bytes",
     planMatchNode},
    {"{match}/{any}/{any}", "the match's two players",
     "playAgain/playAgain, nextRound/nextRound, menuPicked/menu: \"No\" or \"yes\"; chat/player1, chat/player2: a text",
     planMatchNode},
};

constexpr std::array<std::string_view, 2> kPostedRoots{"LettersAndroid", "NumbersAndroid"};
constexpr std::array<std::string_view, 2> kComboRoots{"ComboChallengeNew", "AdvancedComboChallengeNew"};
constexpr std::array<std::string_view, 4> kYearRoots{"ComboChallengeNewYears", "AdvancedComboChallengeNewYears",
                                                     "BadgesNewYears", "PercentageNewYears"};
constexpr std::string_view kInvited = "invitedGames";

template <size_t N>
bool oneOf(const std::array<std::string_view, N>& names, std::string_view key) {
  return std::find(names.begin(), names.end(), key) != names.end();
}

// Every top-level key some rule names by itself; any other one can only be a match node.
bool namedTopLevel(std::string_view key) {
  if (key.starts_with(kInvited) || oneOf(kPostedRoots, key) || oneOf(kComboRoots, key) || oneOf(kYearRoots, key) ||
      oneOf(kWeeklyRoots, key))
    return true;
  for (const auto& r : kChallengeRoots)
    if (r.root == key) return true;
  for (std::string_view name : {"BadgesNew", "PercentageNew", "halloffamenewest", "wordsToAdd", "livePlayers",
                                "waitingPlayers", "matchedGame"})
    if (name == key) return true;
  return false;
}

// Whether one key of a path matches one key of a pattern; what a placeholder matched goes to `got`.
bool keyMatches(std::string_view pattern, const std::string& key, std::vector<std::string>& got, bool topLevel) {
  if (pattern.front() != '{' && pattern.find('{') == std::string_view::npos) return pattern == key;
  if (pattern.starts_with(kInvited)) {
    if (!key.starts_with(kInvited) || !isPlayerKeyText(std::string_view(key).substr(kInvited.size()))) return false;
    got.push_back(key.substr(kInvited.size()));
    return true;
  }
  bool ok = false;
  if (pattern == "{challenge}")
    ok = std::any_of(kChallengeRoots.begin(), kChallengeRoots.end(), [&](const ChallengeRoot& r) { return r.root == key; });
  else if (pattern == "{weekly}") ok = oneOf(kWeeklyRoots, key);
  else if (pattern == "{posted}") ok = oneOf(kPostedRoots, key);
  else if (pattern == "{comboboard}") ok = oneOf(kComboRoots, key);
  else if (pattern == "{years}") ok = oneOf(kYearRoots, key);
  else if (pattern == "{day}") ok = isDayKey(key);
  else if (pattern == "{week}") ok = isWeekKey(key);
  else if (pattern == "{push}") ok = isPushKey(key);
  else if (pattern == "{type}" || pattern == "{level}") ok = isNumberKey(key, 0, 4);
  else if (pattern == "{player}") ok = isPlayerKeyText(key);
  else if (pattern == "{kind}") ok = key == "letters" || key == "numbers" || key == "conundrum";
  else if (pattern == "{match}") ok = topLevel && !namedTopLevel(key);
  else if (pattern == "{any}") ok = true;
  if (ok && pattern != "{challenge}" && pattern != "{weekly}" && pattern != "{posted}" && pattern != "{comboboard}" &&
      pattern != "{years}" && pattern != "{match}" && pattern != "{any}")
    got.push_back(key);
  return ok;
}

const Rule* findRule(const TreePath& path, std::vector<std::string>& got) {
  for (const Rule& rule : kRules) {
    std::vector<std::string_view> keys;
    std::string_view rest = rule.pattern;
    while (!rest.empty()) {
      const size_t slash = rest.find('/');
      keys.push_back(rest.substr(0, slash));
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    if (keys.size() != path.size()) continue;
    got.clear();
    bool all = true;
    for (size_t i = 0; i < keys.size() && all; ++i) all = keyMatches(keys[i], path[i], got, i == 0);
    if (all) return &rule;
  }
  return nullptr;
}

}  // namespace

StoredCheck pairPlayerOneIs(const std::string& one) {
  return [one](const NodePtr& now) {
    const auto held = textOf(childOf(now, "player1"));
    if (held && *held == one) return std::string();
    return std::string("the pair's player one changed meanwhile");
  };
}

WritePlan planWrite(const TreePath& path, const NodePtr& value, const std::optional<NodePtr>& before,
                    const Writer& writer) {
  WritePlan plan;
  plan.at = path;
  if (isServiceOwnNode(path)) {
    plan.refused = "the node is the service's own";
    return plan;
  }
  if (writer.administrator) return plan;
  std::vector<std::string> got;
  const Rule* rule = findRule(path, got);
  if (!rule) {
    plan.refused = "no game writes there";
    return plan;
  }
  Ask ask{path, value, before, writer, plan, std::move(got)};
  rule->plan(ask);
  return plan;
}

int latestYearAt(int64_t unixSeconds) {
  const std::time_t t = std::time_t(unixSeconds + 24 * 3600);
  std::tm utc{};
  gmtime_r(&t, &utc);
  return utc.tm_year + 1900;
}

void setWritersClock(Writer& writer, int64_t unixSeconds) {
  const std::time_t ahead = std::time_t(unixSeconds + 24 * 3600);
  std::tm utc{};
  gmtime_r(&ahead, &utc);
  writer.latestYear = utc.tm_year + 1900;
  const std::time_t now = std::time_t(unixSeconds);
  std::tm today{};
  gmtime_r(&now, &today);
  writer.newYearDays = utc.tm_year > today.tm_year ? utc.tm_yday + 1 : 366;
}

// ---- the pairings ----------------------------------------------------------------------------

namespace {

// A pairing as stored; empty unless it names two players.
std::optional<std::pair<MatchPairs::Pair, int64_t>> storedPairing(const TreeSnapshot& entry) {
  if (!entry.hasChildren()) return std::nullopt;
  MatchPairs::Pair pair{entry.child("player1").text(), entry.child("player2").text()};
  if (pair.first.empty() || pair.second.empty()) return std::nullopt;
  const TreeSnapshot at = entry.child("at");
  const int64_t when = at.exists() && at.node()->kind == TreeNode::Kind::kInteger ? at.node()->integer : 0;
  return std::make_pair(std::move(pair), when);
}

}  // namespace

bool MatchPairs::expired(const TreeSnapshot& pairing, int64_t unixNow, std::chrono::seconds life) {
  const TreeSnapshot at = pairing.child("at");
  if (!at.exists()) return false;
  if (at.node()->kind != TreeNode::Kind::kInteger) return true;
  return unixNow - at.node()->integer >= life.count();
}

void MatchPairs::remember(const std::string& matchNode, const Known& known) {
  // Past this many the copy starts again (each is read again when needed).
  if (known_.size() >= 200'000) known_.clear();
  known_[matchNode] = known;
}

std::optional<MatchPairs::Known> MatchPairs::live(const std::string& matchNode) {
  auto it = known_.find(matchNode);
  if (it == known_.end()) return std::nullopt;
  if (it->second.at != 0 && unixNow_() - it->second.at >= life_.count()) {
    known_.erase(it);
    return std::nullopt;
  }
  return it->second;
}

void MatchPairs::record(const Pair& pair, std::function<void(bool, const std::string&)> done) {
  const std::string name = pair.first + pair.second;
  // A pairing recorded in the last half of its day is left as it is; an older one of the same
  // two players is recorded again, so a rematch keeps its node for a day from now.
  auto settled = [this, pair, done](const Known& held) {
    if (held.pair != pair) {
      done(false, "the match node is another pair's");
      return true;
    }
    if (held.at != 0 && unixNow_() - held.at >= life_.count() / 2) return false;
    done(true, "");
    return true;
  };
  if (auto held = live(name)) {
    if (!settled(*held)) write(pair, std::move(done));
    return;
  }
  readServiceEntry(db_, kServiceMatchesKey, name,
                   [this, pair, name, settled, done = std::move(done)](const ReadResult& r) mutable {
                     if (!r) return done(false, "the service can't record the pair now");
                     if (auto held = storedPairing(*r); held && !expired(*r, unixNow_(), life_)) {
                       const Known known{held->first, held->second};
                       remember(name, known);
                       if (settled(known)) return;
                     }
                     write(pair, std::move(done));
                   });
}

void MatchPairs::write(const Pair& pair, std::function<void(bool, const std::string&)> done) {
  const std::string name = pair.first + pair.second;
  const int64_t now = unixNow_();
  db_.reference(serviceEntryPath(kServiceMatchesKey, name))
      .update(
          [pair, now, life = life_](const TreeSnapshot& held) -> std::optional<TreeValue> {
            const auto stored = storedPairing(held);
            if (stored && stored->first != pair && !expired(held, now, life)) return std::nullopt;
            return TreeValue()
                .with("player1", TreeValue::text(pair.first))
                .with("player2", TreeValue::text(pair.second))
                .with("at", TreeValue::integer(now));
          },
          [this, pair, name, done = std::move(done)](const UpdateResult& result) {
            const auto held = storedPairing(result.value);
            if (!result.stored || !held) return done(false, "the service can't record the pair now");
            remember(name, Known{held->first, held->second});
            done(held->first == pair, held->first == pair ? "" : "the match node is another pair's");
          });
}

void MatchPairs::pairOf(const std::string& matchNode, std::function<void(bool, const std::optional<Pair>&)> done) {
  if (auto held = live(matchNode)) return done(true, held->pair);
  readServiceEntry(db_, kServiceMatchesKey, matchNode, [this, matchNode, done = std::move(done)](const ReadResult& r) {
    if (!r) return done(false, std::nullopt);
    const auto held = storedPairing(*r);
    if (!held || expired(*r, unixNow_(), life_)) return done(true, std::nullopt);
    remember(matchNode, Known{held->first, held->second});
    done(true, held->first);
  });
}

}  // namespace quorvalle::server
