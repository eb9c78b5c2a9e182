// RoundPosts: what a round hands on to the community once it knows a result — a replayed posted
// game's or a daily challenge's result, a new game to post, today's percentage and badge total,
// the combo challenge's final score, the hall-of-fame entry and the words the online dictionary
// credited. The rounds decide *when* (their rules) and say what happened, in the game's own
// values; the community decides what is posted where (result lines, weekly totals, boards, paths).
// One object per device, provided by the composition (Device::get<community::RoundPosts>()); it
// outlives every scene. Main thread only.
//
// The callers check the network and the player's name as the round's rules say; a receiver may
// trust that a call means "post now". What the screen does after a post (the results scene, the
// hall of fame over the round, today's combo board) is the boards' (PostScreens).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vocabulary/game_kinds.h"

namespace quorvalle::community {

// The player's answer as a result line needs it.
struct RoundAnswer {
  int score = 0;            // `yourScore`
  std::string word;         // letters: the answer ("" for no valid word)
  std::string calculation;  // numbers: the calculation label's text ("" for none)
  std::string result;       // numbers: the result label's text
};

// A replayed posted game's result or a daily challenge's result (letters, numbers).
struct ResultPost {
  Game game = Game::letters;
  std::optional<Challenge> challenge;  // none: a posted game replayed
  std::vector<std::string> tiles;  // the nine letters, or the six numbers then the target, as shown
  RoundAnswer answer;
  int dayOfYear = 0;
  // A posted game: the one the table chose (its id, "" when none), else the list's entry at
  // `postedGameIndex` (`gameNumber`).
  std::string chosenGameId;
  int postedGameIndex = 0;
  // A daily challenge: the kind's weekly total so far and the day it was last finished.
  int weeklyTotal = 0;
  int lastPlayedDay = 0;
};

// A new game for others to replay (letters, numbers): what the post button posts when pressed.
struct GamePost {
  Game game = Game::letters;
  std::vector<std::string> tiles;
  RoundAnswer answer;  // the poster's own line
};

// Today's percentage against the device of one game type, from the round's totals.
struct PercentagePost {
  Game game = Game::letters;
  int level = 1;      // the player's level of that type (word mix and combo: 1)
  int yourScore = 0;  // the level's (or lifetime combo) totals
  int deviceScore = 0;
  int solved = 0;  // word mix: `wordmixSolved` (used when the device scored 0)
  int dayOfYear = 0;
};

// Today's badge total.
struct BadgePost {
  int totalBadges = 0;
  int dayOfYear = 0;
};

// A finished daily combo challenge's final score.
struct ComboScorePost {
  bool advanced = false;
  int yourComboScore = 0;
  int dayOfYear = 0;
};

class RoundPosts {
 public:
  virtual ~RoundPosts() = default;

  // ---- Results and boards ----
  // The result is posted, the challenge caches are read again and the results scene follows.
  // Returns a daily challenge's new weekly total, for the round to store under the kind's key;
  // none for a posted game.
  virtual std::optional<int> postResult(const ResultPost& post) = 0;
  virtual void postPercentage(const PercentagePost& post) = 0;
  virtual void postBadges(const BadgePost& post) = 0;
  virtual void postComboScore(const ComboScorePost& post) = 0;
  // The player passed level 5: the entry is written and the hall of fame opens over the round
  // when it arrives. `repair`: the start-of-round repost of a lost entry, which opens nothing.
  virtual void postHallOfFame(Game game, bool repair) = 0;

  // ---- Offers after a round ----
  virtual void offerPostButton(const GamePost& post) = 0;
  // The post button was pressed: the game offered last goes to the posted games (once).
  virtual void postGame() = 0;
  // A challenged word the online dictionary credited (letters, as on the tiles): it joins the
  // words to add to the game's dictionary. Fire and forget.
  virtual void addWordToDictionary(const std::string& word) = 0;
  // After a daily combo challenge, today's combo board.
  virtual void showComboChallengeResults() = 0;
};

// What the screen does after a post: the boards' scenes, opened by name. Main thread only.
class PostScreens {
 public:
  virtual ~PostScreens() = default;
  // A posted game's or a daily challenge's result was posted: the results scene, the round's
  // clock back to 30 seconds.
  virtual void showResults() = 0;
  // The player's hall-of-fame entry arrived: the hall of fame opens over the scene shown, on the
  // game's tab.
  virtual void showHallOfFame(Game game) = 0;
  // A daily combo challenge ended: the results scene shows today's combo board.
  virtual void showComboChallengeResults() = 0;
};

}  // namespace quorvalle::community
