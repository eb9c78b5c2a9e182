// RecordingRoundPosts: what the rounds post, for tests. Keeps every call in order as one line
// ("postPercentage letters"), and the last post of each kind with its data, so a test can check
// that a round handed on what its receiver needs. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "community/round_posts.h"
#include "rounds/common/testing/call_log.h"

namespace quorvalle::rounds::testing {


class RecordingRoundPosts final : public community::RoundPosts, public CallLog {
 public:
  // Posts nothing, so no weekly total comes back.
  std::optional<int> postResult(const community::ResultPost& p) override {
    note("postResult", p.game);
    lastResult = p;
    return std::nullopt;
  }
  void postPercentage(const community::PercentagePost& p) override {
    note("postPercentage", p.game);
    lastPercentage = p;
  }
  void postBadges(const community::BadgePost& p) override {
    calls.push_back("postBadges");
    lastBadges = p;
  }
  void postComboScore(const community::ComboScorePost& p) override {
    calls.push_back("postComboScore");
    lastComboScore = p;
  }
  void postHallOfFame(Game g, bool repair) override {
    note(repair ? "repairHallOfFame" : "postHallOfFame", g);
  }
  void offerPostButton(const community::GamePost& p) override {
    note("offerPostButton", p.game);
    lastGamePost = p;
  }
  void postGame() override { calls.push_back("postGame"); }
  void addWordToDictionary(const std::string& word) override {
    calls.push_back("addWordToDictionary " + word);
  }
  void showComboChallengeResults() override { calls.push_back("showComboChallengeResults"); }

  std::optional<community::ResultPost> lastResult;
  std::optional<community::PercentagePost> lastPercentage;
  std::optional<community::BadgePost> lastBadges;
  std::optional<community::ComboScorePost> lastComboScore;
  std::optional<community::GamePost> lastGamePost;
};

}  // namespace quorvalle::rounds::testing
