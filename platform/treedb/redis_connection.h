// RedisConnection: one TCP connection to a Redis server (hiredis), logged in as the game's
// user. Owned and used by one thread only (the Redis backend's I/O thread, or a test). Blocking
// socket with timeouts; the owner polls fd() and calls receive() when it is readable, so one
// thread can serve several connections. Passwords are only sent, never kept or logged.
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

struct RedisEndpoint {
  std::string host;
  uint16_t port = 6379;
};

// "redis://HOST:PORT" (also "HOST:PORT"); empty when it is not that form.
std::optional<RedisEndpoint> parseRedisUrl(std::string_view url);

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
  explicit RedisConnection(redisContext* context) : context_(context) {}
  redisContext* context_;
};

}  // namespace quorvalle
