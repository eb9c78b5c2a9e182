// What the Redis backend sends and receives, as plain values: the key and channel names of a
// top-level node, the FCALL commands of the tree functions (redis_tree_functions.lua), and the
// parsing of their replies and of change messages. No connection here, so it is tested directly.
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/treedb/tree_node.h"

namespace quorvalle {

// One reply as the connection read it (hiredis replies copied into plain values).
struct RedisReply {
  enum class Type { kString, kArray, kInteger, kNil, kStatus, kError };
  Type type = Type::kNil;
  std::string text;  // kString, kStatus, kError
  long long integer = 0;
  std::vector<RedisReply> elements;

  bool isError() const { return type == Type::kError; }
};

// The keys and channel of top-level node `top`; all share one hash tag.
struct RedisNodeNames {
  std::string values;   // hash: place -> value, and the node's revision and size
  std::string places;   // sorted set of places
  std::string channel;  // shard channel of changes
  std::string devices;  // a device's record of its last applied write is this plus its id
  std::string copies;   // hash: place -> the kept copy of the node there, for one-time reads
};
RedisNodeNames redisNamesFor(std::string_view top);

// The version of the function library this client speaks.
inline constexpr std::string_view kTreeFunctionsVersion = "4";
// The version before, which this client still speaks: it keeps no copies for one-time reads.
inline constexpr std::string_view kTreeFunctionsWithoutCopies = "3";

std::vector<std::string> redisWriteCommand(const TreePath& path, const NodePtr& value);  // nullptr removes
std::vector<std::string> redisReadCommand(const TreePath& path);

// The client's writes go through qv_put, tagged with the device (32 lowercase hex digits) and the
// write's issue number on it, so the server applies a write sent again after a lost connection
// at most once. `again`: this is such a second send.
std::vector<std::string> redisPutCommand(const TreePath& path, std::string_view device, uint64_t number, bool again,
                                         const NodePtr& value);  // nullptr removes
// A write of nothing that confirms the writer's write `number` at the path's top-level node: done
// only while the node's write record holds exactly that number (it was applied, and no later
// write of the writer to the node since), else refused.
std::vector<std::string> redisConfirmCommand(const TreePath& path, std::string_view device, uint64_t number);
// An atomic update's write: stored only when the node still holds exactly `expected` (nullptr:
// the node does not exist); else the reply is the node as it is now (parseRedisChanged).
std::vector<std::string> redisUpdateCommand(const TreePath& path, std::string_view device, uint64_t number,
                                            const NodePtr& expected, const NodePtr& value);
std::vector<std::string> redisVersionCommand();

// A node as qv_read returned it, with the revision of its top-level node.
struct RedisReadResult {
  uint64_t revision = 0;
  NodePtr node;
  size_t skipped = 0;  // stored values that could not be read (odd data written around the functions)
};
// Stored data is untrusted (the game's user can write the keys around the functions): values a
// valid write could not have stored (a bad place or encoding, a text over kMaxTextBytes, deeper
// than kMaxDepth below a path of `pathKeys` keys) are skipped and counted; a reply with more
// values than a node may hold is refused.
std::optional<RedisReadResult> parseRedisRead(const RedisReply& reply, size_t pathKeys);
// The same, taking the reply's texts over into the node instead of copying them.
std::optional<RedisReadResult> parseRedisRead(RedisReply&& reply, size_t pathKeys);
std::optional<RedisReadResult> parseRedisRead(const RedisReply& reply);  // a top-level node
// The node as it is now, from qv_put's answer to an update whose expected value was not the
// stored one; std::nullopt when the reply is not that answer.
std::optional<RedisReadResult> parseRedisChanged(const RedisReply& reply, size_t pathKeys);

// A one-time read in plain commands, priced by the bytes it returns rather than by a walk in the
// functions, in two steps: first the node's own value and the revision (HMGET) and its places
// (ZRANGE BYLEX), sent together; then,
// unless it was a text, integer or missing, the values of those places with the revision again
// (HMGET, in pieces of kPlainReadPiece places). The revision counts every change of the top-level
// node, so equal revisions around the steps mean nothing changed between them; else the read is
// made with qv_read, as it is when a step's reply is an error (a user set up before these commands
// were granted). Every reply is checked as parseRedisRead checks qv_read's.
inline constexpr size_t kPlainReadPiece = 5000;
std::vector<std::vector<std::string>> redisPlainReadCommands(const TreePath& path);
struct RedisPlainReadStep {
  enum class Kind { kDone, kValues, kFallBack } kind = Kind::kFallBack;
  RedisReply reply;                               // kDone: shaped as qv_read's (for parseRedisRead)
  // kValues: the second step, to send: HMGET, the values key, "#rev", then the places it asks for
  std::vector<std::vector<std::string>> commands;
  RedisReply revision;                             // kValues: the revision the first step read
  size_t placeBytes = 0;                           // kValues: the node's own place, cut from each
};
// From the replies to redisPlainReadCommands(path), in order.
RedisPlainReadStep redisPlainReadFirst(const TreePath& path, std::vector<RedisReply> replies);
// From the replies to the second step's commands: kDone or kFallBack.
RedisPlainReadStep redisPlainReadValues(const RedisPlainReadStep& first, std::vector<RedisReply> replies);
// The same, taking the places of the second step's commands over instead of copying them.
RedisPlainReadStep redisPlainReadValues(RedisPlainReadStep&& first, std::vector<RedisReply> replies);

// A one-time read served from the node's kept copy (qv_get): the server keeps one value per node
// that was read again with nothing changed in between, and serves it while nothing changes, so a
// read of a closed day costs it one lookup instead of one per value. The reply is the copy, or the
// revision alone when the node is to be read in plain commands (redisPlainReadCommands).
std::vector<std::string> redisKeptReadCommand(const TreePath& path);
// The node from qv_get's reply, checked as parseRedisRead checks qv_read's (the copy is stored
// data: anyone with the game's password can write it); std::nullopt when the reply holds no copy
// or one that is not in the functions' form (then the node is read in plain commands).
std::optional<RedisReadResult> parseRedisKept(const RedisReply& reply, size_t pathKeys);

// One change message of a top-level node's channel.
struct TreeChange {
  uint64_t revision = 0;
  TreePath path;  // the written node
  NodePtr value;  // what it holds now; nullptr when it was removed
};
std::optional<TreeChange> parseTreeChange(std::string_view message);

// ---- Redis Cluster ----------------------------------------------------------------------------
// Every key and the channel of a top-level node share its hash tag, so the node lives in one of
// the cluster's 16,384 slots and one primary serves all of it.
inline constexpr size_t kRedisClusterSlots = 16384;
uint16_t redisSlotOf(std::string_view top);
// The slot of any key, as the cluster hashes it: the part between its first "{" and the next "}"
// when that is not empty, else the whole key.
uint16_t redisKeySlot(std::string_view key);

// One range of slots and the primary that serves it, from CLUSTER SLOTS.
struct RedisSlotRange {
  uint16_t first = 0;
  uint16_t last = 0;
  std::string host;
  uint16_t port = 0;
  std::string id;  // the primary's node id
};
// Empty when the reply is not CLUSTER SLOTS's (a range out of bounds, no primary, a bad port).
std::optional<std::vector<RedisSlotRange>> parseClusterSlots(const RedisReply& reply);

// An error that says the node does not serve the key's slot (now): MOVED and ASK name the node
// that does, CLUSTERDOWN and TRYAGAIN name none (the cluster is changing hands).
struct RedisRedirect {
  enum class Kind { kMoved, kAsk, kClusterDown, kTryAgain } kind = Kind::kMoved;
  uint16_t slot = 0;
  std::string host;
  uint16_t port = 0;
};
std::optional<RedisRedirect> parseRedisRedirect(std::string_view error);

// The netstring form the functions publish in, for building messages in tests.
std::string netstring(std::string_view text);

}  // namespace quorvalle
