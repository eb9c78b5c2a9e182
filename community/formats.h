// The text formats of the community nodes, written once: day and week keys and the day slot of a
// daily node, result lines, board values and entries, weekly-best texts, percentages, and the
// ranking of boards and result lines. Pure functions of their arguments; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "community/records.h"
#include "vocabulary/game_kinds.h"
#include "platform/clock.h"
#include "platform/culture.h"

namespace quorvalle::community {

// ---- days and weeks --------------------------------------------------------------------------

// The daily nodes' key: the UTC day of the year in plain decimal ("7", "365").
std::string dayKey(int dayOfYear);

// A decimal text of at most nine ASCII digits, nothing else ("007" reads 7); empty otherwise.
std::optional<int> parseCount(std::string_view text);

// Where a daily node's key puts it, seen on day `dayOfYear`. Keys carry no year: a key after
// today is a day of last year, so it is old (never this week's, removed by the maintenance) like a
// key seven or more days back. A key that is not a day number at all is malformed: skipped, and
// left alone by the maintenance.
struct DayPlace {
  enum class Age { kInWindow, kOld, kMalformed };
  Age age = Age::kMalformed;
  int slot = -1;  // 0 (today) .. 6 when kInWindow, else -1
};
DayPlace placeDay(int dayOfYear, std::string_view key);

// The slot 0..6 of a daily node's key (today minus the key's day), empty when it is not in the
// window.
std::optional<int> challengeDaySlot(int dayOfYear, std::string_view key);

// The year of the latest day on or before `now` whose day of the year is `dayOfYear`: the year a
// day held by the game belongs to (this year's, or last year's just after New Year).
int yearOfDay(int dayOfYear, UtcTime now);

// A day node's year marker (its text the year in decimal): true when it names another year than
// `year`. No marker (a node from before the markers) is this year's.
bool markedOtherYear(const std::optional<std::string>& marker, int year);

// The weekly nodes' key: the week of the year of `now` under the culture's rule, in decimal.
std::string weekOfYearKey(const Culture& culture, UtcTime now);

// The running weekly total of a daily-challenge kind after a result of `yourScore`. It starts
// again on the culture's first day of the week and when the kind was last finished (a UTC day of
// the year; 0 = never) outside the current week. Days are UTC days, like the day keys; a
// last-played day after today is last year's, unless `lastPlayedYear` (0: not known) says which
// year it was. Clamped to 0 .. INT32_MAX.
int weeklyChallengeTotal(int previousTotal, int lastPlayedDay, int yourScore,
                         const Culture& culture, UtcTime now, int lastPlayedYear = 0);

// ---- names and keys --------------------------------------------------------------------------

// Names the boards, halls of fame, combo and match nodes: the display name then the region code.
std::string playerKey(std::string_view displayname, std::string_view localeVal);
// Names a player in a daily-challenge day: the display name, a blank, the region code.
std::string challengePlayerKey(std::string_view displayname, std::string_view localeVal);
// A name holding one of [ ] $ # . / can't name a database node: nothing is posted for it.
bool hasForbiddenCharacter(std::string_view displayname);
// "Anon" (no name yet) and "notoleaderboards" (opted out) post nothing where a name is needed.
bool isNamedPlayer(std::string_view displayname);

// ---- result lines ----------------------------------------------------------------------------

// "7  BRACKETS  Ann GB": the word's length, two blanks, the word, two blanks, name, blank, region.
// No word gives "0" and an empty word.
std::string lettersResultLine(std::string_view answer, std::string_view displayname,
                              std::string_view localeVal);

// A numbers line. Above 4 points: "10  75*4 = 300  Ann GB" (score, calculation " = " result);
// otherwise "0 : Not Found  Ann GB", or for the poster's own line of a new posted game
// "<score>  Not Found  Ann GB".
std::string numbersResultLine(int yourScore, std::string_view calculation, std::string_view result,
                              bool postersOwnLine, std::string_view displayname,
                              std::string_view localeVal);

// ---- board values and entries ----------------------------------------------------------------

// `value` in decimal with at least `width` digits ("D3": 87 -> "087"); a negative value keeps its
// sign before the padding.
std::string zeroPadded(int64_t value, int width);

// The badges board value: the total with at least five digits and one blank ("00012 ").
std::string badgeValue(int totalBadges);
// The combo challenge board value: the score with at least three digits and one blank ("087 ").
std::string comboScoreValue(int yourComboScore);
// The weekly-best text: the total with at least two digits, then the player key ("07AnnGB").
std::string weeklyBestText(int total, std::string_view playerKey);
// A weekly-best text read back: the total it opens with (its whole leading number: "126AnnGB"
// holds 126, "07AnnGB" 7) and the player key after it. Empty when it does not open with a total
// of at least two digits.
struct WeeklyBest {
  int64_t total = 0;
  std::string_view playerKey;
};
std::optional<WeeklyBest> parseWeeklyBest(std::string_view text);
// The week's best after a weekly total of `total` by `playerKey`: the new text when the total is
// higher than the one `stored` holds (or `stored` holds none), else empty (the stored one stays).
std::optional<std::string> beatenWeeklyBest(std::string_view stored, int total,
                                            std::string_view playerKey);


// The percentage against the device, truncated toward zero, computed in 64-bit integers (never
// out of range). With a device score of 0: letters 0, numbers 100, conundrum your × 10, word mix
// `wordmixSolved` × 100, combo 100 (as the combo score dialog shows it); a score of 0 gives 0.
// Clamped to 0 .. 99999999.
int64_t percentageAgainstDevice(Game type, int64_t yourScore, int64_t deviceScore,
                                int64_t wordmixSolved = 0);
// The board value: the percentage with four (letters, combo) or five digits, then "%".
std::string percentageValue(Game type, int64_t percentage);
// The level slot a post goes under: the level minus 1 (0..4) for letters, numbers and conundrum,
// clamped to 0..4; always 0 for word mix and combo.
int percentageLevelSlot(Game type, int level);

// The three kinds of board, by the form of the values their writers store.
enum class BoardKind { kBadges, kPercentage, kCombo };
// Whether a board value has its writer's form: one digit or more, then one blank (badges, combo)
// or "%" (percentages), and nothing else. Anything else another device stored would sort above
// every real entry, so the boards leave it out.
bool wellFormedBoardValue(std::string_view value, BoardKind kind);

// A board entry: value then key — with one blank between them, except on the badges board whose
// value already ends in one.
std::string scoreEntry(std::string_view value, std::string_view key, bool badges = false);
// The player key of a combo board entry (from character 5 on); empty when the entry is too short.
std::optional<std::string_view> comboEntryKey(std::string_view entry);

// ---- ranking ---------------------------------------------------------------------------------

// Sorts ascending by the culture and reverses: the highest zero-padded value first (boards, and
// letters result lines: the longest word first).
void rankByCulture(TextList& lines, const Culture& culture);
// Sorts ascending in natural order and reverses: numbers result lines, 10 before 7.
void rankNaturally(TextList& lines, const Culture& culture);

}  // namespace quorvalle::community
