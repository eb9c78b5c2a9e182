// NumbersResult: what follows a numbers round once the clock stops — the scoring of the
// calculation (numbers_scoring.h), the result panel's texts, the progress stored, the totals and
// the level panel, the great job with its share offer, the badge (with the post offer) and coins,
// and the level check. Against a live opponent only the answer is sent. Owned by the numbers
// scene, bound from its bind() with the scene's parts, which outlive it. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "community/round_posts.h"
#include "core/shared_state.h"
#include "engine/script.h"
#include "rounds/common/post_button.h"
#include "rounds/common/match_exchange.h"
#include "rounds/common/result_share.h"
#include "rounds/common/round_notices.h"
#include "rounds/common/round_rewards.h"
#include "rounds/common/round_score_panel.h"
#include "rounds/common/round_skeleton.h"
#include "rounds/numbers/calculation_board.h"
#include "rounds/numbers/calculation_search.h"
#include "rounds/numbers/numbers_scoring.h"

namespace quorvalle::numbers {

// The scene's parts the result shows itself on, and the round's tiles (the six numbers and the
// target) as they are handed on.
struct NumbersResultParts {
  CalculationBoard& board;
  rounds::RoundScorePanel& scores;
  rounds::LevelPanel& levels;
  rounds::RoundNotices& notices;
  rounds::RoundRewards& rewards;
  rounds::ResultButtons& results;
  engine::SceneObject& showNumbers;
  rounds::PostButton& post;
  rounds::ResultShare& share;
  std::function<std::vector<std::string>()> tiles;
  rounds::MatchExchange& exchange;
};

// What the round brings to its scoring besides the board.
struct NumbersPlay {
  int target = 0;
  int awayFromTarget = kNothingSaved;  // the saved calculation's distance
  CalculationSearchResult search;      // the device's final search
  bool swapped = false;                // a number was swapped this round
};

class NumbersResult {
 public:
  void bind(engine::Script& owner, community::RoundPosts& posts, NumbersResultParts parts);

  void score(const NumbersPlay& play);
  // The level check scoring found, shown once (the coin family calls it after its count-up).
  void checkLevels();
  void reset() { pendingLevel_.reset(); }

  // The round's answer as it is handed on (the calculation and answer lines on the board).
  community::RoundAnswer roundAnswer() const;
  void offerPostButton();

 private:
  core::SharedState& state() const;
  bool postedOrDaily() const;
  void recordTotals(const NumbersRoundOutcome& outcome, const NumbersProgress& before);
  void displayGreatJob(const NumbersRoundOutcome& outcome, bool swapped);
  void checkForBadges(const NumbersRoundOutcome& outcome);

  std::optional<NumbersResultParts> parts_;
  engine::Script* owner_ = nullptr;
  community::RoundPosts* posts_ = nullptr;
  std::optional<NumbersLevelCheck> pendingLevel_;
  double dpercentage_ = 0;
};

}  // namespace quorvalle::numbers
