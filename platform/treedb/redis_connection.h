// RedisConnection: one TCP connection to a Redis server (hiredis), logged in as the game's
// user. Owned and used by one thread only (the Redis backend's I/O thread, or a test). Blocking
// socket with timeouts; the owner polls fd() and calls receive() when it is readable, so one
// thread can serve several connections. Passwords are only sent, never kept or logged.
//
// To a server's TLS port ("rediss://") the connection is encrypted with OpenSSL and the server's
// certificate is checked against the given CA (or the system's) and the host name or address.
// hiredis then speaks to one end of a local socket pair and a thread of the connection's own
// carries the bytes through TLS; it ends with the connection.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/treedb/redis_wire.h"

struct redisContext;

namespace quorvalle {

class TlsTunnel;

struct RedisEndpoint {
  std::string host;
  uint16_t port = 6379;
  bool tls = false;    // the server's TLS port: encrypted, the server's certificate checked
  std::string caFile;  // TLS: the CA file that signed the server's certificate; empty: the system's
};

// For a thread that writes to connections: a peer that closed its end makes the write fail
// (EPIPE) instead of raising SIGPIPE, which would end the game.
void blockBrokenPipeSignal();

// "redis://HOST:PORT" (also "HOST:PORT") or, for TLS, "rediss://HOST:PORT"; empty when it is not
// that form.
std::optional<RedisEndpoint> parseRedisUrl(std::string_view url);
// A node of a Redis Cluster: "redis+cluster://HOST:PORT", or "rediss+cluster://HOST:PORT" for TLS.
std::optional<RedisEndpoint> parseRedisClusterUrl(std::string_view url);

// Supplied by the caller from configuration or the environment; never built into the code.
// An empty user logs in as Redis's default user with the password (if any).
struct RedisCredentials {
  std::string user;
  std::string password;
};

class RedisConnection {
 public:
  // Connects and logs in. nullptr with `error` set (never containing the password) on failure.
  static std::unique_ptr<RedisConnection> open(const RedisEndpoint& endpoint, const RedisCredentials& credentials,
                                               std::chrono::milliseconds connectTimeout,
                                               std::chrono::milliseconds commandTimeout, std::string& error);
  RedisConnection(const RedisConnection&) = delete;
  RedisConnection& operator=(const RedisConnection&) = delete;
  ~RedisConnection();

  int fd() const;

  // Sends one command and waits for its reply. Only while nothing else is in flight.
  std::optional<RedisReply> command(const std::vector<std::string>& args, std::string& error);

  // Queues a command; flush() sends everything queued.
  void append(const std::vector<std::string>& args);
  bool flush(std::string& error);

  // Reads what the socket holds and adds every complete reply to `out`. False when the
  // connection is broken (the server closed it, a protocol error).
  bool receive(std::vector<RedisReply>& out, std::string& error);

 private:
  RedisConnection(redisContext* context, std::unique_ptr<TlsTunnel> tunnel);
  redisContext* context_;
  std::unique_ptr<TlsTunnel> tunnel_;
};

}  // namespace quorvalle
