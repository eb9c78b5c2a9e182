// What the tree database reads from outside: paths and keys (from scenes and peers), leaf
// encodings, change messages of a Redis channel and the replies of the tree functions. Any bytes
// parse to a value or to nothing; a raw write around the functions can never crash a reader.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/treedb/redis_wire.h"
#include "platform/treedb/tree_keys.h"
#include "platform/treedb/tree_node.h"

using namespace quorvalle;

namespace {

// A reply as a connection could read it, shaped by the input: nested arrays of strings, integers,
// nils, statuses and errors.
RedisReply replyFrom(FuzzedDataProvider& in, int depth) {
  RedisReply r;
  switch (in.ConsumeIntegralInRange<int>(0, depth < 4 ? 5 : 4)) {
    case 0: r.type = RedisReply::Type::kString; r.text = in.ConsumeRandomLengthString(64); break;
    case 1: r.type = RedisReply::Type::kInteger; r.integer = in.ConsumeIntegral<long long>(); break;
    case 2: r.type = RedisReply::Type::kNil; break;
    case 3: r.type = RedisReply::Type::kStatus; r.text = in.ConsumeRandomLengthString(16); break;
    case 4: r.type = RedisReply::Type::kError; r.text = in.ConsumeRandomLengthString(16); break;
    default: {
      r.type = RedisReply::Type::kArray;
      const int n = in.ConsumeIntegralInRange<int>(0, 8);
      for (int i = 0; i < n && in.remaining_bytes() > 0; ++i) r.elements.push_back(replyFrom(in, depth + 1));
    }
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string problem;
  if (auto path = parsePath(text, &problem)) {
    if (joinPath(*path) != text) __builtin_trap();  // a parsed path reads back as it was given
  }
  (void)keyProblem(text);
  (void)isIntegerLikeKey(text);
  (void)decodeLeaf(text);
  (void)parseTreeChange(text);

  FuzzedDataProvider in(data, size);
  const RedisReply reply = replyFrom(in, 0);
  if (auto read = parseRedisRead(reply)) (void)measureTree(read->node);
  return 0;
}
