// WaitingPlace: the lobby's one waiting place (waitingPlayers/player1) as the service looks after
// it. A game that queued there and then lost its connection left its key behind, and the next
// player to look for a match paired with someone who was gone. Now the service remembers which
// connection stored which key there; once that connection has closed and its device has not
// connected again for the grace period, the entry is removed, and only while it still holds that
// key (an atomic update: a key another player wrote meanwhile stays). A game still queued when it
// reconnects writes its entry again (online/match_session.h).
//
// The device may connect again to any process of the service, so whether it did is kept in Redis:
// each welcome stores a fresh mark for the device under serviceConnections/<device> (in the
// device's shard: service_wire.h), and the process that saw the old connection close compares
// the mark when its grace period ends. A mark is "MARK SECONDS", the UTC second it was written;
// a connection that closes with a key in the queue writes its mark again with the time of the
// close, and a mark is over (the service's sweep removes it) an hour after its time, or twice the
// grace period when that is longer, so the marks of a process that was killed don't stay for
// good. What a process holds here is only its own pending removals; when it is killed they are
// lost and the entry stays until a player pairs with it or the game writes it again.
//
// I/O thread only (the service's), as are the Redis clients' deliveries.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/io_context.hpp>

#include "platform/log.h"
#include "platform/treedb/tree_database.h"

namespace quorvalle::server {

class WaitingPlace {
 public:
  WaitingPlace(boost::asio::io_context& io, std::chrono::milliseconds grace, Log& log);
  ~WaitingPlace();
  WaitingPlace(const WaitingPlace&) = delete;
  WaitingPlace& operator=(const WaitingPlace&) = delete;

  // A connection of `device` was welcomed: its mark is stored through `db` (before anything the
  // game sends on it) and returned.
  std::string connected(TreeDatabase& db, const std::string& device);

  // A write a connection made landed. When it was the waiting place's: the key it put there ("" for
  // a removal or anything else but a text); otherwise nothing.
  static std::optional<std::string> entryWritten(const TreePath& path, const NodePtr& value);

  // The connection that `mark` names closed; `queuedKey` is the key it last stored in the waiting
  // place ("" for none). Its mark is forgotten, after the grace period when it left a key.
  void disconnected(TreeDatabase& db, const std::string& device, const std::string& mark, const std::string& queuedKey);

  // Whether a stored mark is over at a UTC second (for the service's sweep; pure, any thread).
  std::function<bool(const TreeSnapshot& mark, int64_t unixNow)> markOver() const;

 private:
  void forget(TreeDatabase& db, const std::string& device, const std::string& mark);
  void graceEnded(TreeDatabase& db, const std::string& device, const std::string& mark, const std::string& key);

  boost::asio::io_context& io_;
  const std::chrono::milliseconds grace_;
  const std::chrono::seconds markLife_;
  Log& log_;
  // The Redis clients' answers check it: none runs once the service has gone.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace quorvalle::server
