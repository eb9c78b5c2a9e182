/*
 * Drives the simulated provider through loading, showing, failure and replacement by feeding it
 * frame time by hand, with no real waiting. Calls on the provider only post events; these reach
 * the Recorder when the queue is drained, so a test must drain before it compares the recorded
 * order. State queries such as isLoaded() change at once and need no drain. The last test drives
 * the fake provider, where the test itself triggers each step.
 */
#include "platform/rewarded_ads.h"
#include "platform/testing/fake_rewarded_ads.h"

#include <gtest/gtest.h>

namespace quorvalle {
namespace {

// Handlers that write down each event in order, as the menu's would.
struct Recorder {
  std::vector<std::string> events;
  RewardedAdEvents handlers() {
    // The lambdas fill RewardedAdEvents by position, so their order must match its fields. They
    // capture this, so the Recorder must outlive the queued events.
    return {[this] { events.push_back("loaded"); },
            [this] { events.push_back("opening"); },
            [this](const std::string&) { events.push_back("failed to show"); },
            [this](const AdReward& r) { events.push_back("earned " + r.type); },
            [this] { events.push_back("closed"); }};
  }
};

class SimulatedAdsTest : public ::testing::Test {
 protected:
  // Draining before each advance delivers what the previous frame posted; the last drain delivers
  // what the final advance posted. With n = 0 only that last drain runs.
  void frames(int n, double seconds = 0.25) {
    for (int i = 0; i < n; ++i) {
      queue.drain();
      ads.advance(seconds);
    }
    queue.drain();
  }

  MainThreadQueue queue;
  RecordingLog log;
  // 0.5, 3.0 and the 0.25 step are exact in binary, so countdowns hit zero on a whole frame: 2 for
  // loading, 12 for showing.
  Config::Ads settings = [] {
    Config::Ads s;
    s.rewardedUnit = "local-rewarded";
    s.loadSeconds = 0.5;
    s.showSeconds = 3.0;
    return s;
  }();
  SimulatedRewardedAds ads{queue, log, settings};
  Recorder recorder;
};

TEST_F(SimulatedAdsTest, LoadShowForAFewSecondsThenRewardAndClose) {
  ads.load(recorder.handlers());
  EXPECT_FALSE(ads.isLoaded());
  frames(2);
  EXPECT_TRUE(ads.isLoaded());
  ads.show();
  EXPECT_TRUE(ads.isShowing());
  EXPECT_DOUBLE_EQ(ads.secondsLeft(), 3.0);
  frames(11);  // 2.75 s of the panel's 3
  EXPECT_TRUE(ads.isShowing());
  EXPECT_DOUBLE_EQ(ads.secondsLeft(), 0.25);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"loaded", "opening"}));
  frames(1);
  EXPECT_FALSE(ads.isShowing());
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"loaded", "opening", "earned reward", "closed"}));
  EXPECT_FALSE(ads.isLoaded());  // a shown advertisement is spent
}

TEST_F(SimulatedAdsTest, ShowingWithoutALoadedAdFailsToShow) {
  ads.load(recorder.handlers());
  ads.show();
  frames(0);
  EXPECT_EQ(recorder.events, std::vector<std::string>{"failed to show"});
}

TEST_F(SimulatedAdsTest, ConfiguredFailuresForLoadAndShow) {
  ads.setLoadFails(true);
  ads.load(recorder.handlers());
  frames(4);
  EXPECT_FALSE(ads.isLoaded());
  EXPECT_TRUE(recorder.events.empty());  // a failed load tells no handler
  ads.setLoadFails(false);
  ads.setShowFails(true);
  ads.load(recorder.handlers());
  frames(4);
  ads.show();
  // A panel that had opened would end after 12 frames, so 20 would also expose a wrongly paid
  // reward.
  frames(20);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"loaded", "failed to show"}));
}

TEST_F(SimulatedAdsTest, AReplacedAdvertisementRaisesNoMoreEvents) {
  Recorder old;
  ads.load(old.handlers());
  frames(2);
  ads.show();
  ads.load(recorder.handlers());  // the "opening" of the old one is still in the queue
  frames(2);
  EXPECT_EQ(old.events, std::vector<std::string>{"loaded"});  // its "opening" was dropped
  EXPECT_EQ(recorder.events, std::vector<std::string>{"loaded"});
}

TEST_F(SimulatedAdsTest, TheClosedHandlerMayLoadTheNextOne) {
  RewardedAdEvents events = recorder.handlers();
  // Calling load() here replaces the current handlers while the old closed handler is still
  // running; the queued event's locked shared_ptr keeps them alive until it returns.
  events.closed = [&] {
    recorder.events.push_back("closed");
    ads.load(recorder.handlers());
  };
  ads.load(events);
  frames(2);
  ads.show();
  // The 12th advance posts the reward and the close; the 13th frame's drain runs the closed
  // handler, which starts the next load, and its advance takes that load from 0.5 s to 0.25 s.
  frames(13);
  frames(2);
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"loaded", "opening", "earned reward", "closed", "loaded"}));
  EXPECT_TRUE(ads.isLoaded());
}

TEST(SimulatedRewardedAds, WithoutAUnitNothingLoads) {
  MainThreadQueue queue;
  RecordingLog log;
  SimulatedRewardedAds ads(queue, log, Config::Ads{});
  bool initialised = false;
  ads.initialise([&] { initialised = true; });
  ads.load({});
  // Without a unit the state stays kNone, so advance() returns at once however much time passes.
  for (int i = 0; i < 10; ++i) ads.advance(1.0);
  queue.drain();
  EXPECT_TRUE(initialised);
  EXPECT_FALSE(ads.isLoaded());
  EXPECT_TRUE(log.contains("no ads.rewardedUnit configured", LogLevel::kInfo));
}

TEST(FakeRewardedAds, TheTestDecidesWhatHappens) {
  MainThreadQueue queue;
  FakeRewardedAds ads(queue);
  Recorder recorder;
  ads.load(recorder.handlers());
  ads.finishLoading();
  ads.show();
  ads.close();  // closed before any reward
  queue.drain();
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"loaded", "opening", "closed"}));
  EXPECT_EQ(ads.showCalls(), 1);
}

}  // namespace
}  // namespace quorvalle
