// quorvalle-server's settings: where it listens, its TLS certificate, and the Redis server it
// serves the tree from. The Redis user and password come from the environment only, so they are
// never on a command line (which every user of the machine can read) and never logged.
//
//   quorvalle-server [--listen HOST:PORT] [--tls-cert FILE --tls-key FILE]
//                    [--redis redis://HOST:PORT|rediss://HOST:PORT|redis+cluster://HOST:PORT|rediss+cluster://HOST:PORT]
//                    [--redis-ca FILE] [--redis-clients N] [--redis-wait-replicas N]
//                    [the limits of quotas.h: --writes-per-second N …]
//                    [--waiting-grace SECONDS]
//   QUORVALLE_SERVICE_REDIS           the Redis server (or a node of the Redis Cluster) when --redis
//                                     is not given
//   QUORVALLE_SERVICE_REDIS_USER      the game's Redis user (scripts/redis-setup.sh makes it)
//   QUORVALLE_SERVICE_REDIS_PASSWORD  its password
//   QUORVALLE_SERVICE_ADMINISTRATORS  the device identities allowed any write, separated by blanks
//                                     or commas: ID, or ID:HASH for an identity made outside the
//                                     service (HASH: its secret's SHA-256 in hex), which the
//                                     service then knows too
//
// Off loopback the games' traffic always goes through TLS: the server refuses to listen on any
// other address without a certificate and its key.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/treedb/redis_connection.h"
#include "platform/treedb/service_tree_database.h"
#include "server/quotas.h"

namespace quorvalle::server {

struct ServerOptions {
  std::string listenHost = "127.0.0.1";
  uint16_t listenPort = 8765;
  std::string tlsCert;  // PEM chain; with tlsKey, games connect through TLS
  std::string tlsKey;
  RedisEndpoint redis;       // the server, or on a cluster the node asked for the others
  bool redisCluster = false;  // a Redis Cluster: the tree and the counters go to each key's primary
  RedisCredentials credentials;
  // Clients of the Redis backend the games are spread over (each keeps the order of its games'
  // operations; an atomic update holds back only the games on its own client).
  int redisClients = 4;
  // A game's write is answered stored only once this many replicas of its primary hold it
  // (RedisTreeOptions::waitReplicas): with 1, a failover loses no write a game was told is stored.
  int redisWaitReplicas = 0;
  QuotaOptions quotas;
  // How long a game that queued in the lobby may be gone before its waiting-place entry is
  // removed (server/waiting_place.h).
  std::chrono::milliseconds waitingGrace{5000};
  // The administrators: allowed any write but to the service's own nodes.
  struct Administrator {
    std::string device;
    std::string secretHash;  // empty: an identity the service gave
  };
  std::vector<Administrator> administrators;
  bool help = false;
};

inline constexpr const char* kServerUsage =
    "usage: quorvalle-server [--listen HOST:PORT] [--tls-cert FILE --tls-key FILE]\n"
    "                        [--redis redis://HOST:PORT|rediss://HOST:PORT] [--redis-ca FILE] [--redis-clients N]\n"
    "                        (a Redis Cluster: --redis redis+cluster://HOST:PORT or rediss+cluster://HOST:PORT, any node)\n"
    "                        [--redis-wait-replicas N]\n"
    "                        [--waiting-grace SECONDS]\n"
    "The Redis user and password are read from QUORVALLE_SERVICE_REDIS_USER and\n"
    "QUORVALLE_SERVICE_REDIS_PASSWORD; QUORVALLE_SERVICE_REDIS names the server when --redis is not given.\n"
    "Listening off loopback needs --tls-cert and --tls-key. A game queued in the lobby that is gone\n"
    "--waiting-grace seconds (default 5) loses its place in the queue. With --redis-wait-replicas N a write\n"
    "is answered stored once N replicas of its primary hold it (default 0: once the primary does).\n";

using GetEnv = std::function<const char*(const char*)>;

// The options, or why they are refused.
std::variant<ServerOptions, std::string> parseServerOptions(const std::vector<std::string>& args, const GetEnv& env);

}  // namespace quorvalle::server
