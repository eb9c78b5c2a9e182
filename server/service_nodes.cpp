/*
 * Looks an entry up in its shard and then under the plain node, and expires entries in two steps:
 * one read of a whole shard picks candidates, then an atomic update for each judges it again.
 */
#include "server/service_nodes.h"

#include <chrono>

#include "platform/treedb/service_wire.h"

namespace quorvalle::server {

int64_t serviceUnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void readServiceEntry(TreeDatabase& db, std::string_view base, const std::string& key, ReadContinuation done) {
  db.reference(serviceEntryPath(base, key))
      .read([&db, plain = std::string(base) + "/" + key, done = std::move(done)](const ReadResult& r) {
        // A failed read ends here too: going on to the plain node could answer with an old entry
        // while the shard holds another.
        if (!r || r->exists()) return done(r);
        db.reference(plain).read(done);
      });
}

ServiceNodeSweep::ServiceNodeSweep(TreeDatabase& db, std::vector<Expiring> nodes, std::function<int64_t()> unixNow)
    : db_(db), nodes_(std::move(nodes)), unixNow_(std::move(unixNow)) {}

void ServiceNodeSweep::sweep(size_t shard) {
  for (const Expiring& node : nodes_) {
    const std::string top = serviceShardName(node.base, shard);
    // The answer uses `this`, so the sweep must outlive its reads.
    db_.reference(top).read([this, top, over = node.over](const ReadResult& r) {
      if (!r) return;
      const int64_t now = unixNow_();
      for (const TreeSnapshot& entry : r->children()) {
        if (!over(entry, now)) continue;
        db_.reference(top + "/" + entry.key()).update([over, now](const TreeSnapshot& held) -> std::optional<TreeValue> {
          // The in-place value is an empty TreeValue, which removes the entry; a bare `{}` would
          // be nullopt, which leaves it stored.
          if (held.exists() && over(held, now)) return std::optional<TreeValue>(std::in_place);  // removed
          return std::nullopt;
        });
      }
    });
  }
}

}  // namespace quorvalle::server
