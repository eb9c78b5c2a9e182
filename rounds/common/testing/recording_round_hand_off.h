// RecordingRoundHandOff: the rounds' hand-off for tests. Keeps every call in order as one line
// ("postPercentage letters"), and the last post of each kind with its data, so a test can check
// that a round handed on what its receiver needs. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rounds/common/round_hand_off.h"

namespace quorvalle::rounds::testing {

class RecordingRoundHandOff final : public RoundHandOff {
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
  void liveRoundStart(Game g, LiveRoundListener& l) override {
    note("liveRoundStart", g);
    liveListener = &l;
  }
  void sendSelection(const LiveSelection& s) override {
    note("sendSelection", s.game);
    lastSelection = s;
  }
  void sendAnswer(const LiveAnswer& a) override {
    note("sendAnswer", a.game);
    lastAnswer = a;
  }
  void signal(Game g, LiveSignal s) override {
    note(s == LiveSignal::playAgain   ? "signal playAgain"
         : s == LiveSignal::nextRound ? "signal nextRound"
                                      : "signal menu",
         g);
  }

  void answerShown(Game g) override { note("answerShown", g); }
  void sendChat(const std::string& line) override { calls.push_back("sendChat " + line); }
  void switchChat(bool on) override { calls.push_back(on ? "switchChat on" : "switchChat off"); }
  void leaveLiveMatch() override {
    calls.push_back("leaveLiveMatch");
    liveListener = nullptr;
  }
  void liveRoundEnd(Game g) override {
    note("liveRoundEnd", g);
    liveListener = nullptr;
  }

  // True when a call line equal to `line` was recorded.
  bool called(const std::string& line) const {
    for (const auto& c : calls)
      if (c == line) return true;
    return false;
  }

  std::vector<std::string> calls;
  std::optional<ResultPost> lastResult;
  std::optional<PercentagePost> lastPercentage;
  std::optional<BadgePost> lastBadges;
  std::optional<ComboScorePost> lastComboScore;
  std::optional<GamePost> lastGamePost;
  std::optional<LiveSelection> lastSelection;
  std::optional<LiveAnswer> lastAnswer;
  LiveRoundListener* liveListener = nullptr;  // the live round attached last, until it ends

 private:
  void note(const char* what, Game g) {
    calls.push_back(std::string(what) + " " + std::string(gameName(g)));
  }
};

}  // namespace quorvalle::rounds::testing
