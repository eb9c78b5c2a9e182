// The Redis backend: a Redis 7 server holds the tree; each tree operation is one of the server-
// side functions of redis_tree_functions.lua (atomic; it also suppresses equal writes, counts the
// top-level node's revision and publishes the change on the node's channel). This client keeps a
// synced copy of every node it listens to — subscribe, then read, then apply the changes newer
// than the read — and derives the three listener kinds from it.
//
// Threads: one I/O thread per client owns both connections (commands, subscriptions); the
// device's threads hand it operations, and it posts every delivery and read continuation to the
// device's MainThreadQueue. The client, its queue and its log are owned by the device.
//
// Connection, with the step that makes each move (all on the I/O thread):
//
//     start ──> [connecting] ──tryConnect() ok──> [online] ──I/O error, or no reply──────┐
//                   ^  │ fails                      │ within commandTimeout (disconnect(): │
//                   │  v                            │ unconfirmed writes queue again,      │
//                   └─[offline]<────────────────────┴─ reads fail) ────────────────────────┘
//              every reconnectDelay       on reaching online again the waiting writes are sent
//                                         in order, every listened node is read anew and what
//                                         changed meanwhile is delivered
//
// Offline the game keeps running: writes wait (up to maxWaitingWrites / maxWaitingBytes; past
// that they are dropped with a log line) and are sent in their order when the server is back,
// each read gets std::nullopt (its continuation is called), listeners stay attached and go
// quiet until the server is back; changes made meanwhile then arrive as events (several changes
// of one node made while offline arrive as one). A write the server may have applied before the
// connection broke is sent again; writing the same value twice changes nothing. An idle client
// pings the server every commandTimeout, so a server that stops answering is noticed.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/treedb/redis_connection.h"
#include "platform/treedb/remote_tree_client.h"

namespace quorvalle {

struct RedisTreeOptions {
  RedisEndpoint endpoint;
  RedisCredentials credentials;
  std::chrono::milliseconds connectTimeout{2000};
  std::chrono::milliseconds commandTimeout{5000};  // a server that stops answering this long is gone
  std::chrono::milliseconds reconnectDelay{1000};
  std::chrono::milliseconds quitGrace{2000};       // destruction waits this long for waiting writes
  // Writes kept while the server is away (or has not confirmed them yet).
  size_t maxWaitingWrites = 10'000;
  size_t maxWaitingBytes = 32u << 20;
  // RedisClusterTreeDatabase: more nodes of the cluster to ask for its slots, besides `endpoint`.
  std::vector<RedisEndpoint> clusterSeeds;
  // A write counts as stored (`done`, settle()) only once this many replicas of its primary hold
  // it (Redis's WAIT after the writes sent together); 0: once the primary holds it. With 1 on a
  // cluster of one replica per primary, a failover loses no confirmed write. A WAIT that sees
  // fewer within waitTimeout is sent again: the writes stay unconfirmed (and are sent again after
  // a lost connection) until the replicas have them.
  int waitReplicas = 0;
  std::chrono::milliseconds waitTimeout{1000};  // below commandTimeout
  // On a cluster: how often a listened node's slot is checked for a move to another primary
  // (one HGET per listened slot), so a device that only listens hears the writes made on the new
  // primary while the slot moves.
  std::chrono::milliseconds moveProbeInterval{1000};
};

class RedisTreeDatabase final : public RemoteTreeDatabase {
 public:
  // Starts the I/O thread, which connects at once; operations issued before the connection is
  // made wait for it (and fail if the first attempt fails). Destruction sends what is still
  // queued and waits up to quitGrace for the server to confirm the waiting writes.
  RedisTreeDatabase(RedisTreeOptions options, MainThreadQueue& queue, Log& log, const Clock& clock);

 protected:
  // Sent as a write of the writer's (qv_put's "applied"), so it is confirmed as its writes are.
  void doConfirmWrittenFor(const WriteOrigin& origin, const TreePath& path, WriteDone done) override;

 private:
  friend class RedisClusterTreeDatabase;
  class Link;
};

// The Redis backend on a Redis Cluster: `endpoint` (and any of `clusterSeeds`) is one of its
// nodes, asked for the cluster's slots (CLUSTER SLOTS). Each top-level node's operations go to
// the client of the shard serving its slot: one RedisTreeDatabase client (with its command and
// subscription connection) per shard used, so every rule above holds per top-level node. A
// device's writes to top-level nodes of different shards may land in another order than it
// issued them. When a primary dies its shard's client reconnects to the replica that takes over
// (it asks the cluster for its slots anew after every failed attempt and whenever a node answers
// CLUSTERDOWN), sends its waiting writes again and reads its listened nodes anew. A slot moved to
// another primary is followed as it moves: ASK sends the command to the new node after ASKING,
// TRYAGAIN sends it again a moment later, MOVED sends the slot's commands to the new node from
// then on; a slot stays with the shard client that first used it. Operations issued before the
// slots are known wait for them; reads fail while no node answers, as offline.
class RedisClusterTreeDatabase final : public TreeDatabase {
 public:
  RedisClusterTreeDatabase(RedisTreeOptions options, MainThreadQueue& queue, Log& log, const Clock& clock);
  ~RedisClusterTreeDatabase() override;

  bool doSettle(std::chrono::milliseconds timeout) override;
  bool awaitAnswers(std::chrono::milliseconds timeout) override;
  bool awaitDeliveries(std::chrono::milliseconds timeout) override;
  // The slots are known and every shard's client in use is online. Any thread.
  bool online() const;

 protected:
  void doWrite(const TreePath& path, NodePtr value, WriteDone done) override;
  void doRead(const TreePath& path, ReadContinuation done) override;
  ListenerHandle doListen(std::shared_ptr<ListenerRegistration> registration) override;
  void doUpdate(const TreePath& path, UpdateFn change, UpdateDone done) override;
  void doWriteFor(const WriteOrigin& origin, const TreePath& path, NodePtr value, WriteDone done) override;
  void doUpdateFor(const WriteOrigin& origin, const TreePath& path, UpdateFn change, UpdateDone done) override;
  void doConfirmWrittenFor(const WriteOrigin& origin, const TreePath& path, WriteDone done) override;

 private:
  class Cluster;
  std::shared_ptr<Cluster> cluster_;
};

}  // namespace quorvalle
