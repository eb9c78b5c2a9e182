// CommunityRoundHandOff: the rounds' hand-off of the game's devices. What a round posts goes to
// the community layer (community::Community): replayed posted games' and daily challenges' results
// with the weekly totals, new posted games, percentages, badges, the combo challenge board and the
// hall-of-fame entry, whose arrival opens the "hallOfFame" scene over the round, and the words the
// online dictionary credited; after a daily combo challenge the results scene opens.
// One per device, owned by the device; it must not outlive the device's services. Main thread only.
//
// The hall-of-fame entry:
//
//   postHallOfFame(game, repair=false): watch halloffamenewest/<game>, then write the entry
//     -> a key arrives that the cached hall of fame lacks: it joins the list, the watch ends,
//        "hallOfFame" opens on top of whatever scene is shown, on the game's tab
//   postHallOfFame(game, repair=true): the entry is written again; nothing is watched or opened
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/treedb/tree_database.h"
#include "rounds/common/round_hand_off.h"

namespace quorvalle::engine {
class Device;
}

namespace quorvalle::app {

class CommunityRoundHandOff final : public rounds::RoundHandOff {
 public:
  // `device` must already hold its SharedState, PreferenceStore, community::Caches and
  // community::Community; they are looked up when a call needs them.
  explicit CommunityRoundHandOff(engine::Device& device);
  CommunityRoundHandOff(const CommunityRoundHandOff&) = delete;
  CommunityRoundHandOff& operator=(const CommunityRoundHandOff&) = delete;

  void postResult(const rounds::ResultPost& post) override;
  void postPercentage(const rounds::PercentagePost& post) override;
  void postBadges(const rounds::BadgePost& post) override;
  void postComboScore(const rounds::ComboScorePost& post) override;
  void postHallOfFame(Game game, bool repair) override;

  // The offered game is kept until the post button posts it (postGame, postOfferedGame()).
  void offerPostButton(const rounds::GamePost& post) override;
  // The post button's press: the posted games of the game's type are read afresh, then the
  // offered game is posted.
  void postGame() override;
  void addWordToDictionary(const std::string& word) override;
  // After a daily combo challenge: the results scene shows today's combo board.
  void showComboChallengeResults() override;

  // What the post button does when pressed: posts the game offered last (once; a second press
  // posts nothing). Returns the new game's id; empty when nothing was posted.
  std::string postOfferedGame();
  // The game the round offered to post, until it is posted or the next round offers another.
  const std::optional<rounds::GamePost>& offeredGame() const { return offered_; }
  // The hall of fame of `game` is being watched for the player's arrival.
  bool watchingHallOfFame(Game game) const;

 private:
  bool boardsOpen() const;  // the online services are ready in this process
  void hallOfFameArrived(Game game, const std::string& key);

  engine::Device& device_;
  std::optional<rounds::GamePost> offered_;
  std::array<ListenerHandle, 3> hallOfFameWatch_;  // letters, numbers, conundrum
};

}  // namespace quorvalle::app
