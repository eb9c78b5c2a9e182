#include "engine/coroutine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvalle::engine {
namespace {

Task sequence(std::vector<std::string>& log, double& now) {
  log.push_back("begin " + std::to_string(now));
  co_await WaitSeconds{0.8};
  log.push_back("waited");
  co_await WaitEndOfFrame{};
  log.push_back("end of frame");
}

// Frame order as the device runs it: updates (where the coroutine starts), advance, draw, end.
TEST(Coroutines, WaitSecondsCountsFromTheFrameAfterItStartedThenEndOfFrame) {
  CoroutineRunner runner;
  std::vector<std::string> log;
  double now = 0;
  const double dt = 0.1;
  int frameWaited = -1, frameEnded = -1;
  for (int frame = 1; frame <= 20; ++frame) {
    now += dt;
    if (frame == 1) {
      runner.start(sequence(log, now));
      EXPECT_EQ(log.size(), 1u);  // ran up to its first wait at once
    }
    runner.advance(dt);
    if (log.size() == 2 && frameWaited < 0) frameWaited = frame;
    runner.endOfFrame();
    if (log.size() == 3 && frameEnded < 0) frameEnded = frame;
  }
  // Started in frame 1 at 0.1 s; 0.8 s later is frame 9, and the end of that same frame.
  EXPECT_EQ(frameWaited, 9);
  EXPECT_EQ(frameEnded, 9);
  EXPECT_EQ(runner.running(), 0u);
}

TEST(Coroutines, StopAndRunnerDestructionEndWaitingCoroutines) {
  std::vector<std::string> log;
  double now = 0;
  {
    CoroutineRunner runner;
    auto h = runner.start(sequence(log, now));
    EXPECT_TRUE(h.running());
    h.stop();
    EXPECT_FALSE(h.running());
    runner.advance(5);
    runner.start(sequence(log, now));
    EXPECT_EQ(runner.running(), 1u);
  }  // destroying the runner (the scene going away) frees the waiting frame
  EXPECT_EQ(log.size(), 2u);  // two beginnings, nothing after a wait
}

}  // namespace
}  // namespace quorvalle::engine
