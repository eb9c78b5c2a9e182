// The service's own nodes stay within what a top-level node holds: a pairing's day ends and the
// sweep takes it out of the store, and what was stored under the plain nodes before the shards
// still counts.
#include "server/service_nodes.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/main_thread_queue.h"
#include "platform/treedb/embedded_tree_database.h"
#include "platform/treedb/service_wire.h"
#include "server/player_keys.h"
#include "server/waiting_place.h"
#include "server/write_rules.h"

namespace quorvalle::server {
namespace {

struct Store {
  EmbeddedTreeStore store;
  MainThreadQueue queue;
  RecordingLog log;
  SystemClock clock;
  EmbeddedTreeDatabase db{store, queue, log, clock};
  int64_t now = 1'800'000'000;

  // Until nothing is left to do: an answer may issue the next read or update.
  void drain() {
    do db.settle(std::chrono::seconds(5));
    while (queue.drain() > 0);
  }
  NodePtr at(const std::string& path) {
    NodePtr node;
    db.reference(path).read([&](const ReadResult& r) { node = r ? r->node() : nullptr; });
    drain();
    return node;
  }
};

using Pair = MatchPairs::Pair;

// The pairings were never removed: after 50,000 the service could pair nobody any more.
TEST(ServiceNodes, APairingIsItsNamesForADayThenTheSweepTakesItOut) {
  Store s;
  MatchPairs pairs(s.db, [&] { return s.now; });
  ServiceNodeSweep sweep(s.db,
                         {{std::string(kServiceMatchesKey),
                           [](const TreeSnapshot& e, int64_t now) { return MatchPairs::expired(e, now, MatchPairs::kLife); }}},
                         [&] { return s.now; });
  auto record = [&](MatchPairs& p, const Pair& pair) {
    std::optional<bool> ok;
    p.record(pair, [&](bool yes, const std::string&) { ok = yes; });
    s.drain();
    return ok;
  };
  auto pairOf = [&](MatchPairs& p, const std::string& node) {
    std::optional<Pair> held = Pair{"?", "?"};
    p.pairOf(node, [&](bool read, const std::optional<Pair>& got) { held = read ? got : Pair{"?", "?"}; });
    s.drain();
    return held;
  };
  const Pair ann{"AnnGB", "KitGB"};
  const Pair other{"AnnGBK", "itGB"};  // the same node name, cut in another place
  const std::string name = "AnnGBKitGB";
  const std::string entry = serviceEntryPath(kServiceMatchesKey, name);
  ASSERT_EQ(record(pairs, ann), true);
  ASSERT_NE(s.at(entry), nullptr);
  const int64_t life = MatchPairs::kLife.count();

  struct Step {
    const char* when;
    int64_t after;
    std::optional<Pair> pairOf;  // as a process that has seen nothing reads it
    bool otherMayPair;
  };
  const std::vector<Step> steps = {
      {"at once", 0, ann, false},
      {"a second before the day ends", life - 1, ann, false},
      {"when the day ends", life, std::nullopt, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.when);
    const int64_t start = s.now;
    s.now = start + step.after;
    EXPECT_EQ(pairOf(pairs, name), step.pairOf);
    MatchPairs fresh(s.db, [&] { return s.now; });
    EXPECT_EQ(pairOf(fresh, name), step.pairOf);
    s.now = start;
  }

  // The sweep leaves a live pairing, and takes an expired one out of the store.
  for (size_t shard = 0; shard < kServiceNodeShards; ++shard) sweep.sweep(shard);
  s.drain();
  EXPECT_NE(s.at(entry), nullptr);
  s.now += life;
  for (size_t shard = 0; shard < kServiceNodeShards; ++shard) sweep.sweep(shard);
  s.drain();
  EXPECT_EQ(s.at(entry), nullptr);
  // The name is free again, for another pair too.
  MatchPairs later(s.db, [&] { return s.now; });
  EXPECT_EQ(record(later, other), true);
  EXPECT_EQ(pairOf(later, name), other);
  EXPECT_EQ(record(later, ann), false);

  // A rematch late in the day records the pairing again: it lasts a day from the rematch.
  s.now += life - 10;
  EXPECT_EQ(record(later, other), true);
  s.now += 20;
  for (size_t shard = 0; shard < kServiceNodeShards; ++shard) sweep.sweep(shard);
  s.drain();
  EXPECT_EQ(pairOf(later, name), other);
}

// The service used to keep its entries under one plain node each; what a running service stored
// there keeps its meaning once the entries go to shards.
TEST(ServiceNodes, WhatThePlainNodesHoldStillCounts) {
  Store s;
  s.db.reference(std::string(kServiceMatchesKey) + "/AnnGBKitGB")
      .setValue(TreeValue().with("player1", TreeValue::text("AnnGB")).with("player2", TreeValue::text("KitGB")));
  s.db.reference(std::string(kServicePlayerKeysKey) + "/WrenNZ").setValue("device1");
  s.drain();

  MatchPairs pairs(s.db, [&] { return s.now + 400 * 24 * 3600; });
  std::optional<Pair> held;
  pairs.pairOf("AnnGBKitGB", [&](bool, const std::optional<Pair>& got) { held = got; });
  std::optional<bool> taken;
  pairs.record({"AnnGBK", "itGB"}, [&](bool yes, const std::string&) { taken = yes; });
  s.drain();
  EXPECT_EQ(held, (Pair{"AnnGB", "KitGB"}));
  EXPECT_EQ(taken, false);

  PlayerKeyOwners owners(s.db);
  std::optional<PlayerKeyOwners::Claim> theirs, mine;
  owners.claim("device2", "WrenNZ", [&](PlayerKeyOwners::Claim c) { theirs = c; });
  s.drain();
  PlayerKeyOwners again(s.db);
  again.claim("device1", "WrenNZ", [&](PlayerKeyOwners::Claim c) { mine = c; });
  s.drain();
  EXPECT_EQ(theirs, PlayerKeyOwners::Claim::Taken);
  EXPECT_EQ(mine, PlayerKeyOwners::Claim::Yours);
  // Nothing was claimed in the shard over the plain node's owner.
  EXPECT_EQ(s.at(serviceEntryPath(kServicePlayerKeysKey, "WrenNZ")), nullptr);
}

TEST(ServiceNodes, AConnectionMarkIsOverAnHourAfterItsTime) {
  boost::asio::io_context io;
  RecordingLog log;
  const int64_t now = 1'800'000'000;
  struct Case {
    const char* what;
    std::chrono::milliseconds grace;
    TreeValue mark;
    bool over;
  };
  const std::string at = std::to_string(now - 3599);
  const std::vector<Case> cases = {
      {"written a moment ago", std::chrono::seconds(5), TreeValue::text("0a1b " + std::to_string(now)), false},
      {"just under an hour old", std::chrono::seconds(5), TreeValue::text("0a1b " + at), false},
      {"an hour old", std::chrono::seconds(5), TreeValue::text("0a1b " + std::to_string(now - 3600)), true},
      {"an hour old with a grace of an hour", std::chrono::hours(1), TreeValue::text("0a1b " + std::to_string(now - 3600)), false},
      {"no time", std::chrono::seconds(5), TreeValue::text("0a1b"), true},
      {"not a time", std::chrono::seconds(5), TreeValue::text("0a1b 12x4"), true},
      {"a branch", std::chrono::seconds(5), TreeValue().with("a", TreeValue::text("b")), true},
  };
  for (const auto& c : cases) {
    WaitingPlace place(io, c.grace, log);
    EXPECT_EQ(place.markOver()(TreeSnapshot("d", c.mark.toNode()), now), c.over) << c.what;
  }
}

}  // namespace
}  // namespace quorvalle::server
