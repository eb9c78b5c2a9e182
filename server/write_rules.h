// What a game may write through the service: one table of the paths the game writes, who may
// write each and what (docs/service.md shows it). Everything else is refused with a reason.
//
// A rule answers with a plan: what must hold before the write may go ahead (player keys the
// writer owns, the match whose players alone write a match node, the key waiting in the queue, a
// pairing to record) and, where the write depends on what is stored, a check that runs inside the
// server's atomic update of the node, so no other write comes in between. Four top-level nodes
// are the service's own: serviceIdentities, serviceConnections, servicePlayerKeys and
// serviceMatches (device identities, each device's latest connection, player-key owners, the
// pairings it saw), each spread over shards (service_wire.h); no game reads, writes or listens to
// any of them.
//
// Plain code over tree nodes; the plans' checks are pure and may run on any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/treedb/service_wire.h"
#include "platform/treedb/tree_database.h"
#include "platform/treedb/tree_keys.h"
#include "platform/treedb/tree_node.h"
#include "server/service_nodes.h"

namespace quorvalle::server {

bool isServiceOwnNode(const TreePath& path);


// What the service knows of the writer on its connection.
struct Writer {
  std::string device;
  bool administrator = false;
  std::set<std::string> keys;  // player keys it owns, as seen on this connection
  bool queued = false;         // it wrote its own key in the waiting place on this connection
  std::string pairedWith;      // the waiting key it paired with (matchedGame/player1)
  std::set<std::string> turnedDays;  // "root/day" whose year marker it moved on to a new year
  int latestYear = 0;          // the latest year a day may belong to (the service's clock)
  // On the last day of a year (by the service's clock) latestYear is the next one, whose first
  // day has begun somewhere, and no other: then 1, else 366 (no bound). Without it a day of this
  // year could be moved to the next year on its last day, and each board and daily challenge of
  // the year replaced whole by one entry of the writer's.
  int newYearDays = 366;
};

// The writer's clock: latestYear and newYearDays at a UTC time in seconds.
void setWritersClock(Writer& writer, int64_t unixSeconds);

// The check against the node as stored: an empty text when the write may go ahead, else why not.
// `now` is the node at the plan's `at`.
using StoredCheck = std::function<std::string(const NodePtr& now)>;

struct WritePlan {
  std::string refused;                  // refused outright, with this reason
  std::vector<std::string> ownedKeys;   // the writer must own these (claimed when nobody does)
  std::string matchNode;                // only the two players of this match write here
  std::optional<std::pair<int, std::string>> matchKey;  // player 1 or 2 of that pair is this key
  std::optional<std::string> waitingKey;  // the waiting place must hold this key now
  // The pair is matchedGame/player1 with the writer's key: read, recorded, then written with
  // pairPlayerOneIs, all again when player one changed meanwhile.
  bool pairFromMatchedGame = false;
  std::optional<std::pair<std::string, std::string>> pairing;  // recorded before the write
  // Where the atomic update runs (the written path, or its parent when the check needs the
  // siblings) and what it checks. No check: a plain write.
  TreePath at;
  StoredCheck check;
  // What the writer's connection remembers once the write is stored.
  bool queues = false;
  std::optional<std::string> pairsWith;
  std::optional<std::string> turnsDay;
};

// The pair's player two is written by an atomic update of matchedGame that goes ahead only while
// player one is still `one`, the key of the pairing the service recorded for it (another finder
// may have written player one in between).
StoredCheck pairPlayerOneIs(const std::string& one);

// The plan for writing `value` (nullptr: removing) at `path`. `before`: for the game's atomic
// update, the value the game saw (the service stores the new one only while the node still holds
// it, so the rules judge the change from it); empty for a plain write.
WritePlan planWrite(const TreePath& path, const NodePtr& value, const std::optional<NodePtr>& before,
                    const Writer& writer);

// The year of a UTC time in seconds, one day ahead: the latest year a game's day may belong to.
int latestYearAt(int64_t unixSeconds);

// The pairings the service saw, kept under serviceMatches (its shard by the match node's name) as
// player1, player2 and `at`, the UTC second the pair was last recorded: who may write a match
// node. A name, once paired, keeps its pair for a day after its last pairing: a pairing under the
// same name of two other keys (a name can be cut into two keys in more than one way) is refused
// in that time, so nobody can take over a match by pairing two keys of their own. A live match
// is over in minutes; past the day the pairing is no longer the name's, the players write that
// node no more, and the sweep (ServiceNodeSweep) takes the entry out of the store. A pairing kept
// under the plain serviceMatches, from before the shards, counts for good. Known pairings are kept
// here. I/O thread.
class MatchPairs {
 public:
  using Pair = std::pair<std::string, std::string>;
  // How long a pairing is its name's after it was recorded.
  static constexpr std::chrono::seconds kLife{24 * 3600};
  // `unixNow`: the service's clock, UTC seconds.
  explicit MatchPairs(TreeDatabase& db, std::function<int64_t()> unixNow = serviceUnixNow,
                      std::chrono::seconds life = kLife)
      : db_(db), unixNow_(std::move(unixNow)), life_(life) {}

  // Records the pair for the node named by its two keys: done(true) when that node is theirs
  // (now or already), done(false, why) when it is another pair's or the store can't be asked.
  void record(const Pair& pair, std::function<void(bool, const std::string&)> done);
  // The pair of a match node: done(read, pair); the pair empty when the service saw none, or its
  // day is over.
  void pairOf(const std::string& matchNode, std::function<void(bool, const std::optional<Pair>&)> done);

  // Whether a stored pairing's day is over at `unixNow` (one without a time never is).
  static bool expired(const TreeSnapshot& pairing, int64_t unixNow, std::chrono::seconds life);

 private:
  struct Known {
    Pair pair;
    int64_t at = 0;  // 0: from before the shards, for good
  };
  void remember(const std::string& matchNode, const Known& known);
  // The name's pairing when it is still the name's.
  std::optional<Known> live(const std::string& matchNode);
  void write(const Pair& pair, std::function<void(bool, const std::string&)> done);

  TreeDatabase& db_;
  std::function<int64_t()> unixNow_;
  std::chrono::seconds life_;
  std::map<std::string, Known, std::less<>> known_;
};

}  // namespace quorvalle::server
