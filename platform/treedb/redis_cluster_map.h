// RedisClusterMap: which primary of a Redis Cluster serves each of its 16,384 slots, learnt from
// its nodes (CLUSTER SLOTS). Every client of a cluster routes by it: the tree's shard clients
// (RedisClusterTreeDatabase) and the service's own counters (server/quotas.h). A shard is known
// by the lowest slot its primary serves, which stays its own when a replica takes over from its
// primary. Any thread.
#pragma once

#include <array>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/treedb/redis_connection.h"
#include "platform/treedb/redis_wire.h"

namespace quorvalle {

class RedisClusterMap {
 public:
  // `nodes`: the nodes to ask first (at least one); every primary the cluster names is asked too
  // from then on. A primary is reached with the TLS and CA of the first node.
  RedisClusterMap(std::vector<RedisEndpoint> nodes, RedisCredentials credentials, std::chrono::milliseconds connectTimeout,
                  std::chrono::milliseconds commandTimeout, Log& log);

  // Asks the known nodes in turn for the slots; true when one answered. One question at a time: a
  // caller that asks while another's question is out takes that answer.
  bool learn();
  // Some primary is known (the slots were learnt at least once).
  bool known() const;
  // The shard serving `slot`; -1 when no primary is known to.
  int shardOf(uint16_t slot) const;
  std::optional<RedisEndpoint> primaryOf(int shard) const;
  std::optional<RedisEndpoint> primaryOfSlot(uint16_t slot) const { return primaryOf(shardOf(slot)); }

 private:
  const RedisCredentials credentials_;
  const std::chrono::milliseconds connectTimeout_;
  const std::chrono::milliseconds commandTimeout_;
  const RedisEndpoint first_;
  Log& log_;
  std::mutex learning_;  // one CLUSTER SLOTS question at a time

  mutable std::mutex mutex_;  // everything below
  std::vector<RedisEndpoint> known_;
  std::array<int, kRedisClusterSlots> shardOfSlot_;
  std::map<int, RedisEndpoint> primaries_;  // by shard
  std::chrono::steady_clock::time_point learnedAt_;
};

}  // namespace quorvalle
