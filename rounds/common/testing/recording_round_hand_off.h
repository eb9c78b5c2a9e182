// RecordingRoundHandOff: the rounds' hand-off for tests. Keeps every call in order as one line
// ("postPercentage letters"), and the last post of each kind with its data, so a test can check
// that a round handed on what its receiver needs. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "rounds/common/round_hand_off.h"
#include "rounds/common/testing/call_log.h"

namespace quorvalle::rounds::testing {

class RecordingRoundHandOff final : public RoundHandOff, public CallLog {
 public:
  void postResult(const ResultPost& p) override {
    note("postResult", p.game);
    lastResult = p;
  }
  void postPercentage(const PercentagePost& p) override {
    note("postPercentage", p.game);
    lastPercentage = p;
  }
  void postBadges(const BadgePost& p) override {
    calls.push_back("postBadges");
    lastBadges = p;
  }
  void postComboScore(const ComboScorePost& p) override {
    calls.push_back("postComboScore");
    lastComboScore = p;
  }
  void postHallOfFame(Game g, bool repair) override {
    note(repair ? "repairHallOfFame" : "postHallOfFame", g);
  }
  void offerPostButton(const GamePost& p) override {
    note("offerPostButton", p.game);
    lastGamePost = p;
  }
  void postGame() override { calls.push_back("postGame"); }
  void addWordToDictionary(const std::string& word) override {
    calls.push_back("addWordToDictionary " + word);
  }
  void showComboChallengeResults() override { calls.push_back("showComboChallengeResults"); }

  std::optional<ResultPost> lastResult;
  std::optional<PercentagePost> lastPercentage;
  std::optional<BadgePost> lastBadges;
  std::optional<ComboScorePost> lastComboScore;
  std::optional<GamePost> lastGamePost;
};

}  // namespace quorvalle::rounds::testing
