// A player key has one owner: the device that claimed it first, even when two devices on two
// service processes claim it at the same moment.
#include "server/player_keys.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/main_thread_queue.h"
#include "platform/treedb/embedded_tree_database.h"

namespace quorvalle::server {
namespace {

using Claim = PlayerKeyOwners::Claim;

// Two service processes in front of one store, each with its own client and its own copy of the
// owners it has seen.
struct TwoProcesses {
  EmbeddedTreeStore store;
  MainThreadQueue queue;
  RecordingLog log;
  SystemClock clock;
  EmbeddedTreeDatabase dbA{store, queue, log, clock}, dbB{store, queue, log, clock};
  PlayerKeyOwners a{dbA}, b{dbB};

  // Until nothing is left to do: a claim reads the owner, then claims it.
  void drain() {
    do {
      dbA.settle(std::chrono::seconds(5));
      dbB.settle(std::chrono::seconds(5));
    } while (queue.drain() > 0);
  }
};

TEST(PlayerKeyOwners, TwoDevicesRacingForOneKeyGetOneOwner) {
  TwoProcesses p;
  std::optional<Claim> first, second;
  p.a.claim("device1", "Kit MarloweGB", [&](Claim c) { first = c; });
  p.b.claim("device2", "Kit MarloweGB", [&](Claim c) { second = c; });
  p.drain();
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(*first == Claim::Yours || *first == Claim::Taken);
  EXPECT_TRUE(*second == Claim::Yours || *second == Claim::Taken);
  const std::string owner = *first == Claim::Yours ? "device1" : "device2";

  // Both processes now know the owner; the owner claims it again at its next name entry.
  EXPECT_EQ(p.a.knownOwner("Kit MarloweGB"), owner);
  EXPECT_EQ(p.b.knownOwner("Kit MarloweGB"), owner);
  std::optional<Claim> again;
  p.b.claim(owner, "Kit MarloweGB", [&](Claim c) { again = c; });
  EXPECT_EQ(again, Claim::Yours);

  // A third process that has seen nothing reads it from the store.
  EmbeddedTreeDatabase dbC{p.store, p.queue, p.log, p.clock};
  PlayerKeyOwners c{dbC};
  std::optional<std::string> looked;
  c.lookUp("Kit MarloweGB", [&](bool read, const std::string& o) { looked = read ? o : "?"; });
  dbC.settle(std::chrono::seconds(5));
  p.queue.drain();
  EXPECT_EQ(looked, owner);
  std::optional<Claim> other;
  c.claim("device3", "Kit MarloweGB", [&](Claim x) { other = x; });
  dbC.settle(std::chrono::seconds(5));
  p.queue.drain();
  EXPECT_EQ(other, Claim::Taken);
}

TEST(PlayerKeyOwners, OnlyPlayerKeysCanBeClaimed) {
  struct Case {
    std::string key;
    bool playerKey;
  };
  const Case cases[] = {
      {"Kit MarloweGB", true},    {"WrenNZ", true},          {"ÉloïseFR", true},
      {"Kit MarloweGb", false},   // the region is two capital letters
      {"GB", false},              // no name
      {"Kit.MarloweGB", false},   // not a key the tree takes
      {"Kit$MarloweGB", false},   {"Kit/MarloweGB", false},
      {"AbcdefghijklmnoGB", false},  // a name of 15 characters
      {"AbcdefghijklmnGB", true},    // 14
      {"", false},
  };
  TwoProcesses p;
  for (const Case& c : cases) {
    EXPECT_EQ(isPlayerKeyText(c.key), c.playerKey) << c.key;
    if (c.playerKey) continue;
    std::optional<Claim> claim;
    p.a.claim("device1", c.key, [&](Claim x) { claim = x; });
    p.drain();
    EXPECT_EQ(claim, Claim::Failed) << c.key;
  }
}

TEST(PlayerKeyOwners, ChallengeKeysStandForPlayerKeys) {
  EXPECT_EQ(playerKeyOfChallengeKey("Kit Marlowe GB"), "Kit MarloweGB");
  EXPECT_EQ(playerKeyOfChallengeKey("Wren NZ"), "WrenNZ");
  EXPECT_EQ(playerKeyOfChallengeKey("WrenNZ"), std::nullopt);
  EXPECT_EQ(playerKeyOfChallengeKey(" GB"), std::nullopt);
  EXPECT_EQ(playerKeyOfChallengeKey("Wren nz"), std::nullopt);
}

}  // namespace
}  // namespace quorvalle::server
