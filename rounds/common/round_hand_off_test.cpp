#include "rounds/common/round_hand_off.h"

#include <gtest/gtest.h>

#include "platform/log.h"

namespace quorvalle::rounds {
namespace {

// Until the community, boards and online parts exist the game still plays: each feature the
// rounds reach is named once in the log.
TEST(UnbuiltRoundHandOff, SaysOncePerFeatureThatItIsNotBuilt) {
  RecordingLog log;
  UnbuiltRoundHandOff handOff(log);
  handOff.postBadges({.totalBadges = 3, .dayOfYear = 100});
  handOff.postBadges({.totalBadges = 4, .dayOfYear = 100});
  handOff.signal(GameType::letters, LiveSignal::menu);
  handOff.sendAnswer({.game = GameType::numbers, .text = "No Calculation", .score = 0});
  int badgeLines = 0, onlineLines = 0;
  for (const auto& l : log.lines()) {
    badgeLines += l.text == "badge posts is not in the game yet";
    onlineLines += l.text == "online play is not in the game yet";
  }
  EXPECT_EQ(badgeLines, 1);
  EXPECT_EQ(onlineLines, 1);
}

}  // namespace
}  // namespace quorvalle::rounds
