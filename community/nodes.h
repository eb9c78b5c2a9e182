// Every community node of the tree database, written once: the kinds of daily challenge, posted
// game and board; the path of each node below the community's base (the database root in the game,
// a node of a test's own in tests); the values the posts write; and the readers that turn a
// snapshot back into records and entries, skipping whatever is malformed.
// CommunityNodes is a plain value (it holds a DatabaseReference); the readers are pure functions.
// Any thread may build paths and values; the database's own threading rules apply to their use.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "community/formats.h"
#include "community/records.h"
#include "vocabulary/game_kinds.h"
#include "platform/culture.h"
#include "platform/treedb/tree_database.h"

namespace quorvalle::community {

// Where a daily challenge with a day game (one of kDayGameChallenges) is stored.
struct ChallengeInfo {
  std::string_view root;        // the day nodes
  std::string_view weeklyRoot;  // the week's best player
  std::string_view totalKey;    // the preference key of the player's weekly total
};
const ChallengeInfo& challengeInfo(Challenge kind);

class CommunityNodes {
 public:
  CommunityNodes() = default;
  // `base` is the node the community roots hang from: the database's root in the game.
  explicit CommunityNodes(DatabaseReference base) : base_(std::move(base)) {}

  // Daily challenges: root / day / (LettersToSubmit | NumbersToSubmit), root / day / players /
  // name.
  DatabaseReference challengeRoot(Challenge kind) const;
  DatabaseReference challengeDay(Challenge kind, int dayOfYear) const;
  DatabaseReference challengeSubmitted(Challenge kind, int dayOfYear) const;
  DatabaseReference challengePlayer(Challenge kind, int dayOfYear, std::string_view displayname,
                                    std::string_view localeVal) const;
  DatabaseReference weeklyBest(Challenge kind, std::string_view weekKey) const;
  // The day keys carry no year: a challenge day holds its year in a child of its own, root /
  // day / year.
  DatabaseReference challengeDayYear(Challenge kind, int dayOfYear) const;

  // Posted games: LettersAndroid / id, NumbersAndroid / id.
  DatabaseReference postedRoot(Game kind) const;
  DatabaseReference postedGame(Game kind, std::string_view gameid) const;

  // Combo challenge boards: (Advanced)ComboChallengeNew / day / playerKey.
  DatabaseReference comboRoot(bool advanced) const;
  DatabaseReference comboDay(bool advanced, int dayOfYear) const;
  DatabaseReference comboPlayer(bool advanced, int dayOfYear, std::string_view playerKey) const;
  // Every child of a combo, badges or percentage day is a player's entry, so their days' years
  // live in a sibling root: (Advanced)ComboChallengeNewYears, BadgesNewYears, PercentageNewYears
  // / day = the year in decimal.
  DatabaseReference comboYears(bool advanced) const;
  DatabaseReference comboDayYear(bool advanced, int dayOfYear) const;
  DatabaseReference badgesDayYear(int dayOfYear) const;
  DatabaseReference percentageDayYear(int dayOfYear) const;

  // Badges: BadgesNew / day / playerKey. Percentages: PercentageNew / day / type / level /
  // playerKey.
  DatabaseReference badgesRoot() const;
  DatabaseReference badgesDay(int dayOfYear) const;
  DatabaseReference badgesPlayer(int dayOfYear, std::string_view playerKey) const;
  DatabaseReference percentageRoot() const;
  DatabaseReference percentageDay(int dayOfYear) const;
  DatabaseReference percentagePlayer(int dayOfYear, int type, int levelSlot,
                                     std::string_view playerKey) const;

  // Halls of fame: halloffamenewest / (letters | numbers | conundrum) / playerKey.
  DatabaseReference hallOfFame(Game kind) const;
  DatabaseReference hallOfFamePlayer(Game kind, std::string_view playerKey) const;

  // The words the online dictionary credited, for the next word lists: wordsToAdd / push key.
  DatabaseReference wordsToAdd() const;

 private:
  DatabaseReference base_;
};

// ---- values the posts write ------------------------------------------------------------------

// A posted game: its result lines (best first), its nine letters or seven numbers, its players.
TreeValue postedGameValue(Game kind, const TextList& lines, const TextList& submitted,
                          const TextList& players);

// ---- readers ---------------------------------------------------------------------------------
// Each takes what a read delivered and keeps only well-formed data: a node without its letters or
// numbers, with fewer result lines than players, or with a branch where a text belongs is left out.

// The nine letters (children "0".."8") or seven numbers ("0".."6") of a game or day node.
std::optional<TextList> readSubmitted(const TreeSnapshot& node, Game kind);

// One daily-challenge day node: gameid = its key, the day's letters or numbers, and one player per
// child of "players" whose value is a text (players in key order, words ranked best first: by the
// culture for letters, naturally for numbers). Empty when the day has no well-formed letters or
// numbers.
std::optional<lettersModel> readLettersChallengeDay(const TreeSnapshot& day,
                                                    const Culture& culture);
std::optional<numbersModel> readNumbersChallengeDay(const TreeSnapshot& day,
                                                    const Culture& culture);

// One posted game: gameid = its key, its letters or numbers, players "0".."m-1" and as many result
// lines, in the stored order. Empty when any of them is missing or not a text.
std::optional<lettersModel> readPostedLettersGame(const TreeSnapshot& game);
std::optional<numbersModel> readPostedNumbersGame(const TreeSnapshot& game);

// A board: one entry per child whose value is a text of the board's form (value, blank, key;
// badges without the blank), ranked best first.
TextList readBoard(const TreeSnapshot& node, const Culture& culture, BoardKind kind);

// A day's year marker as read: its text; empty when there is none. A marker holding children
// reads as a text no year has, so the day counts as another year's.
std::optional<std::string> readYearMarker(const TreeSnapshot& marker);

// The node as a value to write back as it is, for a rewrite that keeps it.
TreeValue valueOf(const TreeSnapshot& node);

// The keys of a hall of fame, in key order.
TextList readHallOfFame(const TreeSnapshot& node);

}  // namespace quorvalle::community
