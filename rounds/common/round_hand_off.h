// RoundHandOff: what a round hands on to the community — result and game posts, percentage and
// badge posts, the hall-of-fame entry, the post offer and the words the online dictionary
// credited (a live match's steps go through the LiveLink, live_link.h). The rounds decide *when*
// (their rules); the receivers decide *how* (database paths, text formats). One object per device,
// provided by the app's composition (Device::get<RoundHandOff>()); it outlives every scene. Main
// thread only; a receiver that waits for a reply posts its continuation to the device's main-thread
// queue.
//
// Each call carries the data its receiver needs, in the game's own values: the receiver formats
// the lines and keys itself and reads the player's key (`displayname` + `localeVal`) from the
// shared state. The callers check the network and the player's name as the round's rules say;
// a receiver may trust that a call means "post now".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vocabulary/game_kinds.h"

namespace quorvalle::rounds {

// The player's answer as a result line needs it.
struct RoundAnswer {
  int score = 0;            // `yourScore`
  std::string word;         // letters: the answer ("" for no valid word)
  std::string calculation;  // numbers: the calculation label's text ("" for none)
  std::string result;       // numbers: the result label's text
};

// A replayed posted game's result or a daily challenge's result (letters, numbers). The receiver
// posts it, updates the weekly total and best, reads the challenge caches again and opens the
// results scene.
struct ResultPost {
  Game game = Game::letters;
  std::optional<Challenge> challenge;  // none: a posted game replayed, `postedGameIndex` names it
  std::vector<std::string> tiles;  // the nine letters, or the six numbers then the target, as shown
  RoundAnswer answer;
  int dayOfYear = 0;
  int postedGameIndex = 0;  // `gameNumber`, for a posted game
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

class RoundHandOff {
 public:
  virtual ~RoundHandOff() = default;

  // ---- Community posts ----
  virtual void postResult(const ResultPost& post) = 0;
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

}  // namespace quorvalle::rounds
