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
  queue.drain();
  EXPECT_EQ(total, 4000);
}

}  // namespace
}  // namespace quorvalle
