// What the other player's device leaves in a live match's node, as this device reads it: any tree
// at a selection or answer child, read as each game's selection and answers, and any answer text
// scored as each round scores its opponent's. The other device is outside the game: nothing it
// writes may crash a reader or score outside the game's range.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "online/match_node.h"
#include "platform/treedb/tree_node.h"
#include "platform/treedb/tree_snapshot.h"
#include "rounds/common/received_answer.h"

using namespace quorvalle;

namespace {

// Keys the readers look for, so the fuzzer reaches past the first lookup, and any others.
std::string keyFrom(FuzzedDataProvider& in) {
  static const std::array<const char*, 14> known = {
      "numbers", "letters", "conundrum", "playerOneWord", "playerTwoWord", "playerOneCalc",
      "playerTwoCalc", "0", "1", "2", "3", "4", "5", "6"};
  if (in.ConsumeBool()) return known[in.ConsumeIntegralInRange<size_t>(0, known.size() - 1)];
  std::string key = in.ConsumeRandomLengthString(12);
  return key.empty() ? std::string("k") : key;
}

// A tree built from up to sixteen writes of texts and integers at paths of one to three keys.
NodePtr treeFrom(FuzzedDataProvider& in) {
  NodePtr root;
  for (int i = 0; i < 16 && in.remaining_bytes() > 0; ++i) {
    std::vector<std::string> path;
    const int depth = in.ConsumeIntegralInRange<int>(1, 3);
    for (int d = 0; d < depth; ++d) path.push_back(keyFrom(in));
    NodePtr value = in.ConsumeBool() ? makeTextNode(in.ConsumeRandomLengthString(24))
                                     : makeIntegerNode(in.ConsumeIntegral<int64_t>());
    root = withSubtree(root, path, value);
  }
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using rounds::ReceivedAnswer;
  for (ReceivedAnswer kind : {ReceivedAnswer::word, ReceivedAnswer::calculation, ReceivedAnswer::roundScore}) {
    const int score = rounds::receivedAnswerScore(kind, text);
    if (score < 0) __builtin_trap();  // an opponent's answer never takes points away
  }
  (void)online::characters(text);

  FuzzedDataProvider in(data, size);
  const TreeSnapshot snapshot(keyFrom(in), treeFrom(in));
  for (auto game : {rounds::GameType::letters, rounds::GameType::numbers, rounds::GameType::conundrum,
                    rounds::GameType::wordMix}) {
    const online::LiveGame& live = online::liveGame(game);
    (void)online::readSelection(live, snapshot);
    for (bool playerOne : {true, false}) {
      (void)online::readAnswer(live, playerOne, snapshot);
      for (const TreeSnapshot& child : snapshot.children()) (void)online::readAnswer(live, playerOne, child);
    }
  }
  return 0;
}
