/*
 * Seeds a week through one client, then fetches it with a new community client per call, draining
 * the device's queue until no read is pending.
 */
#include "bench/community_week.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>

namespace quorvalle::community::bench {

bool seedWeek(testing::CommunityDevice& seeder) {
  return testing::seedFullWeek(seeder, kPlayers, kGames, kGamePlayers);
}

bool fetchWeek(testing::CommunityDevice& device, const Culture& culture, double& longestFrameMs) {
  using SteadyClock = std::chrono::steady_clock;
  // Empty on each call, so the closing size checks can't pass on an earlier fetch's data.
  Caches caches;
  Community community(CommunityServices{device.device.db->reference(device.base), culture, device.clock,
                                        device.device.log, device.device.queue, std::nullopt},
                      caches, [&] { return device.player; });
  community.writePlaceholders();
  community.startUpFetch();
  while (community.pendingReads() > 0) {
    const auto start = SteadyClock::now();
    device.device.queue.drain();
    const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
    longestFrameMs = std::max(longestFrameMs, ms);
    // Sleeping outside the timed span keeps waits out of the longest frame; no sleep follows the
    // last read.
    if (community.pendingReads() > 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  benchmark::DoNotOptimize(caches.letterChallengeData);
  return caches.letterData->size() == size_t(kGames) && caches.comboData[6]->size() == size_t(kPlayers);
}

}  // namespace quorvalle::community::bench
