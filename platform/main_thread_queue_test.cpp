/*
 * Checks the queue's order, its deferral of nested posts, four threads posting at once and the
 * wake-up of a waiting thread.
 */
#include "platform/main_thread_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace quorvalle {
namespace {

TEST(MainThreadQueue, RunsInPostingOrderAndDefersWorkPostedWhileDraining) {
  MainThreadQueue queue;
  std::vector<int> ran;
  queue.post([&] { ran.push_back(1); });
  queue.post([&] {
    ran.push_back(2);
    queue.post([&] { ran.push_back(3); });
  });
  // The nested post lands in the vector already swapped empty, so this drain counts 2 and the next
  // one 1.
  EXPECT_EQ(queue.drain(), 2u);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(queue.drain(), 1u);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(MainThreadQueue, ManyThreadsPostWithoutLoss) {
  MainThreadQueue queue;
  int total = 0;  // touched only by drained work, on this thread
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) queue.post([&] { ++total; });
    });
  while (total < 4000) queue.drain();
  for (auto& t : workers) t.join();
  // The loop has already run 4 x 1000 items; a surplus item still queued would push total past
  // 4000 here.
  queue.drain();
  EXPECT_EQ(total, 4000);
}

TEST(MainThreadQueue, WaitForPendingWakesWhenAWorkerPosts) {
  MainThreadQueue queue;
  EXPECT_FALSE(queue.waitForPending(std::chrono::milliseconds(1)));
  bool ran = false;
  std::thread worker([&] { queue.post([&] { ran = true; }); });
  // Succeeds even if the worker posted first, because the predicate is tested before sleeping.
  EXPECT_TRUE(queue.waitForPending(std::chrono::seconds(60)));
  worker.join();
  queue.drain();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace quorvalle
