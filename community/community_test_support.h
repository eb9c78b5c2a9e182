// Support for the community layer's tests and benchmark: a database several test devices share
// (the embedded store, or the Redis server the environment names), and a community device — one
// player's client, caches and Community over that database, with a fixed clock and culture.
// No test framework here. A device is used from the one thread that drains its queue.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "community/community.h"
#include "platform/treedb/embedded_tree_database.h"
#include "platform/treedb/tree_test_support.h"

namespace quorvalle::community::testing {

class SharedDatabase {
 public:
  virtual ~SharedDatabase() = default;
  virtual std::unique_ptr<TreeDatabase> connect(quorvalle::testing::TestDevice& device) = 0;
  virtual const char* name() const = 0;

  static std::unique_ptr<SharedDatabase> embedded();
  // Empty, with `why` set, when QUORVALLE_TEST_REDIS names no server.
  static std::unique_ptr<SharedDatabase> redis(std::string& why);
};

// 2026-04-10, a Friday: day 100 of the year.
inline constexpr const char* kTestTime = "2026-04-10T12:00:00Z";
inline constexpr int kTestDay = 100;

struct CommunityDevice {
  // `base` is the test's own top-level key, the same for every device of one test.
  CommunityDevice(SharedDatabase& database, const std::string& base, Player player,
                  std::optional<std::string> administratorName = std::nullopt);
  CommunityDevice(const CommunityDevice&) = delete;
  CommunityDevice& operator=(const CommunityDevice&) = delete;
  // The client goes before the culture: an update still at work on its thread may rank with it.
  ~CommunityDevice();

  // Runs frames until everything this device issued has landed and every read has delivered,
  // follow-up reads included. False on timeout.
  bool deliver();
  // The raw node below the base, for seeding and for checking what is stored.
  DatabaseReference raw(const std::string& below);
  // A one-shot read of a node below the base, waited for; empty when it failed.
  std::optional<TreeSnapshot> readRaw(const std::string& below);

  quorvalle::testing::TestDevice device;
  ByteOrderCulture culture{WeekRule{1, 4}};
  ManualClock clock;
  Caches caches;
  Player player;
  std::string base;
  std::unique_ptr<Community> community;
};

// Seeds a full week below `base` through `device`: seven days of every daily challenge with
// `players` result lines each, `players` entries on each of the seven days of both combo boards,
// today's badges and percentages, and `games` posted games of each kind with `gamePlayers`
// players each. Returns false when a write did not settle.
bool seedFullWeek(CommunityDevice& device, int players, int games, int gamePlayers);

}  // namespace quorvalle::community::testing
