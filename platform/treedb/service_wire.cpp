/*
 * Turns JSON values into tree nodes and back, with two ways in: writeFromJson refuses the whole
 * value at its first fault, while nodeFromJson drops what no node can hold and counts it. For
 * listeners, nodeChanges finds the differing subtrees, changesToJson writes them as pairs, and
 * applyJsonChanges replays them on the receiver's copy, reading each value through nodeFromJson.
 * The readers test a field's JSON type before taking its value, because nlohmann's accessors throw
 * on a mismatch. No state is kept between calls: writeFromJson and messagePath clear the caller's
 * `problem` first, while `skipped` is only added to.
 */
#include "platform/treedb/service_wire.h"

#include <algorithm>
#include <limits>

namespace quorvalle {

namespace {

// Builds the node of `value` found `depth` keys below the root, refusing on the first fault.
NodePtr strictNode(const ServiceJson& value, size_t depth, std::string& problem) {
  if (!problem.empty()) return nullptr;
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    // The node is still returned with `problem` set, so callers must judge by `problem`, not by
    // the pointer.
    if (text.size() > kMaxTextBytes) problem = "a text is longer than " + std::to_string(kMaxTextBytes) + " bytes";
    return makeTextNode(text);
  }
  // nlohmann calls unsigned numbers integers too, and its parser stores non-negative ones as
  // unsigned: -17 is taken here, 17 by the next branch.
  if (value.is_number_integer() && !value.is_number_unsigned()) return makeIntegerNode(value.get<int64_t>());
  if (value.is_number_unsigned()) {
    const uint64_t n = value.get<uint64_t>();
    // 9223372036854775807 passes and 9223372036854775808 is refused. A 26-digit number never gets
    // this far: the parser makes it a float, which is refused below as no whole number.
    if (n > uint64_t(std::numeric_limits<int64_t>::max())) {
      problem = "a number is out of range";
      return nullptr;
    }
    return makeIntegerNode(int64_t(n));
  }
  if (!value.is_object()) {
    problem = "a value is neither a text, a whole number nor a node with children";
    return nullptr;
  }
  if (value.empty()) {
    problem = "a node has no children";
    return nullptr;
  }
  // A text or number may sit at kMaxDepth, but a branch there would put its children one key too
  // deep. The check also bounds the recursion, however deeply the JSON is nested.
  if (depth >= kMaxDepth) {
    problem = "value is deeper than " + std::to_string(kMaxDepth) + " keys";
    return nullptr;
  }
  TreeChildren children;
  for (const auto& [key, child] : value.items()) {
    const std::string why = keyProblem(key);
    if (!why.empty()) {
      problem = "a key " + why;
      return nullptr;
    }
    NodePtr node = strictNode(child, depth + 1, problem);
    if (!problem.empty()) return nullptr;
    children.set(key, std::move(node));
  }
  return makeBranchNode(std::move(children));
}

// nullptr means either nothing there or left out; only `skipped` tells them apart. A refused
// subtree counts once, whatever it holds. A branch left without children vanishes as well,
// uncounted.
NodePtr lenientNode(const ServiceJson& value, size_t depth, size_t& skipped) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() <= kMaxTextBytes) return makeTextNode(text);
  } else if (value.is_number_integer() && !value.is_number_unsigned()) {
    return makeIntegerNode(value.get<int64_t>());
  } else if (value.is_number_unsigned() && value.get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max())) {
    return makeIntegerNode(int64_t(value.get<uint64_t>()));
  } else if (value.is_object() && depth < kMaxDepth) {
    TreeChildren children;
    for (const auto& [key, child] : value.items()) {
      if (!isValidKey(key)) {
        ++skipped;
        continue;
      }
      if (NodePtr node = lenientNode(child, depth + 1, skipped)) children.set(key, std::move(node));
    }
    return makeBranchNode(std::move(children));
  } else if (value.is_null()) {
    return nullptr;
  }
  ++skipped;
  return nullptr;
}

}  // namespace

ServiceJson nodeToJson(const NodePtr& node) {
  if (!node) return nullptr;
  switch (node->kind) {
    case TreeNode::Kind::kText: return node->text;
    case TreeNode::Kind::kInteger: return node->integer;
    case TreeNode::Kind::kBranch: break;
  }
  ServiceJson out = ServiceJson::object();
  for (const auto& [key, child] : node->children) out[key] = nodeToJson(child);
  return out;
}

std::string dumpServiceMessage(const ServiceJson& message) {
  // With its default error handler dump() throws on bytes that are not UTF-8; `replace` keeps one
  // bad text from stopping the message.
  return message.dump(-1, ' ', false, ServiceJson::error_handler_t::replace);
}

std::optional<NodePtr> writeFromJson(const ServiceJson& value, size_t pathKeys, std::string& problem) {
  problem.clear();
  // A removal is a filled optional holding nullptr, unlike the nullopt of a refusal. It has to be
  // caught here, since strictNode refuses null, as it does for a child.
  if (value.is_null()) return NodePtr();
  // strictNode checks depth only for branches, so a lone text or number at too deep a path is
  // stopped here.
  if (pathKeys > kMaxDepth) {
    problem = "path is deeper than " + std::to_string(kMaxDepth) + " keys";
    return std::nullopt;
  }
  NodePtr node = strictNode(value, pathKeys, problem);
  if (!problem.empty()) return std::nullopt;
  // strictNode limits each text but not the sum: 17 texts of kMaxTextBytes each pass there and are
  // refused here.
  const TreeMeasure m = measureTree(node);
  if (m.leaves > kMaxLeavesPerWrite)
    problem = "value holds more than " + std::to_string(kMaxLeavesPerWrite) + " texts and numbers";
  else if (m.bytes > kMaxWriteBytes)
    problem = "value is larger than " + std::to_string(kMaxWriteBytes) + " bytes";
  if (!problem.empty()) return std::nullopt;
  return node;
}

NodePtr nodeFromJson(const ServiceJson& value, size_t pathKeys, size_t& skipped) {
  if (value.is_null()) return nullptr;
  // A text or number deeper than the tree goes is left out like a branch there.
  if (pathKeys > kMaxDepth) {
    ++skipped;
    return nullptr;
  }
  return lenientNode(value, pathKeys, skipped);
}

namespace {

// Walks the parts of `before` and `after` that differ; false once more than `limit` changes.
bool collectChanges(const NodePtr& before, const NodePtr& after, TreePath& at, std::vector<NodeChange>& out,
                    size_t limit) {
  // Subtrees shared by both versions are the same pointer, which ends the walk here without
  // visiting them.
  if (before == after) return true;
  const bool branches = before && after && before->kind == TreeNode::Kind::kBranch &&
                        after->kind == TreeNode::Kind::kBranch;
  if (branches) {
    bool within = true;
    TreeChildren::forEachDifference(before->children, after->children,
                                    [&](const std::string& key, const NodePtr* was, const NodePtr* now) {
                                      // The callback can't end the walk, so once the limit is
                                      // passed the remaining differences are ignored.
                                      if (!within) return;
                                      at.push_back(key);
                                      // A key on one side only is compared with nullptr, which
                                      // makes it an addition or a removal. `at` is one path shared
                                      // by the whole walk, so each push needs its pop.
                                      within = collectChanges(was ? *was : nullptr, now ? *now : nullptr, at, out, limit);
                                      at.pop_back();
                                    });
    return within;
  }
  // Separately built nodes can hold equal content; they are no change and must not use up the
  // limit.
  if (sameTree(before, after)) return true;
  if (out.size() >= limit) return false;
  out.push_back(NodeChange{at, after});
  return true;
}

}  // namespace

std::optional<std::vector<NodeChange>> nodeChanges(const NodePtr& before, const NodePtr& after, size_t limit) {
  std::vector<NodeChange> changes;
  TreePath at;
  if (!collectChanges(before, after, at, changes, limit)) return std::nullopt;
  return changes;
}

ServiceJson changesToJson(const std::vector<NodeChange>& changes) {
  ServiceJson out = ServiceJson::array();
  for (const auto& change : changes) out.push_back(ServiceJson::array({joinPath(change.path), nodeToJson(change.value)}));
  return out;
}

std::optional<NodePtr> applyJsonChanges(const NodePtr& before, const ServiceJson& changes, size_t pathKeys,
                                        size_t& skipped) {
  // Any malformed pair refuses the whole list, even after earlier ones were applied: those only
  // moved the local `node`, and the caller keeps `before`.
  if (!changes.is_array()) return std::nullopt;
  NodePtr node = before;
  for (const auto& change : changes) {
    if (!change.is_array() || change.size() != 2 || !change[0].is_string()) return std::nullopt;
    const auto& text = change[0].get_ref<const std::string&>();
    // Bounds the text before it is parsed: kMaxDepth keys of full length, each with a slash.
    if (text.size() > kMaxDepth * (kMaxKeyBytes + 1)) return std::nullopt;
    auto path = parsePath(text);
    if (!path || pathKeys + path->size() > kMaxDepth) return std::nullopt;
    NodePtr value = nodeFromJson(change[1], pathKeys + path->size(), skipped);
    // An empty path replaces the listened node itself. A nullptr value removes what is at the
    // path, and a value nodeFromJson left out arrives as nullptr too.
    node = path->empty() ? std::move(value) : withSubtree(node, *path, value);
  }
  return node;
}

namespace {

bool isHexText(std::string_view text, size_t digits) {
  return text.size() == digits &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::string serviceShardName(std::string_view base, size_t shard) {
  static constexpr char kHex[] = "0123456789abcdef";
  shard %= kServiceNodeShards;
  std::string out(base);
  out += '_';
  // Two hex digits name exactly 256 shards: 181 is 0xb5 and gives "_b5".
  out += kHex[(shard >> 4) & 15];
  out += kHex[shard & 15];
  return out;
}

std::string serviceShardOf(std::string_view base, std::string_view key) {
  // FNV-1a over the key's bytes: plain, and the same wherever the service runs.
  uint32_t hash = 2166136261u;
  // The bytes must be unsigned: where char is signed, those from 0x80 up would hash differently.
  // An empty key leaves the starting value, whose last byte is 0xc5, so its shard ends in "_c5".
  for (unsigned char c : key) hash = (hash ^ c) * 16777619u;
  return serviceShardName(base, hash % kServiceNodeShards);
}

// The key is appended unchecked; a slash in it would add a level to the path.
std::string serviceEntryPath(std::string_view base, std::string_view key) {
  std::string out = serviceShardOf(base, key);
  out += '/';
  out += key;
  return out;
}

bool isServiceOwnTopLevel(std::string_view top) {
  for (std::string_view base : {kServiceIdentitiesKey, kServiceConnectionsKey, kServicePlayerKeysKey, kServiceMatchesKey})
    if (top.substr(0, base.size()) == base) return true;
  return false;
}

bool isDeviceIdText(std::string_view text) { return isHexText(text, kDeviceIdDigits); }
bool isDeviceSecretText(std::string_view text) { return isHexText(text, kDeviceSecretDigits); }

std::string messageOp(const ServiceJson& message) {
  if (!message.is_object()) return {};
  auto it = message.find("op");
  if (it == message.end() || !it->is_string() || it->get_ref<const std::string&>().size() > 32) return {};
  return it->get<std::string>();
}

std::optional<uint64_t> messageId(const ServiceJson& message) {
  if (!message.is_object()) return std::nullopt;
  auto it = message.find("id");
  // Refuses -1, 1.5 and "1" at once. An id set in code from a signed int is refused too, because
  // nlohmann stores it as signed.
  if (it == message.end() || !it->is_number_unsigned()) return std::nullopt;
  const uint64_t id = it->get<uint64_t>();
  if (id == 0 || id > kMaxServiceRequestId) return std::nullopt;
  return id;
}

std::optional<TreePath> messagePath(const ServiceJson& message, std::string& problem) {
  problem.clear();
  auto it = message.is_object() ? message.find("path") : message.end();
  if (it == message.end() || !it->is_string()) {
    problem = "no path";
    return std::nullopt;
  }
  const auto& text = it->get_ref<const std::string&>();
  if (text.size() > kMaxDepth * (kMaxKeyBytes + 1)) {
    problem = "path is too long";
    return std::nullopt;
  }
  auto path = parsePath(text, &problem);
  if (!path) {
    if (problem.empty()) problem = "path is refused";
    return std::nullopt;
  }
  // Must come before the next check, as front() on an empty path is undefined.
  if (path->empty()) {
    problem = "the root can't be named";
    return std::nullopt;
  }
  if (isServiceOwnTopLevel(path->front())) {
    problem = "the node is the service's own";
    return std::nullopt;
  }
  if (path->size() > kMaxDepth) {
    problem = "path is deeper than " + std::to_string(kMaxDepth) + " keys";
    return std::nullopt;
  }
  return path;
}

}  // namespace quorvalle
