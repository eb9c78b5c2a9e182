// The numbers round in a live match, the test playing the match session and the opponent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene.h"
#include "rounds/testing/live_round.h"
#include "rounds/numbers/numbers_scene.h"

namespace quorvalle::numbers {
namespace {

using rounds::LiveSelection;

// Six tiles take 0.001 + 5 * 0.5 = 2.501 s from kRevealFirst and kRevealEvery, so this wait runs
// past the last one.
constexpr double kRevealSeconds = 3.2;

LiveSelection numbers(std::vector<std::string> tiles) {
  return {.game = Game::numbers, .tiles = std::move(tiles), .wordIndex = {}};
}

class NumbersLive : public rounds::testing::LiveRound {
 protected:
  // Looks the scene up on every call and gives null when it is not there, so no pointer is kept
  // across scene changes.
  NumbersScene* scene() {
    engine::Scene* s = g.device().scenes().find("numbers");
    return s ? s->script<NumbersScene>() : nullptr;
  }
};

TEST_F(NumbersLive, PlayerTwoStartsFromPlayerOnesNumbersAndTargetOnly) {
  openLive("numbers", /*playerOne=*/false);
  EXPECT_TRUE(g.visible("lobby"));
  EXPECT_EQ(g.text("multiplayerInstructions"), "waiting for Player 1 to pick number selection...");
  const std::vector<std::vector<std::string>> bad = {
      {"75", "8", "3", "2", "1", "599"},        // no target
      {"75", "8", "3", "2", "1", "6", "five"},  // a target that is no whole number
      {"75", "8", "3", "2", "1", "6", "599.5"},
      {"75", "x", "3", "2", "1", "6", "599"},  // a tile that is no number
  };
  // Each malformed selection must leave the lobby up and the target at 0. They all go to the same
  // round, so the good selection sent afterwards also shows that a rejected one does not block the
  // start.
  for (const auto& tiles : bad) {
    listener()->selectionArrived(numbers(tiles));
    g.driver().frames(1);
    EXPECT_TRUE(g.visible("lobby"));
    EXPECT_EQ(scene()->target(), 0);
  }
  listener()->selectionArrived(numbers({"75", "8", "3", "2", "1", "6", "599"}));
  g.driver().advance(kRevealSeconds);
  EXPECT_FALSE(g.visible("lobby"));
  ASSERT_TRUE(scene()->gameStarted());
  EXPECT_EQ(scene()->target(), 599);
  EXPECT_EQ(g.text("targetText"), "599");
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(g.text("answer" + std::to_string(i)),
              (std::vector<std::string>{"75", "8", "3", "2", "1", "6"})[size_t(i)]);
  g.press("answer0");
  EXPECT_FALSE(g.visible("hint"));  // nothing was drawn here to swap with
}

// Player two sees each of player one's answers as it arrives: the line as sent, drawn literally,
// the score read from its end. A line ending in a mark no numbers round gives ("99") used to count
// it, and a line's colour mark-up was drawn as colour.
TEST_F(NumbersLive, AReceivedLineScoresTheMarkAtItsEndAndIsDrawnLiterally) {
  openLive("numbers", /*playerOne=*/false);
  struct Case {
    const char* line;
    int score;
    const char* shown;  // null: the line as it came
  };
  const Case cases[] = {
      {"75*8-1 = 599 : 10", 10, nullptr},
      {"75*8 = 600 : 7", 7, nullptr},
      {" : 7", 7, nullptr},
      {"10", 10, nullptr},
      {"No Calculation", 0, nullptr},
      {"garbage", 0, nullptr},
      {"75*8 = 600 : 99", 0, nullptr},
      {"<color=red>75*8</color> = 600 : 7", 7, "<lt>color=red>75*8<lt>/color> = 600 : 7"},
  };
  int total = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    listener()->opponentAnswered(c.line);
    g.driver().frames(1);
    total += c.score;
    EXPECT_EQ(g.state().opponentScore, c.score);
    EXPECT_EQ(g.state().opponentGameScore, total);
    EXPECT_EQ(g.text("devicecalculation"), c.shown ? c.shown : c.line);
    EXPECT_EQ(g.text("devicescore"), "Rowan\n Total " + std::to_string(total));
  }
  EXPECT_EQ(count("answerShown numbers"), long(std::size(cases)));
}

TEST_F(NumbersLive, PlayerOneGetsTheNextMoveOnceBothAnswered) {
  openLive("numbers", /*playerOne=*/true);
  g.press("twofour");
  g.driver().advance(kRevealSeconds);
  ASSERT_TRUE(scene()->gameStarted());
  ASSERT_TRUE(g.live->lastSelection);
  EXPECT_EQ(g.live->lastSelection->tiles.size(), 7u);
  listener()->opponentAnswered("No Calculation");
  g.driver().frames(2);
  EXPECT_FALSE(called("answerShown numbers"));
  g.press("submit");
  g.driver().frames(1);
  ASSERT_TRUE(g.live->lastAnswer);
  EXPECT_TRUE(called("answerShown numbers"));
  EXPECT_EQ(g.text("badgeText"), "player 2 is waiting...");
  g.press("badgeOk");
  for (const char* o : {"playAgain", "menuButton", "exitMultiplayerButton", "chatButton"})
    EXPECT_TRUE(g.visible(o)) << o;
  g.press("menuButton");
  g.driver().frames(2);
  EXPECT_TRUE(called("signal menu numbers"));
  EXPECT_TRUE(called("liveRoundEnd numbers"));
}

}  // namespace
}  // namespace quorvalle::numbers
