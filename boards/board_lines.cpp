/*
 * Turns cached community texts into display-ready labels, rows and flag codes. It rests on two
 * cuts: the last two characters of a text are its region, and what remains may then lose the zeros
 * that pad its value. The board and result builders hand their cut text to entryRow, which escapes
 * it and adds the flag, or blanks a placeholder; champion labels go through lineOf in the same
 * way, and posted games are filtered and worded by one shared template. Nothing is kept between
 * calls except constant tables, so the functions can be called in any order.
 */
#include "boards/board_lines.h"

#include <algorithm>

#include "engine/rich_text.h"

namespace quorvalle::boards {

using community::Caches;
using engine::escapeRichText;

// ---- cuts ---------------------------------------------------------------------------------

std::string regionCode(std::string_view text) {
  // The length test comes first because size() is unsigned: for a one-character text, size() - 2
  // would wrap to a huge position and substr would throw.
  return text.size() < 2 ? std::string() : std::string(text.substr(text.size() - 2));
}

std::string_view withoutRegion(std::string_view text) {
  // The result is a view into the caller's text, so it must not outlive that text; callers that
  // keep it copy it into a string.
  return text.size() < 2 ? std::string_view() : text.substr(0, text.size() - 2);
}

std::string shownEntry(std::string_view entry) {
  // The region goes first, so the search for zeros sees the value and name alone. "00000AU"
  // becomes "00000", holds no other character and gives "". "000 playerAU" becomes " player", with
  // its leading space kept; comboResultRows relies on that space.
  std::string_view shown = withoutRegion(entry);
  const size_t first = shown.find_first_not_of('0');
  return first == std::string_view::npos ? std::string() : std::string(shown.substr(first));
}

std::string weeklyChampionName(std::string_view text) {
  // The whole total goes: a champion of 126 points is no "6Kestrel".
  const std::optional<community::WeeklyBest> best = community::parseWeeklyBest(text);
  // The player key still ends in the region code, so it is cut here as well; the name is copied
  // into a string before the parsed record goes out of scope.
  return best ? std::string(withoutRegion(best->playerKey)) : std::string();
}

// ---- the hub's champions ------------------------------------------------------------------

const ChampionInfo& championInfo(Champion champion) {
  // By championIndex: badges, then the challenges in their order.
  static const ChampionInfo kInfo[kChampionCount] = {
      {"badges", "badgesflag", "Today's daily badges champion "},
      {"letters", "lettersflag", "This weeks letter challenge champion "},
      {"advancedletters", "Advancedlettersflag", "This weeks advanced letter challenge champion "},
      {"numbers", "numbersflag", "This weeks number challenge champion "},
      {"advancednumbers", "Advancednumbersflag", "This weeks advanced number challenge champion "},
      {"supremenumbers", "supremenumbersflag", "This weeks supreme number challenge champion "},
      {"advancedsupremenumbers", "Advancedsupremenumbersflag",
       "This weeks advanced supreme number challenge champion "},
      {"combo", "comboflag", "Current combo challenge champion "},
      {"advancedcombo", "Advancedcomboflag", "Current advanced combo challenge champion "},
  };
  // The rows are found by position alone, so their order must follow championIndex: a challenge
  // added or moved in the enum needs the same change here, or labels and flags are paired with the
  // wrong champion.
  return kInfo[championIndex(champion)];
}

namespace {

constexpr const char* kBadgesPlaceholderRow = "00000 player AU";

// An empty champion stands for badges, so it is tested before being dereferenced.
bool weekly(Champion champion) { return champion && hasDayGame(*champion); }

const std::string* weeklySource(Champion champion, const Caches& c) {
  // The pointer leads into the caches and is good only while they stay unchanged.
  return weekly(champion) ? &c.bestWeekly(*champion) : nullptr;
}

// The first entry of a board, when there is one.
const std::string* firstEntry(Champion champion, const Caches& c) {
  // Weekly champions must be ruled out before this call: whatever is neither badges nor the
  // advanced combo is read from the plain combo board below.
  if (champion == kBadgesChampion) return c.badgesData.empty() ? nullptr : &c.badgesData.front();
  const community::SlotLists& board = c.combo(champion == Challenge::advancedCombo);
  // Yesterday's board: the champion of the finished challenge, not of today's running one.
  if (board.size() < 2 || !board[1] || board[1]->empty()) return nullptr;
  return &board[1]->front();
}


// The flag of an entry: none for the "No Players Yet" placeholder, whose last two letters are no
// region's.
std::string flagOf(std::string_view entry) {
  // Without this test the placeholder would give the region "et".
  return entry == community::kNoPlayersYet ? std::string() : regionCode(entry);
}

// The texts that stand in a champion's source while nobody holds the title: the caches' own
// placeholders, and the badges row the database may hold.
bool unclaimed(std::string_view source) {
  return source == community::kNoPlayersYet || source == community::kWeeklyBestPlaceholder ||
         source == kBadgesPlaceholderRow;
}

ChampionLine lineOf(Champion champion, std::string_view source) {
  // An unclaimed title names nobody and shows no flag.
  if (unclaimed(source)) return {championInfo(champion).prefix, ""};
  // The two kinds of source open differently: a weekly text has its total directly before the
  // name, which is dropped, while a badges or combo entry has a padded value, which stays visible
  // without its zeros. The flag is taken from the uncut source, since the shown text has already
  // lost its region.
  const std::string shown = weekly(champion) ? weeklyChampionName(source) : shownEntry(source);
  return {championInfo(champion).prefix + escapeRichText(shown), flagOf(source)};
}

}  // namespace

std::optional<ChampionLine> championLine(Champion champion, const Caches& caches) {
  // The weekly source is tried first because firstEntry can only tell badges and combo boards
  // apart.
  if (const std::string* weekly = weeklySource(champion, caches)) return lineOf(champion, *weekly);
  if (const std::string* entry = firstEntry(champion, caches)) return lineOf(champion, *entry);
  return std::nullopt;
}

std::string championPlaceholder(Champion champion) {
  // Each branch passes a text that unclaimed() recognises, so lineOf returns the bare prefix.
  if (champion == kBadgesChampion) return lineOf(champion, kBadgesPlaceholderRow).text;
  if (!weekly(champion)) return lineOf(champion, community::kNoPlayersYet).text;
  return lineOf(champion, community::kWeeklyBestPlaceholder).text;
}

// ---- the board results' menus and boards ----------------------------------------------------

BoardChoice boardForTag(std::string_view tag) {
  static const struct {
    const char* tag;
    BoardChoice choice;
  } kBoards[] = {
      {"badges", {Board::kBadges}},
      {"percentageresults", {Board::kPercentages}},
      {"letterschallenge", {Board::kChallenge, Challenge::letters}},
      {"advancedletters", {Board::kChallenge, Challenge::advancedLetters}},
      {"numberschallenge", {Board::kChallenge, Challenge::numbers}},
      {"advancednumbers", {Board::kChallenge, Challenge::advancedNumbers}},
      {"supremenumberschallenge", {Board::kChallenge, Challenge::supremeNumbers}},
      {"advancedsupremenumbers", {Board::kChallenge, Challenge::advancedSupremeNumbers}},
      {"combochallenge", {Board::kCombo}},
      {"advancedcombo", {Board::kAdvancedCombo}},
  };
  // The tag must match exactly, including case. Rows without a challenge keep the default kind,
  // which has meaning only for kChallenge.
  for (const auto& b : kBoards)
    if (tag == b.tag) return b.choice;
  return {};
}

std::vector<std::string> dayMenuLabels(UtcTime now) {
  static const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  const int today = utcDate(now).weekday;
  std::vector<std::string> labels{"Current Game"};
  // Adding 7 keeps the index from going negative. With today = 2 (Tuesday), back = 1 gives 8 - 2 =
  // 6 + 2 = 8 % 7 = 1, Monday, and back = 6 gives 3, Wednesday; on a Sunday, back = 6 gives 1,
  // Monday.
  for (int back = 1; back <= 6; ++back) labels.push_back(kWeekdays[(today - back + 7) % 7]);
  return labels;
}

namespace {

// A board row that shows its text (escaped) and its entry's flag, or nothing when the text is one
// of the placeholders the database may hold.
BoardRow entryRow(std::string_view entry, std::string_view shown, bool placeholder) {
  // An empty row is returned rather than none, so the rows keep the same positions as their
  // entries.
  if (placeholder || shown.empty()) return {};
  return {escapeRichText(shown), flagOf(entry)};
}

}  // namespace

std::vector<BoardRow> badgesRows(const TextList& entries) {
  std::vector<BoardRow> rows;
  rows.reserve(entries.size());
  for (const std::string& e : entries) rows.push_back(entryRow(e, shownEntry(e), e == kBadgesPlaceholderRow));
  return rows;
}

std::vector<BoardRow> percentageRows(const std::optional<TextList>& slot) {
  std::vector<BoardRow> rows;
  if (!slot) return rows;
  for (const std::string& e : *slot) {
    const std::string shown = shownEntry(e);
    // The placeholder is recognised after the cuts, whatever its padding: "00% Player AU" loses
    // "AU", then its zeros, and leaves "% Player ".
    rows.push_back(entryRow(e, shown, shown == "% Player "));
  }
  return rows;
}

std::vector<BoardRow> comboRows(const std::optional<TextList>& slot) {
  std::vector<BoardRow> rows;
  if (!slot) return rows;
  // Both placeholders are compared with the uncut entry, because they carry no region: the cuts
  // would turn "000 player" into " play".
  for (const std::string& e : *slot)
    rows.push_back(entryRow(e, shownEntry(e), e == "000 player" || e == community::kNoPlayersYet));
  return rows;
}

std::vector<BoardRow> challengeRows(const TextList& players, const TextList& words) {
  // The shorter list sets the row count, so a record whose lists differ in length is never read
  // past its end.
  const size_t n = std::min(players.size(), words.size());
  const bool placeholder = !players.empty() && players.front() == community::kNoPlayersYet;
  std::vector<BoardRow> rows(n);
  if (placeholder) return rows;
  // Only the region is cut here, not leading zeros: in a line such as "0 : Not Found  Kestrel GB"
  // the zero is the result itself.
  for (size_t c = 0; c < n; ++c) rows[c] = entryRow(words[c], withoutRegion(words[c]), false);
  return rows;
}

bool todayLocked(int slot, int lastPlayedDay, int dayOfYear, int lastPlayedYear, int year) {
  const bool lastYear = lastPlayedYear != 0 && year != 0 && lastPlayedYear != year;
  // Slots other than 0 are never locked. For slot 0, day 40 against day 40 is open within one
  // year, but locked when the years are known and differ.
  return slot == 0 && (lastPlayedDay != dayOfYear || lastYear);
}

// ---- hall of fame ---------------------------------------------------------------------------

std::vector<BoardRow> hallOfFameRows(const TextList& keys, Game tab) {
  if (keys.empty()) {
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added game.
    switch (tab) {
      case Game::letters: return {{"No Letter hall of famers yet!", ""}};
      case Game::numbers: return {{"No Numbers hall of famers yet!", ""}};
      case Game::conundrum:
      case Game::wordMix:
      case Game::combo: return {{"No Conundrum hall of famers yet!", ""}};
    }
  }
  std::vector<BoardRow> rows;
  rows.reserve(keys.size());
  for (const std::string& k : keys) rows.push_back({escapeRichText(withoutRegion(k)), regionCode(k)});
  return rows;
}

// ---- posted games ---------------------------------------------------------------------------

namespace {

// The best score a row shows: the leading characters of the best line (the word's length, or the
// numbers score); empty when there is no line.
std::string bestScore(const TextList& words, size_t length) {
  // front() on an empty list is undefined, hence the test. A line shorter than the wanted length
  // is returned whole, as substr stops at its end.
  if (words.empty()) return {};
  return std::string(std::string_view(words.front()).substr(0, length));
}

template <class Model>
std::vector<PostedRow> rowsOf(const std::vector<Model>& games, std::string_view displayname, bool played,
                              size_t scoreLength) {
  std::vector<PostedRow> rows;
  if (displayname.empty()) return rows;
  for (size_t i = 0; i < games.size(); ++i) {
    const Model& g = games[i];
    // Games of the other view are skipped without renumbering. If the second of three games is
    // played, the unplayed view shows games 1 and 3, with indexes 0 and 2.
    if (holdsPlayer(g.players, displayname) != played) continue;
    const std::string n = std::to_string(i + 1);
    const std::string p = std::to_string(g.players.size());
    const std::string best = bestScore(g.words, scoreLength);
    // Nobody who played it scored: the best line begins with "0" (or there is none).
    const bool unsolved = best.empty() || best.front() == '0';
    const std::string poster = g.players.empty() ? std::string() : escapeRichText(g.players.front());
    // The row has two lines. An unplayed third game with two players and the best "7" reads "Play
    // game 3 Players : 2", then " Best Score : 7 Post by : " and the first player's name.
    std::string text = (played ? "Played game " : "Play game ") + n + " Players : " + p + "\n ";
    if (unsolved)
      text += played ? "<color=red>Unsolved</color> View Results" : "<color=red>Unsolved</color>  Post by : " + poster;
    else
      text += "Best Score : " + escapeRichText(best) + (played ? " View Results" : " Post by : " + poster);
    rows.push_back({g.gameid, int(i), std::move(text)});
  }
  return rows;
}

}  // namespace

std::vector<PostedRow> postedRows(const std::vector<community::lettersModel>& games, std::string_view displayname,
                                  bool played) {
  return rowsOf(games, displayname, played, 1);
}

std::vector<PostedRow> postedRows(const std::vector<community::numbersModel>& games, std::string_view displayname,
                                  bool played) {
  // Two characters are enough for a score of 10. "0 : Not Found" is cut to "0 ", which still
  // begins with "0" and so counts as unsolved.
  return rowsOf(games, displayname, played, 2);
}

// ---- results --------------------------------------------------------------------------------

std::vector<BoardRow> postedResultRows(const TextList& players, const TextList& words) {
  const size_t n = std::min(players.size(), words.size());
  std::vector<BoardRow> rows(n);
  // The players list only limits the number of rows; text and flag both come from the result line.
  for (size_t i = 0; i < n; ++i) rows[i] = entryRow(words[i], withoutRegion(words[i]), false);
  return rows;
}

std::vector<BoardRow> challengeResultRows(const TextList& players, const TextList& words) {
  const size_t n = std::min(players.size(), words.size());
  std::vector<BoardRow> rows(n);
  // The line is shown uncut, yet its last two characters still choose the flag.
  for (size_t i = 0; i < n; ++i) rows[i] = entryRow(words[i], words[i], false);
  return rows;
}

std::vector<BoardRow> comboResultRows(const TextList& entries) {
  std::vector<BoardRow> rows;
  for (const std::string& e : entries) {
    // This compares the raw entry and drops the row altogether, unlike the test below, which keeps
    // an empty row.
    if (e == "000 player") continue;
    const std::string shown = shownEntry(e);
    // rfind with position 0 can match only at the start, so it is a prefix test: "000 playerAU"
    // shows as " player" and is blanked, while "012 peterAU" shows as "12 peter" and stays.
    rows.push_back(entryRow(e, shown, shown.rfind(" p", 0) == 0 || e == community::kNoPlayersYet));
  }
  return rows;
}

bool holdsPlayer(const TextList& players, std::string_view key) {
  return std::find(players.begin(), players.end(), key) != players.end();
}

}  // namespace quorvalle::boards
