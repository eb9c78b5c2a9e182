/*
 * Keeps a slot-to-primary table for a Redis Cluster and refreshes it by asking nodes one after
 * another until one gives a usable answer. The lookups read the table under mutex_, while learn()
 * does its network work holding only learning_, so a slow node never holds up a lookup. learn()
 * takes learning_ before mutex_, and that order has to stay. A failed round leaves the previous
 * table in place.
 */
#include "platform/treedb/redis_cluster_map.h"

#include <algorithm>

#include "platform/treedb/remote_tree_client.h"

namespace quorvalle {

RedisClusterMap::RedisClusterMap(std::vector<RedisEndpoint> nodes, RedisCredentials credentials,
                                 std::chrono::milliseconds connectTimeout, std::chrono::milliseconds commandTimeout,
                                 Log& log)
    : credentials_(std::move(credentials)), connectTimeout_(connectTimeout), commandTimeout_(commandTimeout),
      first_(nodes.empty() ? RedisEndpoint{} : nodes.front()), log_(log), known_(std::move(nodes)) {
  // std::array leaves its ints unset, so the slots must be marked unserved before the first
  // lookup.
  shardOfSlot_.fill(-1);
}

bool RedisClusterMap::known() const {
  std::lock_guard lock(mutex_);
  return !primaries_.empty();
}

int RedisClusterMap::shardOf(uint16_t slot) const {
  std::lock_guard lock(mutex_);
  return slot < kRedisClusterSlots ? shardOfSlot_[slot] : -1;
}

// The -1 that shardOf gives for an unserved slot is no key here, so it comes out as nullopt.
std::optional<RedisEndpoint> RedisClusterMap::primaryOf(int shard) const {
  std::lock_guard lock(mutex_);
  auto found = primaries_.find(shard);
  if (found == primaries_.end()) return std::nullopt;
  return found->second;
}

bool RedisClusterMap::learn() {
  // Taken before waiting for the turn. A caller arriving at 2 s while a question runs until 5 s
  // finds learnedAt_ = 5 >= 2 and asks nothing; one arriving at 6 s asks again.
  const auto asked = std::chrono::steady_clock::now();
  std::lock_guard turn(learning_);
  std::vector<RedisEndpoint> nodes;
  {
    std::lock_guard lock(mutex_);
    if (learnedAt_ >= asked) return !primaries_.empty();
    nodes = known_;
  }
  std::string why;
  for (const RedisEndpoint& node : nodes) {
    std::string error;
    auto connection = RedisConnection::open(node, credentials_, connectTimeout_, commandTimeout_, error);
    std::optional<RedisReply> reply;
    if (connection) reply = connection->command({"CLUSTER", "SLOTS"}, error);
    std::optional<std::vector<RedisSlotRange>> ranges;
    if (reply && !reply->isError()) ranges = parseClusterSlots(*reply);
    if (!ranges) {
      why = node.host + ":" + std::to_string(node.port) + ": " +
            (reply && reply->isError() ? printableServerText(reply->text)
                                       : error.empty() ? std::string("not a cluster's answer") : error);
      continue;
    }
    // A shard by the lowest slot its primary serves.
    std::map<std::string, int> shardOfPrimary;
    // A first pass, since a primary's lowest slot is known only after all its ranges: 5000-5999
    // followed by 0-99 gives shard 0 for both.
    for (const auto& range : *ranges) {
      auto [it, fresh] = shardOfPrimary.emplace(range.id, range.first);
      if (!fresh) it->second = std::min<int>(it->second, range.first);
    }
    // One lock spans clearing and refilling, so no lookup sees a half-built table.
    std::lock_guard lock(mutex_);
    shardOfSlot_.fill(-1);
    primaries_.clear();
    for (const auto& range : *ranges) {
      const int shard = shardOfPrimary[range.id];
      for (size_t slot = range.first; slot <= range.last; ++slot) shardOfSlot_[slot] = shard;
      RedisEndpoint primary = first_;  // TLS and its CA as given
      primary.host = range.host;
      primary.port = range.port;
      primaries_[shard] = primary;
      if (std::none_of(known_.begin(), known_.end(), [&](const RedisEndpoint& e) {
            return e.host == primary.host && e.port == primary.port;
          }))
        known_.push_back(primary);
    }
    learnedAt_ = std::chrono::steady_clock::now();
    return true;
  }
  log_.debug("tree database: no node of the cluster told its slots (" + why + ")");
  std::lock_guard lock(mutex_);
  // Failure is stamped too, so callers that queued behind this round don't each repeat its
  // timeouts.
  learnedAt_ = std::chrono::steady_clock::now();
  return false;
}

}  // namespace quorvalle
