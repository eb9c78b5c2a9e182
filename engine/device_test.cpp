/*
 * Checks a device from the outside: a scripted driver presses, types and runs frames on a probe
 * scene, and the tests read back texts, events and counters. They cover joining of background
 * threads, hidden buttons, separation of two devices, seeded draws, the main-thread queue, quit
 * and pause, and waits that end with their scene.
 */
#include "engine/device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/hit_test.h"
#include "engine/testing/engine_fixture.h"

namespace quorvalle::engine {
namespace {

using testing::ProbeDevice;

// A driver on a virtual clock joins the game's own threads before it moves on: what a thread
// publishes is there at the next frame however slow the machine; a registration that went (its
// scene unloaded) is never joined again.
TEST(Device, BackgroundWorkIsJoinedUntilItsHandleGoes) {
  BackgroundWork work;
  std::atomic<int> published{0};
  std::jthread thread;
  int joins = 0;
  {
    BackgroundWork::Handle handle = work.add([&] {
      // Counts calls, not real joins: on the second joinAll() the thread is no longer joinable,
      // yet joins still reaches 2.
      ++joins;
      if (thread.joinable()) thread.join();
    });
    thread = std::jthread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      published = 7;
    });
    work.joinAll();
    EXPECT_EQ(published.load(), 7);
    // The move empties the first handle, so the registration lives on in the second and is removed
    // once, when the block ends.
    BackgroundWork::Handle moved = std::move(handle);
    work.joinAll();
    EXPECT_EQ(joins, 2);
  }
  EXPECT_TRUE(work.empty());
  work.joinAll();
  EXPECT_EQ(joins, 2);
}

TEST(Device, CodePressRunsHandlersOfAHiddenButtonButATapDoesNot) {
  ProbeDevice p;
  p.driver->frames(1);
  auto* hidden = p.driver->find("hiddenButton");
  ASSERT_TRUE(hidden);
  // press() answers with the reason it refused, or with an empty text when the press went through.
  EXPECT_EQ(p.driver->press("hiddenButton"), "button 'hiddenButton' is hidden");
  EXPECT_EQ(p.driver->press("lockedButton"), "button 'lockedButton' is not interactable");
  EXPECT_EQ(p.driver->press("nothing"), "there is no object named 'nothing'");
  EXPECT_EQ(p.driver->press("counter"), "'counter' is not a button");
  EXPECT_EQ(p.probe()->presses, 0);
  // A tap where the hidden button would be lands on the panel beneath.
  EXPECT_EQ(tapAt(*p.device, hidden->worldRect().centre()), TapResult::kBlocked);
  EXPECT_EQ(p.probe()->presses, 0);
  // Calling the component directly skips the driver's hidden check, so the handler runs and the
  // count goes from 0 to 1.
  hidden->get<Button>()->click();  // a press from code
  EXPECT_EQ(p.probe()->presses, 1);
  EXPECT_EQ(p.driver->text("counter"), "1");
  ASSERT_EQ(p.driver->press("countButton"), "");
  EXPECT_EQ(p.probe()->presses, 2);
}

TEST(Device, TwoDevicesInOneProcessDoNotInterfere) {
  ProbeDevice a(1), b(2);
  a.driver->frames(1);
  b.driver->frames(1);
  ASSERT_EQ(a.driver->press("countButton"), "");
  ASSERT_EQ(a.driver->press("countButton"), "");
  // The switch only asks for the other scene; it is loaded at the end of the frame run below.
  ASSERT_EQ(b.driver->press("switchButton"), "");
  ASSERT_EQ(a.driver->type("nameField", "Alice"), "");
  a.driver->frames(1);
  b.driver->frames(1);
  EXPECT_THAT(a.driver->loadedScenes(), ::testing::ElementsAre("probe"));
  EXPECT_THAT(b.driver->loadedScenes(), ::testing::ElementsAre("other"));
  EXPECT_EQ(a.driver->text("counter"), "2");
  EXPECT_EQ(b.driver->text("counter"), "other");
  EXPECT_NE(a.device->focusedField(), nullptr);
  EXPECT_EQ(b.device->focusedField(), nullptr);
  // The devices have seeds 1 and 2, so their draws differ, and do so the same way on each run.
  EXPECT_NE(a.device->random().range(0, 1 << 30), b.device->random().range(0, 1 << 30));
  a.clock->advance(std::chrono::hours(1));
  EXPECT_NE(a.device->clock().now(), b.device->clock().now());
}

TEST(Device, SameSeedSameDraws) {
  ProbeDevice a(7, ""), b(7, "");
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.device->random().range(0, 90), b.device->random().range(0, 90));
  EXPECT_EQ(a.device->random().range(5, 5), 5);  // an empty range yields its lower end
}

TEST(Device, MainThreadQueueIsDrainedAtTheStartOfAFrame) {
  ProbeDevice p;
  p.driver->frames(1);
  int ranAtFrame = -1;
  std::thread worker([&] { p.device->mainThread().post([&] { ranAtFrame = int(p.device->frameCount()); }); });
  // Joining first makes sure the post has happened, so the -1 below shows that posting alone runs
  // nothing.
  worker.join();
  EXPECT_EQ(ranAtFrame, -1);
  p.driver->frames(1);
  // The frame counter is raised before the queue is drained, so work posted after frame 1 sees 2.
  EXPECT_EQ(ranAtFrame, 2);
}

TEST(Device, QuitAndPauseReachEveryScript) {
  ProbeDevice p;
  p.driver->frames(1);
  p.device->setPaused(true);
  p.device->setPaused(false);
  p.device->quit();
  // The second call must add no further "probe:quit" to the list below.
  p.device->quit();
  EXPECT_TRUE(p.device->quitRequested());
  EXPECT_THAT(p.events->events, ::testing::ElementsAre("probe:awake", "probe:start", "probe:paused",
                                                       "probe:resumed", "probe:quit"));
}

TEST(Device, TimerAndCoroutineRunOnFrameTimeAndStopWithTheirScene) {
  ProbeDevice p;
  p.driver->frames(1);
  ASSERT_EQ(p.driver->press("revealButton"), "");
  p.driver->advance(5);
  // Valid only while the probe scene is loaded, so it is not used after the switch further down.
  auto* probe = p.probe();
  ASSERT_EQ(probe->revealSteps, 9);
  // Nine steps have eight gaps between them, 4.0 s in all or 0.5 s each on average, give or take
  // one frame of 1/60 s.
  EXPECT_NEAR(probe->revealTimes[8] - probe->revealTimes[0], 4.0, 1.0 / 60 + 1e-9);

  ASSERT_EQ(p.driver->press("captureButton"), "");
  p.driver->advance(0.5);
  EXPECT_TRUE(probe->capturedPng.empty());
  p.driver->advance(0.5);
  ASSERT_FALSE(probe->capturedPng.empty());
  // The second byte of the PNG signature is the letter P.
  EXPECT_EQ(probe->capturedPng[1], 'P');
  const std::string png(probe->capturedPng.begin(), probe->capturedPng.end());
  EXPECT_NE(png.find("placeholder capture"), std::string::npos);

  // A capture still waiting when the scene goes is dropped with it.
  ASSERT_EQ(p.driver->press("captureButton"), "");
  // Pressed before any frame has run, so the scene goes while the capture is still waiting.
  ASSERT_EQ(p.driver->press("switchButton"), "");
  p.driver->advance(2);
  // The first capture may have logged its end once; a second entry would mean that the dropped one
  // had finished too.
  EXPECT_THAT(p.events->events, ::testing::Not(::testing::Contains("probe:capture done").Times(2)));
}

}  // namespace
}  // namespace quorvalle::engine
