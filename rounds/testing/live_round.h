// LiveRound: a test's round scene in a live match, with the test as the match session. The game
// boots to the menu with a name, the match flags are set as the match set-up leaves them, and the
// round's scene is loaded as player one's game pick loads it. The test plays the opponent through
// the listener the round attached (RecordingLiveLink::liveListener). Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "rounds/testing/round_test_device.h"
#include "engine/audio.h"
#include "engine/device.h"
#include "rounds/common/testing/recording_live_link.h"

namespace quorvalle::rounds::testing {

class LiveRound : public ::testing::Test {
 protected:
  // Boots, sets up the match with this device as player one or two, and opens `scene`.
  void openLive(const std::string& scene, bool playerOne, bool comboMatch = false) {
    g.prefs->setString("displayname", "Quinn Harper");
    ASSERT_TRUE(g.boot());
    g.press("okLevelButton");
    auto& s = g.state();
    s.setPlayingMultiplayer(true);
    s.playerOne = playerOne;
    s.yourOpponent = "Rowan";
    s.gameReference = playerOne ? "Quinn HarperGBRowanGB" : "RowanGBQuinn HarperGB";
    s.comboMatch = comboMatch;
    s.comboRound = 0;
    g.device().scenes().load(scene);
    g.driver().frames(2);
    ASSERT_NE(listener(), nullptr) << "the round did not join the match";
  }

  LiveRoundListener* listener() { return g.live->liveListener; }
  bool called(const std::string& line) { return g.live->called(line); }
  long count(const std::string& line) { return g.live->count(line); }

  // The one-shot sounds played since the last call.
  long soundsPlayed(const std::string& clip) {
    auto& sink = dynamic_cast<engine::RecordingAudioSink&>(g.device().audio());
    const long n = std::count_if(
        sink.events().begin(), sink.events().end(),
        [&](const std::string& e) { return e.starts_with("oneshot ") && e.ends_with(" " + clip); });
    sink.clear();
    return n;
  }

  RoundTestDevice g;
};

}  // namespace quorvalle::rounds::testing
