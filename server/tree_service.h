// TreeService: the tree database served to games, one WebSocket connection per game (TLS when a
// certificate is given), each game's operations carried out on a Redis backend client of the
// server's (platform/treedb/redis_tree_database.h), so only the server holds the Redis password.
// What travels is written down in docs/service.md.
//
// Threads: one I/O thread runs every connection and is the Redis clients' main thread (their
// deliveries and answers are drained on it); a small thread hands it the drains, and one thread
// per Redis client answers barriers. run() returns when stop() is called (any thread, also from a
// signal handler's task).
#pragma once

#include <memory>

#include "platform/log.h"
#include "server/server_options.h"

namespace quorvalle::server {

class TreeService {
 public:
  TreeService(ServerOptions options, Log& log);
  ~TreeService();
  TreeService(const TreeService&) = delete;
  TreeService& operator=(const TreeService&) = delete;

  // Binds the listening address; false (with the reason in the log) when it can't.
  bool listen();
  // Serves until stop(); then closes every connection and lets the Redis clients send what they
  // still hold.
  void run();
  void stop();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvalle::server
