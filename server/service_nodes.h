// The service's own nodes (platform/treedb/service_wire.h) as the service reads them and keeps
// them small: an entry is read in its shard, and under the plain node from before the shards when
// the shard has none; and the entries whose time is over (pairings past their day, marks of
// connections long gone) are taken out of the store by a sweep that goes over the shards one at a
// time. The game's own nodes are never touched here.
//
// I/O thread only (the service's), as are the Redis clients' answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/treedb/tree_database.h"

namespace quorvalle::server {

// The service's clock for what expires: UTC seconds.
int64_t serviceUnixNow();

// `base/key` as stored: its shard's entry, or when the shard has none, the plain node's (which
// the service no longer writes). `done` gets what the first read found, or the second's.
void readServiceEntry(TreeDatabase& db, std::string_view base, const std::string& key, ReadContinuation done);

class ServiceNodeSweep {
 public:
  // One of the service's nodes whose entries expire: whether an entry, as stored, is over at a
  // UTC second. Pure: it also runs inside the removal's atomic update, on any thread.
  struct Expiring {
    std::string base;
    std::function<bool(const TreeSnapshot& entry, int64_t unixNow)> over;
  };
  ServiceNodeSweep(TreeDatabase& db, std::vector<Expiring> nodes, std::function<int64_t()> unixNow);

  // Goes over shard `shard` (taken modulo the shards) of each node: an entry that is over is
  // removed, only while it still is (a pairing recorded again or a mark written anew meanwhile
  // stays).
  void sweep(size_t shard);

 private:
  TreeDatabase& db_;
  std::vector<Expiring> nodes_;
  std::function<int64_t()> unixNow_;
};

}  // namespace quorvalle::server
