#include "server/recent_writes.h"

#include <gtest/gtest.h>

namespace quorvalle::server {
namespace {

// What a run's write was answered is kept for that run only, for its last writes and for the runs
// heard from last.
TEST(RecentWrites, RemembersEachRunsLastAnswersAndForgetsTheRunsHeardFromLongest) {
  RecentWrites recent(2);
  recent.remember("deviceA/run1", 7, true);
  recent.remember("deviceA/run1", 8, false);
  EXPECT_EQ(recent.answered("deviceA/run1", 7), true);
  EXPECT_EQ(recent.answered("deviceA/run1", 8), false);
  EXPECT_EQ(recent.answered("deviceA/run2", 7), std::nullopt) << "another run of the game numbers anew";
  EXPECT_EQ(recent.answered("deviceA/run1", 9), std::nullopt);

  // A run's oldest writes go past its bound.
  for (uint64_t id = 100; id < 100 + RecentWrites::kPerRun; ++id) recent.remember("deviceA/run1", id, true);
  EXPECT_EQ(recent.answered("deviceA/run1", 7), std::nullopt);
  EXPECT_EQ(recent.answered("deviceA/run1", 100), true);

  // Past two runs, the one heard from longest ago goes; hearing from a run keeps it.
  recent.remember("deviceB/run1", 1, true);
  recent.remember("deviceA/run1", 1000, true);
  recent.remember("deviceC/run1", 1, true);
  EXPECT_EQ(recent.answered("deviceB/run1", 1), std::nullopt);
  EXPECT_EQ(recent.answered("deviceA/run1", 1000), true);
  EXPECT_EQ(recent.answered("deviceC/run1", 1), true);
}

}  // namespace
}  // namespace quorvalle::server
