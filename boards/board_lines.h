// The texts and rows of the boards hub, the board results, the hall of fame, the posted-games
// table and the results screen, built from the community caches. Plain code: no scene, no
// device; the scene scripts copy what these return into their objects. Any thread, no state.
//
// Every cut of a text is bounds-checked: a text too short for a cut gives "" and no region, never
// a crash. Names and result lines come from other players, so they are escaped for the rich-text
// mark-up (a name "<color=red>" shows as typed); only the game's own "Unsolved" carries mark-up.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "community/caches.h"
#include "community/nodes.h"
#include "community/records.h"
#include "platform/clock.h"

namespace quorvalle::boards {

using community::TextList;

// ---- cuts ---------------------------------------------------------------------------------

// The last two characters of a board entry, result line or player key: the player's region code.
// "" when the text is shorter than two characters.
std::string regionCode(std::string_view text);
// The text without its last two characters (the region code); "" when it has fewer.
std::string_view withoutRegion(std::string_view text);
// What a board shows of an entry: without the region code, then without the "0" characters at its
// start (the value's padding: "00012 KestrelAU" shows "12 Kestrel"). Not escaped.
std::string shownEntry(std::string_view entry);
// The name in a weekly-best text: without the weekly total it opens with and its last two
// characters (the region code); "" when it is too short or holds no total. Not escaped.
std::string weeklyChampionName(std::string_view text);

// ---- the hub's champions ------------------------------------------------------------------

// A champion on the hub: a daily challenge's (the week's best of the six with a day game,
// yesterday's best of the two combo challenges), or, as none, today's badges champion.
using Champion = std::optional<Challenge>;
inline constexpr Champion kBadgesChampion = std::nullopt;
// Its place among the nine: the badges champion first, then the challenges in their order.
inline constexpr size_t kChampionCount = 9;
constexpr size_t championIndex(Champion champion) { return champion ? 1 + size_t(*champion) : 0; }
// In the order the hub's per-frame step looks at them.
inline constexpr Champion kChampionRefreshOrder[] = {
    Challenge::combo,          Challenge::letters,         Challenge::numbers,
    Challenge::supremeNumbers, Challenge::advancedCombo,   Challenge::advancedLetters,
    Challenge::advancedNumbers, Challenge::advancedSupremeNumbers, kBadgesChampion};

struct ChampionInfo {
  const char* label;   // the label object, whose child text shows the champion
  const char* flag;    // its flag image
  const char* prefix;  // the text before the champion
};
const ChampionInfo& championInfo(Champion champion);

struct ChampionLine {
  std::string text;    // the label's text, the champion escaped
  std::string region;  // the flag's region code ("" shows no flag: also for "No Players Yet")
};
// The label of a champion from the caches; empty when its source is missing or empty (no badges
// entry, no list in yesterday's combo slot, no first entry), so the label stays as it is.
std::optional<ChampionLine> championLine(Champion champion, const community::Caches& caches);
// What the label reads while its source still holds the placeholder: the prefix alone (an
// unclaimed title names nobody and shows no flag).
std::string championPlaceholder(Champion champion);

// ---- the board results' menus and boards ----------------------------------------------------

// The boards the hub's board buttons open, by their tag; kNone for any other tag.
enum class Board { kNone, kBadges, kPercentages, kChallenge, kCombo, kAdvancedCombo };
struct BoardChoice {
  Board board = Board::kNone;
  Challenge kind = Challenge::letters;  // for kChallenge
};
BoardChoice boardForTag(std::string_view tag);

// The day menu: "Current Game", then the English weekday of each of the six UTC days before
// `now` ("Monday" .. "Sunday").
std::vector<std::string> dayMenuLabels(UtcTime now);

// One row of a board: its text (mark-up from outside escaped) and its flag's region code; no
// region: the flag image shows nothing.
struct BoardRow {
  std::string text;
  std::string region;
  bool operator==(const BoardRow&) const = default;
};

// Today's badges: one row per entry; the placeholder row "00000 player AU" shows empty.
std::vector<BoardRow> badgesRows(const TextList& entries);
// A percentage slot (none: no rows); an entry that shows "% Player " shows empty.
std::vector<BoardRow> percentageRows(const std::optional<TextList>& slot);
// A combo day slot (none: no rows); "000 player", the placeholder "No Players Yet" and an entry
// that shows nothing show empty.
std::vector<BoardRow> comboRows(const std::optional<TextList>& slot);
// A challenge day: as many rows as both `players` and `words` hold, row c showing result line c
// without its region code (the rest of the line as it is); the placeholder record ("No Players
// Yet" first) shows its rows empty.
std::vector<BoardRow> challengeRows(const TextList& players, const TextList& words);
// Today's results of a daily challenge are for those who played it today: the "Current Game" day
// (slot 0) of a kind last played on another day shows only this.
inline constexpr const char* kNotPlayedYet = "You haven't played this game yet";
// The same day of last year (`lastPlayedYear` other than `year`; 0 is not known: this year's)
// is no play of today.
bool todayLocked(int slot, int lastPlayedDay, int dayOfYear, int lastPlayedYear = 0, int year = 0);

// ---- hall of fame ---------------------------------------------------------------------------

// One row per player key (the name without its region code, whole: a name that begins with "0"
// keeps it); an empty list gives the tab's one message row, without a flag. `tab`: a game with a
// hall of fame.
std::vector<BoardRow> hallOfFameRows(const TextList& keys, Game tab);

// ---- posted games ---------------------------------------------------------------------------

struct PostedRow {
  std::string gameid;  // what the row's press looks the game up by
  int index = 0;       // the game's place in the list when the row was made (its name, its number)
  std::string text;
};
// The unplayed (`played` false) or played view of the posted games: a game is played when
// `displayname` is exactly one of its players. No rows without a display name. A game whose best
// line starts with "0", or that has no line at all, shows the red "Unsolved".
std::vector<PostedRow> postedRows(const std::vector<community::lettersModel>& games,
                                  std::string_view displayname, bool played);
std::vector<PostedRow> postedRows(const std::vector<community::numbersModel>& games,
                                  std::string_view displayname, bool played);

// ---- results --------------------------------------------------------------------------------

// A posted game's results: as many rows as both lists hold, each line without its region code.
std::vector<BoardRow> postedResultRows(const TextList& players, const TextList& words);
// A daily challenge's results: as many rows as both lists hold, each line whole.
std::vector<BoardRow> challengeResultRows(const TextList& players, const TextList& words);
// A combo challenge's results: "000 player" gives no row; an entry that shows a placeholder
// (" p...") and the placeholder "No Players Yet" show empty, without a flag.
std::vector<BoardRow> comboResultRows(const TextList& entries);
// Whether `key` is exactly one of `players`.
bool holdsPlayer(const TextList& players, std::string_view key);

}  // namespace quorvalle::boards
