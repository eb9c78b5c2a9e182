// What a game may write through the service: one table of the paths the game writes, who may
// write each and what (docs/service.md shows it). Everything else is refused with a reason.
//
// A rule answers with a plan: what must hold before the write may go ahead (player keys the
// writer owns, the match whose players alone write a match node, the key waiting in the queue, a
// pairing to record) and, where the write depends on what is stored, a check that runs inside the
// server's atomic update of the node, so no other write comes in between. Four top-level nodes
// are the service's own: serviceIdentities, serviceConnections, servicePlayerKeys and
// serviceMatches (device identities, each device's latest connection, player-key owners, the
// pairings it saw); no game reads, writes or listens to them.
//
// Plain code over tree nodes; the plans' checks are pure and may run on any thread.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/treedb/tree_database.h"
#include "platform/treedb/tree_keys.h"
#include "platform/treedb/tree_node.h"

namespace quorvalle::server {

bool isServiceOwnNode(const TreePath& path);

// The pairings the service saw, by match node name: serviceMatches / <name> / player1, player2.
// Never removed, so capped with the service's other nodes (FIXME at kServiceIdentitiesKey).
inline constexpr std::string_view kServiceMatchesKey = "serviceMatches";

// What the service knows of the writer on its connection.
struct Writer {
  std::string device;
  bool administrator = false;
  std::set<std::string> keys;  // player keys it owns, as seen on this connection
  bool queued = false;         // it wrote its own key in the waiting place on this connection
  std::string pairedWith;      // the waiting key it paired with (matchedGame/player1)
  std::set<std::string> turnedDays;  // "root/day" whose year marker it moved on to a new year
  int latestYear = 0;          // the latest year a day may belong to (the service's clock)
};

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

// The pairings the service saw, kept under serviceMatches: who may write a match node. A name,
// once paired, keeps its pair: a later pairing under the same name of two other keys (a name can
// be cut into two keys in more than one way) is refused, so nobody can take over a match by
// pairing two keys of their own. Known pairings are kept here (they never change). I/O thread.
class MatchPairs {
 public:
  using Pair = std::pair<std::string, std::string>;
  explicit MatchPairs(TreeDatabase& db) : db_(db) {}

  // Records the pair for the node named by its two keys: done(true) when that node is theirs
  // (now or already), done(false, why) when it is another pair's or the store can't be asked.
  void record(const Pair& pair, std::function<void(bool, const std::string&)> done);
  // The pair of a match node: done(read, pair); the pair empty when the service saw none.
  void pairOf(const std::string& matchNode, std::function<void(bool, const std::optional<Pair>&)> done);

 private:
  void remember(const std::string& matchNode, const Pair& pair);

  TreeDatabase& db_;
  std::map<std::string, Pair, std::less<>> known_;
};

}  // namespace quorvalle::server
