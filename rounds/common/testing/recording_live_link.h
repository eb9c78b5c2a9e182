// RecordingLiveLink: a live round's match side for tests, with the test as the match session.
// Keeps every call in order as one line ("signal playAgain letters"), the last selection and
// answer sent, and the listener the round attached, so a test plays the opponent through it.
// Main thread only.
#pragma once

#include <optional>
#include <string>

#include "rounds/common/live_link.h"
#include "rounds/common/testing/call_log.h"

namespace quorvalle::rounds::testing {

class RecordingLiveLink final : public LiveLink, public CallLog {
 public:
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

  std::optional<LiveSelection> lastSelection;
  std::optional<LiveAnswer> lastAnswer;
  LiveRoundListener* liveListener = nullptr;  // the live round attached last, until it ends
};

}  // namespace quorvalle::rounds::testing
