#include "rounds/common/round_hand_off.h"

#include <gtest/gtest.h>

#include "platform/log.h"

namespace quorvalle::rounds {
namespace {

// Until the community, boards and online parts exist the game still plays: each feature the
// rounds reach is named once in the log, and an offer goes straight on to what follows it.
TEST(UnbuiltRoundHandOff, SaysOncePerFeatureThatItIsNotBuiltAndOffersContinueAtOnce) {
  RecordingLog log;
  UnbuiltRoundHandOff handOff(log);
  handOff.postBadges({.totalBadges = 3, .dayOfYear = 100});
  handOff.postBadges({.totalBadges = 4, .dayOfYear = 100});
  handOff.signal(GameType::letters, LiveSignal::menu);
  handOff.sendAnswer({.game = GameType::numbers, .text = "No Calculation", .score = 0});
  int continued = 0;
  handOff.offerShare({.game = GameType::letters, .dayOfYear = 100}, [&] { ++continued; });
  handOff.offerShare({.game = GameType::numbers, .dayOfYear = 100}, [&] { ++continued; });
  EXPECT_EQ(continued, 2);
  int badgeLines = 0, onlineLines = 0, shareLines = 0;
  for (const auto& l : log.lines()) {
    badgeLines += l.text == "badge posts is not in the game yet";
    onlineLines += l.text == "online play is not in the game yet";
    shareLines += l.text == "sharing results is not in the game yet";
  }
  EXPECT_EQ(badgeLines, 1);
  EXPECT_EQ(onlineLines, 1);
  EXPECT_EQ(shareLines, 1);
}

}  // namespace
}  // namespace quorvalle::rounds
