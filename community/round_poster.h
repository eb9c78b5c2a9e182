// RoundPoster: the community's side of what the rounds hand on (RoundPosts), one step per round
// result: which result line (the replayer's or the poster's own), which totals (a daily
// challenge's weekly total and best), which boards (percentages and badges while the online
// services are ready, the combo board, the hall of fame) — then the screen that follows, through
// PostScreens. One per device, beside the Community it posts through; it must not outlive the
// Community, its Caches or the screens. Main thread only.
//
// The hall-of-fame entry:
//
//   postHallOfFame(game, repair=false): watch halloffamenewest/<game>, then write the entry
//     -> a key arrives that the cached hall of fame lacks: it joins the list, the watch ends,
//        the hall of fame opens over the scene shown, on the game's tab
//   postHallOfFame(game, repair=true): the entry is written again; nothing is watched or opened
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "community/caches.h"
#include "community/community.h"
#include "community/round_posts.h"
#include "platform/log.h"
#include "platform/treedb/tree_database.h"

namespace quorvalle::community {

class RoundPoster final : public RoundPosts {
 public:
  // `boardsOpen`: the online services are ready in this process (the percentage and badge boards
  // take a post only then).
  RoundPoster(Community& community, Caches& caches, PostScreens& screens, Log& log,
              std::function<bool()> boardsOpen);
  RoundPoster(const RoundPoster&) = delete;
  RoundPoster& operator=(const RoundPoster&) = delete;

  std::optional<int> postResult(const ResultPost& post) override;
  void postPercentage(const PercentagePost& post) override;
  void postBadges(const BadgePost& post) override;
  void postComboScore(const ComboScorePost& post) override;
  void postHallOfFame(Game game, bool repair) override;

  // The offered game is kept until the post button posts it (postGame, postOfferedGame()).
  void offerPostButton(const GamePost& post) override;
  // The post button's press: the posted games of the game's type are read afresh, then the
  // offered game is posted.
  void postGame() override;
  void addWordToDictionary(const std::string& word) override;
  void showComboChallengeResults() override;

  // What the post button does when pressed: posts the game offered last (once; a second press
  // posts nothing). Returns the new game's id; empty when nothing was posted.
  std::string postOfferedGame();
  // The game the round offered to post, until it is posted or the next round offers another.
  const std::optional<GamePost>& offeredGame() const { return offered_; }
  // The hall of fame of `game` is being watched for the player's arrival.
  bool watchingHallOfFame(Game game) const;

 private:
  // The player's result line: letters the word's length and the word; numbers the score and the
  // calculation (`postersOwnLine`: the poster's own line of a new posted game).
  std::string resultLine(Game game, const RoundAnswer& answer, bool postersOwnLine) const;
  void hallOfFameArrived(Game game, const std::string& key);

  Community& community_;
  Caches& caches_;
  PostScreens& screens_;
  Log& log_;
  std::function<bool()> boardsOpen_;
  std::optional<GamePost> offered_;
  std::array<ListenerHandle, 3> hallOfFameWatch_;  // letters, numbers, conundrum
};

}  // namespace quorvalle::community
