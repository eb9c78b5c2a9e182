/*
 * Builds the argument lists of the Redis commands and turns the answers back into tree nodes,
 * changes, slot ranges and redirects. Nothing here keeps state: the builders derive the key names
 * from the first key of the path, so a path given to them must not be empty. The parsers check
 * types and counts first and give std::nullopt for a form they do not know, while a node read
 * skips and counts a single bad leaf. A plain read runs in a fixed order: redisPlainReadCommands,
 * redisPlainReadFirst, then redisPlainReadValues if the first step asks for values. A finished
 * plain read is shaped like an answer of qv_read, so parseRedisRead handles both.
 */
#include "platform/treedb/redis_wire.h"

#include <algorithm>
#include <charconv>

namespace quorvalle {

namespace {

// A brace inside the name would end or confuse the hash tag, so braces are escaped. The percent
// sign is escaped too, which keeps different names apart: "a{b" becomes "a%7Bb", while a name that
// is literally "a%7Bb" becomes "a%257Bb".
std::string tagOf(std::string_view top) {
  std::string tag;
  for (char c : top) {
    if (c == '%') tag += "%25";
    else if (c == '{') tag += "%7B";
    else if (c == '}') tag += "%7D";
    else tag += c;
  }
  return tag;
}

// The "2" is the number of keys that follow, as FCALL expects. The path comes after the keys as a
// plain argument, and callers append their own arguments behind it.
std::vector<std::string> commandFor(std::string_view fcall, std::string_view function, const TreePath& path) {
  const RedisNodeNames names = redisNamesFor(path.front());
  return {std::string(fcall), std::string(function), "2", names.values, names.places, joinPath(path)};
}

// The whole text must be digits: a sign, a space or a trailing character fails, and so does a
// number over 64 bits. `out` may already be changed on failure ("12x" leaves 12 in it), so use it
// only after true.
bool parseUnsigned(std::string_view text, uint64_t& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Reads one netstring from the front of `rest`.
std::optional<std::string_view> takeNetstring(std::string_view& rest) {
  // The form is length, colon, bytes, with nothing after them: "3:abc1:x" yields "abc" and leaves
  // "1:x". The length has at most ten digits. On failure `rest` stays as it was.
  const size_t colon = rest.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 10) return std::nullopt;
  uint64_t length = 0;
  if (!parseUnsigned(rest.substr(0, colon), length)) return std::nullopt;
  // The colon lies inside `rest`, so this subtraction cannot wrap below zero.
  if (rest.size() - colon - 1 < length) return std::nullopt;
  const std::string_view out = rest.substr(colon + 1, length);
  rest.remove_prefix(colon + 1 + length);
  return out;
}

}  // namespace

// For the name "a" the values key is "qv:{a}:v". The initializers must stay in the order of the
// struct's fields. The devices name ends in a colon because putHead appends the device id to it.
RedisNodeNames redisNamesFor(std::string_view top) {
  const std::string base = "qv:{" + tagOf(top) + "}:";
  return {base + "v", base + "p", base + "e", base + "w:", base + "r"};
}

// A value travels as pairs of place and encoded leaf behind the path; a removal names another
// function and sends no pairs.
std::vector<std::string> redisWriteCommand(const TreePath& path, const NodePtr& value) {
  if (!value) return commandFor("FCALL", "qv_remove", path);
  std::vector<std::string> command = commandFor("FCALL", "qv_set", path);
  forEachLeaf(value, [&](const std::string& place, const TreeNode& leaf) {
    command.push_back(place);
    command.push_back(encodeLeaf(leaf));
  });
  return command;
}

namespace {

// Names three keys, the third being the writer's own record. All three carry the same hash tag, so
// a cluster accepts them in one call. The last word, `how`, selects what qv_put does with the
// arguments that follow.
std::vector<std::string> putHead(const TreePath& path, std::string_view device, uint64_t number, std::string_view how) {
  const RedisNodeNames names = redisNamesFor(path.front());
  return {"FCALL",      "qv_put",     "3", names.values, names.places, names.devices + std::string(device),
          joinPath(path), std::string(device), std::to_string(number), std::string(how)};
}

void appendLeaves(std::vector<std::string>& command, const NodePtr& value) {
  forEachLeaf(value, [&](const std::string& place, const TreeNode& leaf) {
    command.push_back(place);
    command.push_back(encodeLeaf(leaf));
  });
}

}  // namespace

std::vector<std::string> redisPutCommand(const TreePath& path, std::string_view device, uint64_t number, bool again,
                                         const NodePtr& value) {
  std::vector<std::string> command = putHead(path, device, number, again ? "again" : "set");
  appendLeaves(command, value);
  return command;
}

std::vector<std::string> redisConfirmCommand(const TreePath& path, std::string_view device, uint64_t number) {
  return putHead(path, device, number, "applied");
}

std::vector<std::string> redisUpdateCommand(const TreePath& path, std::string_view device, uint64_t number,
                                            const NodePtr& expected, const NodePtr& value) {
  // The two leaf lists follow each other without a separator, so the count marks where the
  // expected value ends. With "2", the next four arguments are the expected places and values, and
  // what remains is the new value.
  std::vector<std::string> command = putHead(path, device, number, "if");
  command.push_back(std::to_string(measureTree(expected).leaves));
  appendLeaves(command, expected);
  appendLeaves(command, value);
  return command;
}

// Behind the word "changed" the answer has the shape of a qv_read reply, such as "changed", "7",
// "/a", "x". The rest is copied because the reply is const, and that copy is then given up to the
// parser.
std::optional<RedisReadResult> parseRedisChanged(const RedisReply& reply, size_t pathKeys) {
  if (reply.type != RedisReply::Type::kArray || reply.elements.empty() ||
      reply.elements[0].type != RedisReply::Type::kString || reply.elements[0].text != "changed")
    return std::nullopt;
  RedisReply rest;
  rest.type = RedisReply::Type::kArray;
  rest.elements.assign(reply.elements.begin() + 1, reply.elements.end());
  return parseRedisRead(std::move(rest), pathKeys);
}

std::vector<std::string> redisReadCommand(const TreePath& path) { return commandFor("FCALL_RO", "qv_read", path); }

std::vector<std::string> redisVersionCommand() { return {"FCALL_RO", "qv_version", "0"}; }

std::optional<RedisReadResult> parseRedisRead(const RedisReply& reply) { return parseRedisRead(reply, 1); }

// Works on a copy, so the caller's reply keeps its texts.
std::optional<RedisReadResult> parseRedisRead(const RedisReply& reply, size_t pathKeys) {
  return parseRedisRead(RedisReply(reply), pathKeys);
}

// The reply is the revision followed by pairs, hence an odd number of elements: "7", "/a", "x",
// "/b", "y" has five and holds two leaves. A bad revision refuses the whole reply, whereas a pair
// of the wrong type is only skipped.
std::optional<RedisReadResult> parseRedisRead(RedisReply&& reply, size_t pathKeys) {
  if (reply.type != RedisReply::Type::kArray || reply.elements.empty() || reply.elements.size() % 2 != 1 ||
      reply.elements.size() / 2 > kMaxNodeLeaves)
    return std::nullopt;
  RedisReadResult result;
  if (reply.elements[0].type != RedisReply::Type::kString || !parseUnsigned(reply.elements[0].text, result.revision))
    return std::nullopt;
  // These entries refer to texts inside `reply`, so its elements must not be moved or resized
  // before the node is built.
  std::vector<StoredLeaf> leaves;
  leaves.reserve(reply.elements.size() / 2);
  for (size_t i = 1; i + 1 < reply.elements.size(); i += 2) {
    const RedisReply& place = reply.elements[i];
    RedisReply& value = reply.elements[i + 1];
    if (place.type != RedisReply::Type::kString || value.type != RedisReply::Type::kString) {
      ++result.skipped;
      continue;
    }
    leaves.push_back(StoredLeaf{place.text, &value.text});
  }
  // Values written around the functions can clash: a text with values below it. Every read of the
  // same data settles that the same way, whatever order its reply came in (a function's table, or
  // the sorted places of a plain read), and as the functions do: the text is the node.
  size_t skipped = 0;
  result.node = buildFromStoredLeaves(leaves, &skipped, pathKeys);
  result.skipped += skipped;
  return result;
}

namespace {

RedisReply stringReply(std::string text) {
  RedisReply reply;
  reply.type = RedisReply::Type::kString;
  reply.text = std::move(text);
  return reply;
}

// The revision as qv_read gives it: a stored counter that is no whole number counts as 0.
RedisReply revisionReply(const RedisReply& stored) {
  // Parsing and printing again also gives one spelling, so "007" becomes "7". A missing counter
  // becomes "0", since parseRedisRead refuses a reply without a number at its front.
  uint64_t n = 0;
  if (stored.type != RedisReply::Type::kString || !parseUnsigned(stored.text, n)) return stringReply("0");
  return stringReply(std::to_string(n));
}

// Compares type and text only, which is enough for the strings and nils of HMGET. Two nils are
// equal, so a node that has no counter yet can still pass the revision check.
bool sameReply(const RedisReply& a, const RedisReply& b) { return a.type == b.type && a.text == b.text; }

// The place of the node at `path` in its top-level node's values: "" for the top-level node, whose
// places are then all from "/" up to "0".
std::string placeOf(const TreePath& path) {
  std::string place;
  for (size_t i = 1; i < path.size(); ++i) place += "/" + path[i];
  return place;
}

}  // namespace

// For the place "/3" the range runs from "/3/" up to but not including "/30": "/3/a" is in, "/3"
// and "/31" are out. The limit is one above the permitted number of leaves, so an oversized node
// shows up as too large and is not silently cut to size.
std::vector<std::vector<std::string>> redisPlainReadCommands(const TreePath& path) {
  const RedisNodeNames names = redisNamesFor(path.front());
  const std::string place = placeOf(path);
  // The places strictly below `place`: from "place/" up to "place0" ('0' follows '/').
  return {{"HMGET", names.values, place, "#rev"},
          {"ZRANGE", names.places, "[" + place + "/", "(" + place + "0", "BYLEX", "LIMIT", "0",
           std::to_string(kMaxNodeLeaves + 1)}};
}

RedisPlainReadStep redisPlainReadFirst(const TreePath& path, std::vector<RedisReply> replies) {
  // A new step starts as kFallBack, so every early return below sends the caller to qv_read.
  RedisPlainReadStep step;
  for (const RedisReply& reply : replies)
    if (reply.type != RedisReply::Type::kArray) return step;
  step.reply.type = RedisReply::Type::kArray;
  if (replies.size() != 2 || replies[0].elements.size() != 2) return step;
  RedisReply& own = replies[0].elements[0];
  step.reply.elements.push_back(revisionReply(replies[0].elements[1]));
  // A value of the node's own wins over any places listed below it, the same rule parseRedisRead
  // follows for clashing data. It goes out under the empty place.
  if (own.type != RedisReply::Type::kNil) {
    step.reply.elements.push_back(stringReply(""));
    step.reply.elements.push_back(std::move(own));
    step.kind = RedisPlainReadStep::Kind::kDone;
    return step;
  }
  auto& members = replies[1].elements;
  // Neither an own value nor places: the reply is the revision alone, which stands for a missing
  // node.
  if (members.empty()) {
    step.kind = RedisPlainReadStep::Kind::kDone;
    return step;
  }
  const std::string place = placeOf(path);
  const RedisNodeNames names = redisNamesFor(path.front());
  // All members are checked before the loop below starts moving their texts out.
  for (const RedisReply& member : members)
    if (member.type != RedisReply::Type::kString) return RedisPlainReadStep{};
  // 12,000 places make three commands of 5000, 5000 and 2000. Each piece asks for the revision
  // again, so each can be checked by itself. The places stay in full here because they are the
  // field names of the hash.
  for (size_t from = 0; from < members.size(); from += kPlainReadPiece) {
    const size_t to = std::min(members.size(), from + kPlainReadPiece);
    std::vector<std::string> command;
    command.reserve(3 + to - from);
    command.insert(command.end(), {"HMGET", names.values, "#rev"});
    for (size_t i = from; i < to; ++i) command.push_back(std::move(members[i].text));
    step.commands.push_back(std::move(command));
  }
  // Kept exactly as it was read, not normalised, because the second step compares it with the raw
  // revisions of the pieces.
  step.revision = replies[0].elements[1];
  step.placeBytes = place.size();
  step.reply.elements.clear();
  step.kind = RedisPlainReadStep::Kind::kValues;
  return step;
}

RedisPlainReadStep redisPlainReadValues(const RedisPlainReadStep& first, std::vector<RedisReply> replies) {
  return redisPlainReadValues(RedisPlainReadStep(first), std::move(replies));
}

// Each command begins with HMGET, the key and "#rev", which is why 3 is taken off its size to get
// the number of places asked for.
RedisPlainReadStep redisPlainReadValues(RedisPlainReadStep&& first, std::vector<RedisReply> replies) {
  RedisPlainReadStep step;
  if (replies.size() != first.commands.size()) return step;
  size_t places = 0;
  for (const auto& command : first.commands) places += command.size() - 3;
  step.reply.type = RedisReply::Type::kArray;
  step.reply.elements.reserve(1 + 2 * places);
  step.reply.elements.push_back(revisionReply(first.revision));
  for (size_t i = 0; i < replies.size(); ++i) {
    RedisReply& reply = replies[i];
    std::vector<std::string>& command = first.commands[i];
    const size_t asked = command.size() - 3;
    // The pieces may run at different moments, so each is held against the revision of the first
    // step. If that was "7" and any piece reports "8", the collected values are dropped and the
    // step falls back.
    if (reply.type != RedisReply::Type::kArray || reply.elements.size() != asked + 1 ||
        !sameReply(reply.elements[0], first.revision))
      return RedisPlainReadStep{};  // written meanwhile (or not an answer): read it in one go
    for (size_t j = 0; j < asked; ++j) {
      RedisReply& value = reply.elements[j + 1];
      if (value.type == RedisReply::Type::kNil) continue;  // a place without a value: odd data
      // The offsets differ: place j sits behind three words of the command, its value behind only
      // the revision in the reply. Cutting placeBytes makes the place relative to the node, so
      // with "/3" the place "/3/a" becomes "/a".
      std::string& full = command[j + 3];
      if (full.size() <= first.placeBytes) continue;  // not below the node: odd data
      full.erase(0, first.placeBytes);
      step.reply.elements.push_back(stringReply(std::move(full)));
      step.reply.elements.push_back(std::move(value));
    }
  }
  step.kind = RedisPlainReadStep::Kind::kDone;
  return step;
}

std::vector<std::string> redisKeptReadCommand(const TreePath& path) {
  const RedisNodeNames names = redisNamesFor(path.front());
  return {"FCALL", "qv_get", "2", names.values, names.places, joinPath(path)};
}

// The second text is the copy, places and values in turn as netstrings: "2:/a1:x" is the leaf "/a"
// with the value "x". An answer with the revision alone has one element and gives std::nullopt
// here.
std::optional<RedisReadResult> parseRedisKept(const RedisReply& reply, size_t pathKeys) {
  if (reply.type != RedisReply::Type::kArray || reply.elements.size() != 2 ||
      reply.elements[0].type != RedisReply::Type::kString || reply.elements[1].type != RedisReply::Type::kString)
    return std::nullopt;
  RedisReadResult result;
  if (!parseUnsigned(reply.elements[0].text, result.revision)) return std::nullopt;
  // The places stay views into the copy; each value becomes the text its node takes over.
  std::string_view rest = reply.elements[1].text;
  std::vector<std::string_view> places;
  std::vector<std::string> values;
  while (!rest.empty()) {
    if (places.size() >= kMaxNodeLeaves) return std::nullopt;
    const auto place = takeNetstring(rest);
    // A failed place leaves the value empty too, so the one test below covers both.
    const auto value = place ? takeNetstring(rest) : std::nullopt;
    if (!value) return std::nullopt;
    places.push_back(*place);
    values.emplace_back(*value);
  }
  if (places.empty()) return std::nullopt;  // the functions keep no copy of an empty node
  // Built only after `values` is complete: growing that vector moves its strings, and pointers
  // taken earlier would dangle.
  std::vector<StoredLeaf> leaves;
  leaves.reserve(places.size());
  for (size_t i = 0; i < places.size(); ++i) {
    // A copy is of a node's values below it: a place of its own is no place a copy holds.
    if (places[i].empty()) {
      ++result.skipped;
      continue;
    }
    leaves.push_back(StoredLeaf{places[i], &values[i]});
  }
  size_t skipped = 0;
  result.node = buildFromStoredLeaves(leaves, &skipped, pathKeys);
  result.skipped += skipped;
  return result;
}

// The message is revision, path, count and then that many pairs of place and value, all
// netstrings. Each call cuts its part off the front, so the order of the calls is the format.
// Unlike a node read, this is all or nothing: one bad part refuses the change.
std::optional<TreeChange> parseTreeChange(std::string_view message) {
  TreeChange change;
  auto revision = takeNetstring(message);
  auto path = takeNetstring(message);
  auto count = takeNetstring(message);
  uint64_t n = 0;
  if (!revision || !path || !count || !parseUnsigned(*revision, change.revision) || !parseUnsigned(*count, n))
    return std::nullopt;
  auto parsed = parsePath(*path);
  if (!parsed || parsed->empty()) return std::nullopt;
  change.path = std::move(*parsed);
  if (n > kMaxLeavesPerWrite) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> leaves;
  for (uint64_t i = 0; i < n; ++i) {
    auto place = takeNetstring(message);
    auto value = takeNetstring(message);
    if (!place || !value) return std::nullopt;
    leaves.emplace_back(*place, *value);
  }
  // Bytes left over mean that the count and the pairs disagree.
  if (!message.empty()) return std::nullopt;
  size_t skipped = 0;
  change.value = buildFromLeaves(leaves, &skipped, change.path.size());
  if (skipped) return std::nullopt;  // the functions never publish such values
  return change;
}

namespace {

// CRC-16/XMODEM, as Redis Cluster hashes keys.
uint16_t slotOfTag(std::string_view tag) {
  uint16_t crc = 0;
  for (unsigned char c : tag) {
    crc = uint16_t(crc ^ (uint16_t(c) << 8));
    // The shift is done in int, so the cast back to 16 bits is what drops the bit pushed out at
    // the top.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
  }
  return uint16_t(crc % kRedisClusterSlots);
}

}  // namespace

// Hashes the escaped name, as it stands in the keys. Hashing the raw name would send one with a
// brace to another slot than its keys.
uint16_t redisSlotOf(std::string_view top) { return slotOfTag(tagOf(top)); }

// "qv:{a}:v" hashes just "a". "x{}y" and "x{a" are hashed whole, and since only the first opening
// brace counts, so is "{}{a}".
uint16_t redisKeySlot(std::string_view key) {
  const size_t open = key.find('{');
  if (open != std::string_view::npos) {
    const size_t close = key.find('}', open + 1);
    if (close != std::string_view::npos && close > open + 1) return slotOfTag(key.substr(open + 1, close - open - 1));
  }
  return slotOfTag(key);
}

namespace {

bool parsePort(std::string_view text, uint16_t& port) {
  uint64_t n = 0;
  // The range is checked before narrowing, as 65536 would otherwise turn into 0. `port` is
  // untouched on failure.
  if (!parseUnsigned(text, n) || n == 0 || n > 65535) return false;
  port = uint16_t(n);
  return true;
}

}  // namespace

// An entry is first slot, last slot and primary; elements after the primary are ignored. One
// malformed entry refuses the whole reply, while an empty array is a valid answer without ranges.
std::optional<std::vector<RedisSlotRange>> parseClusterSlots(const RedisReply& reply) {
  if (reply.type != RedisReply::Type::kArray) return std::nullopt;
  std::vector<RedisSlotRange> ranges;
  for (const RedisReply& entry : reply.elements) {
    if (entry.type != RedisReply::Type::kArray || entry.elements.size() < 3) return std::nullopt;
    const RedisReply& first = entry.elements[0];
    const RedisReply& last = entry.elements[1];
    const RedisReply& primary = entry.elements[2];
    // The bounds are tested on the wide integers, so the casts to uint16_t below lose nothing.
    if (first.type != RedisReply::Type::kInteger || last.type != RedisReply::Type::kInteger ||
        first.integer < 0 || last.integer < first.integer || last.integer >= static_cast<long long>(kRedisClusterSlots) ||
        primary.type != RedisReply::Type::kArray || primary.elements.size() < 3 ||
        primary.elements[0].type != RedisReply::Type::kString || primary.elements[0].text.empty() ||
        primary.elements[1].type != RedisReply::Type::kInteger || primary.elements[1].integer <= 0 ||
        primary.elements[1].integer > 65535 || primary.elements[2].type != RedisReply::Type::kString)
      return std::nullopt;
    ranges.push_back(RedisSlotRange{uint16_t(first.integer), uint16_t(last.integer), primary.elements[0].text,
                                    uint16_t(primary.elements[1].integer), primary.elements[2].text});
  }
  return ranges;
}

std::optional<RedisRedirect> parseRedisRedirect(std::string_view error) {
  RedisRedirect redirect;
  if (error.starts_with("CLUSTERDOWN")) {
    redirect.kind = RedisRedirect::Kind::kClusterDown;
    return redirect;
  }
  if (error.starts_with("TRYAGAIN")) {
    redirect.kind = RedisRedirect::Kind::kTryAgain;
    return redirect;
  }
  std::string_view rest;
  // The kind is not set here because a redirect starts out as kMoved.
  if (error.starts_with("MOVED ")) {
    rest = error.substr(6);
  } else if (error.starts_with("ASK ")) {
    redirect.kind = RedisRedirect::Kind::kAsk;
    rest = error.substr(4);
  } else {
    return std::nullopt;
  }
  // "MOVED 42 node:7000" gives slot 42, host "node" and port 7000. The port is split off at the
  // last colon because an IPv6 host contains colons itself. The test on `colon` requires at least
  // one character of host.
  const size_t space = rest.find(' ');
  const size_t colon = rest.rfind(':');
  uint64_t slot = 0;
  if (space == std::string_view::npos || colon == std::string_view::npos || colon < space + 2 ||
      !parseUnsigned(rest.substr(0, space), slot) || slot >= kRedisClusterSlots ||
      !parsePort(rest.substr(colon + 1), redirect.port))
    return std::nullopt;
  redirect.slot = uint16_t(slot);
  redirect.host = std::string(rest.substr(space + 1, colon - space - 1));
  return redirect;
}

// The length counts bytes, so "abc" becomes "3:abc"; takeNetstring reads this form back.
std::string netstring(std::string_view text) { return std::to_string(text.size()) + ":" + std::string(text); }

}  // namespace quorvalle
