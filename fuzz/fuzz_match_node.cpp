// What the other player's device leaves in a live match's node, as this device reads it: any tree
// at a selection or answer child, read as each game's selection and answers, and any answer text
// scored as each round scores its opponent's, then added to match and combo totals of any size.
// The other device is outside the game: nothing it writes may crash a reader, score outside its
// round's range, or wrap a total round.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "online/match_node.h"
#include "platform/treedb/tree_node.h"
#include "platform/treedb/tree_snapshot.h"
#include "rounds/anagrams/combo_end.h"
#include "rounds/common/received_answer.h"

using namespace quorvalle;

namespace {

void require(bool holds) {
  if (!holds) __builtin_trap();
}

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

// Totals the game might hold when an answer arrives, the ends of an int among them.
struct Totals {
  int match, yourCombo, theirCombo, comboRound;
};
Totals totalsFrom(FuzzedDataProvider& in) {
  return {in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(),
          in.ConsumeIntegralInRange<int>(0, 10)};
}

// `total` + `points` as the game must add them: held at an int's end.
void requireSum(int sum, int total, int points) {
  const int64_t exact = int64_t(total) + points;
  require(sum == (exact > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                          : int(exact)));
}

// Every kind of score of `answer`, each in its round's range, and the match and combo totals it
// reaches.
void scoreEverywhere(std::string_view answer, std::string_view letters, const Totals& t) {
  using rounds::ReceivedAnswer;
  const int word = rounds::receivedAnswerScore(ReceivedAnswer::word, answer, letters);
  require(word == rounds::kNineLetterWordScore || (word >= 0 && word < 9));
  const int calculation = rounds::receivedAnswerScore(ReceivedAnswer::calculation, answer);
  require(calculation == 0 || calculation == 5 || calculation == 7 || calculation == 10);
  const int round = rounds::receivedAnswerScore(ReceivedAnswer::roundScore, answer);
  require(round == 0 || round == 10);
  for (const int points : {word, calculation, round}) {
    requireSum(rounds::addScore(t.match, points), t.match, points);
    // A live combo's next round, and its end after the conundrum.
    const anagrams::NextRound next =
        anagrams::nextComboRound(t.comboRound, t.yourCombo, t.theirCombo, true, points, points);
    requireSum(next.deviceComboScore, t.theirCombo, points);
    requireSum(next.yourComboScore, t.yourCombo, points);
    const anagrams::ComboDialog end = anagrams::comboScoreDialog(
        {.play = core::Play::liveMatch, .yourComboScore = t.yourCombo,
         .deviceComboScore = t.theirCombo, .yourTotalComboScore = t.yourCombo,
         .deviceTotalComboScore = t.theirCombo, .yourScore = points, .opponentScore = round});
    requireSum(end.deviceComboScore, t.theirCombo, round);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)online::characters(text);
  (void)online::isPlayerKey(text);

  FuzzedDataProvider in(data, size);
  const std::string letters = in.ConsumeRandomLengthString(12);
  const Totals totals = totalsFrom(in);
  scoreEverywhere(text, letters, totals);
  const TreeSnapshot snapshot(keyFrom(in), treeFrom(in));
  for (auto game : {Game::letters, Game::numbers,
                    Game::conundrum, Game::wordMix}) {
    const online::LiveGame& live = online::liveGame(game);
    (void)online::readSelection(live, snapshot);
    for (bool playerOne : {true, false}) {
      std::vector<std::optional<std::string>> answers{online::readAnswer(live, playerOne, snapshot)};
      for (const TreeSnapshot& child : snapshot.children())
        answers.push_back(online::readAnswer(live, playerOne, child));
      for (const auto& answer : answers)
        if (answer) scoreEverywhere(*answer, letters, totals);
    }
  }
  return 0;
}
