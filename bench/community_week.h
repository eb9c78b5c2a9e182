// The menu's whole community fetch over a full week, for the benchmarks: the seeded week (seven
// days of every daily challenge with 500 players each, both combo boards with 500 players a day,
// today's badges and percentages, three halls of fame, and 50 posted games of each kind with 100
// players each) and one fetch of it as the menu makes it on start. Used by community_fetch_bench
// and menu_fetch_load_bench.
#pragma once

#include "community/community.h"
#include "community/community_test_support.h"

namespace quorvalle::community::bench {

inline constexpr int kPlayers = 500;
inline constexpr int kGames = 50;
inline constexpr int kGamePlayers = 100;

// Seeds the week below the seeder's base. False when a write did not settle.
bool seedWeek(testing::CommunityDevice& seeder);

// One fetch through `device`'s client, on the calling thread as the device's main thread, from
// the first read issued to the last continuation run (weekly bests included), ranking by
// `culture`. `longestFrameMs` keeps the longest drain of the device's queue. False when the fetch
// did not deliver the seeded week.
bool fetchWeek(testing::CommunityDevice& device, const Culture& culture, double& longestFrameMs);

}  // namespace quorvalle::community::bench
