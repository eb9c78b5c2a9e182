// What the game and quorvalle-server say to each other over their WebSocket: the tree's nodes as
// JSON, and the checks every field read from the other side passes. Pure functions; any thread.
// The protocol itself is written down in docs/service.md.
//
// A node travels as JSON: a text as a string, an integer as a number, a node with children as an
// object of its children, a node that does not exist as null. Nothing else is a node: no floats,
// no arrays, no booleans, no empty objects inside a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/treedb/tree_node.h"

namespace quorvalle {

using ServiceJson = nlohmann::json;

// The protocol version both sides speak; the hello carries it.
inline constexpr int kServiceProtocolVersion = 2;

// The largest message the server reads from a game: one write at the limits of tree_keys.h, its
// texts escaped, with room to spare. Longer messages end the connection.
inline constexpr size_t kMaxServiceRequestBytes = 4u << 20;
// The largest message a game reads from the server: a whole top-level node at its limit, escaped.
inline constexpr size_t kMaxServiceAnswerBytes = 128u << 20;
// Request ids are whole numbers from 1 to this (JSON numbers stay exact up to 2^53).
inline constexpr uint64_t kMaxServiceRequestId = (uint64_t{1} << 53) - 1;

// The JSON of a node (null for nullptr).
ServiceJson nodeToJson(const NodePtr& node);
// A message as text. Bytes that are not UTF-8 travel as U+FFFD: the game's texts are UTF-8.
std::string dumpServiceMessage(const ServiceJson& message);

// A value a game sent, checked as a write at a path of `pathKeys` keys is: its form, its keys,
// its depth, its texts' lengths, how many texts and numbers it holds and its size. nullptr for
// null (a removal). Empty with `problem` set when any of it is refused.
std::optional<NodePtr> writeFromJson(const ServiceJson& value, size_t pathKeys, std::string& problem);

// A node the server sent, at a path of `pathKeys` keys: whatever can't be a stored node (a bad
// key or form, a text over the limit, deeper than the tree goes) is left out and counted in
// `skipped`, so odd data never stops a read, as for the Redis backend's reads.
NodePtr nodeFromJson(const ServiceJson& value, size_t pathKeys, size_t& skipped);

// A listener's node changed: the node at `path` below it (empty: the node itself) is now `value`
// (nullptr: gone). After its first event, which carries the whole node, a listener is sent only
// these, so a change of one entry of a big node costs that entry.
struct NodeChange {
  TreePath path;
  NodePtr value;
};
// What changed from `before` to `after`, as few subtrees as tell it: applied in order to
// `before` with withSubtree they give `after`. Shared parts of the two are not visited, so two
// nodes one write apart cost by the write. Empty when more than `limit` (then the whole node
// says it in less).
std::optional<std::vector<NodeChange>> nodeChanges(const NodePtr& before, const NodePtr& after, size_t limit);
// The changes as they travel: [[relative path, value], ...].
ServiceJson changesToJson(const std::vector<NodeChange>& changes);
// `before` with the changes the server sent applied, for a listener at a path of `pathKeys`
// keys; values this game can't read are left out and counted in `skipped`, as in nodeFromJson.
// Empty when the changes are no list of [path, value] pairs with valid paths.
std::optional<NodePtr> applyJsonChanges(const NodePtr& before, const ServiceJson& changes, size_t pathKeys,
                                        size_t& skipped);

// The service's own top-level nodes: device identities (the hash of each secret), a mark of each
// device's latest connection (server/waiting_place.h), the owners of player keys
// (server/player_keys.h) and the pairings it saw (server/write_rules.h). A top-level node holds at
// most 100,000 values, so each is spread over kServiceNodeShards nodes named by a hash of the
// entry's key (serviceIdentities_3f/<id>): a Redis Cluster puts each in a slot of its own. The
// plain names held everything before; the service still reads an entry there that it can't find
// in its shard, and writes there no more. No game reads, writes or listens to any of them.
inline constexpr std::string_view kServiceIdentitiesKey = "serviceIdentities";
inline constexpr std::string_view kServiceConnectionsKey = "serviceConnections";
inline constexpr std::string_view kServicePlayerKeysKey = "servicePlayerKeys";
inline constexpr std::string_view kServiceMatchesKey = "serviceMatches";
// Never changed once a service has stored under it: an entry is looked for in one shard only.
inline constexpr size_t kServiceNodeShards = 256;
// The top-level node that holds `key` of the service's node `base`: base, "_", and two hex
// digits of a hash of the key that stays the same on every machine and in every version.
std::string serviceShardOf(std::string_view base, std::string_view key);
// Shard `shard` (0 to kServiceNodeShards - 1) of the service's node `base`.
std::string serviceShardName(std::string_view base, size_t shard);
// `base/key` in its shard, as a path text.
std::string serviceEntryPath(std::string_view base, std::string_view key);
// Whether a top-level node is one of the service's own: a plain name or any name that starts
// with one (every shard, and whatever else may follow).
bool isServiceOwnTopLevel(std::string_view top);
// A device identity: an id of 32 and a secret of 64 lowercase hex digits, made by the service.
inline constexpr size_t kDeviceIdDigits = 32;
inline constexpr size_t kDeviceSecretDigits = 64;
bool isDeviceIdText(std::string_view text);
bool isDeviceSecretText(std::string_view text);

// The message's "op", its "id" (1..kMaxServiceRequestId) and its "path" (a valid path below the
// root, not the service's own node), each empty when missing or refused.
std::string messageOp(const ServiceJson& message);
std::optional<uint64_t> messageId(const ServiceJson& message);
std::optional<TreePath> messagePath(const ServiceJson& message, std::string& problem);

}  // namespace quorvalle
