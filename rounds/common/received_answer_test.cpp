#include "rounds/common/received_answer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace quorvalle::rounds {
namespace {

// What each kind of received answer adds to the opponent's match total. An opponent's answer
// used to count whatever it said: a 16,000-character "word" 16,025 points, a word of letters the
// round never had, a numbers line ending "99" 99, a conundrum score of 1000000 (or 2147483647,
// which then overflowed the combo totals). Each now adds at most what its round can award.
TEST(ReceivedAnswer, AddsOnlyWhatTheRoundCanAward) {
  struct Case {
    ReceivedAnswer kind;
    std::string value;
    int score;
  };
  const std::string letters = "CARTHORSE";
  const Case cases[] = {
      {ReceivedAnswer::word, "No Word", 0},
      {ReceivedAnswer::word, "CARTHORSE", 18},  // all nine letters
      {ReceivedAnswer::word, "ORCHESTRA", 18},  // all nine, in another order
      {ReceivedAnswer::word, "HORSE", 5},
      {ReceivedAnswer::word, "ROAST", 5},
      {ReceivedAnswer::word, "", 0},
      {ReceivedAnswer::word, "HORSES", 0},       // one S more than the round has
      {ReceivedAnswer::word, "ZEBRA", 0},        // a letter the round never had
      {ReceivedAnswer::word, "horse", 0},        // not the tiles' letters
      {ReceivedAnswer::word, "CARTHORSES", 0},   // ten letters
      {ReceivedAnswer::word, std::string(16000, 'A'), 0},
      {ReceivedAnswer::word, "<color=red>HORSE</color>", 0},
      {ReceivedAnswer::calculation, "75*8-1 = 599 : 10", 10},
      {ReceivedAnswer::calculation, "75*8 = 600 : 7", 7},
      {ReceivedAnswer::calculation, "75*8 = 606 : 5", 5},
      {ReceivedAnswer::calculation, "75*8 = 650 : 0", 0},
      {ReceivedAnswer::calculation, " : 7", 7},
      {ReceivedAnswer::calculation, "10", 10},
      {ReceivedAnswer::calculation, "No Calculation", 0},
      {ReceivedAnswer::calculation, "75*8 = 600 : 99", 0},  // no round gives 99
      {ReceivedAnswer::calculation, "75*8 = 600 : 8", 0},
      {ReceivedAnswer::calculation, "599 : -5", 0},  // a sign is not a whole number
      {ReceivedAnswer::calculation, "garbage", 0},
      {ReceivedAnswer::calculation, "", 0},
      {ReceivedAnswer::roundScore, "10", 10},
      {ReceivedAnswer::roundScore, "0", 0},
      {ReceivedAnswer::roundScore, "7", 0},
      {ReceivedAnswer::roundScore, "1000000", 0},
      {ReceivedAnswer::roundScore, "2147483647", 0},
      {ReceivedAnswer::roundScore, "ten", 0},
      {ReceivedAnswer::roundScore, "10.5", 0},
      {ReceivedAnswer::roundScore, "-10", 0},
      {ReceivedAnswer::roundScore, "99999999999", 0},  // past what an int holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.substr(0, 30));
    EXPECT_EQ(receivedAnswerScore(c.kind, c.value, letters), c.score);
  }
  // Without the round's letters (none chosen yet) no word can be judged one of them.
  EXPECT_EQ(receivedWordScore("HORSE", ""), 0);
}

// Totals that peers' points reach hold at an int's ends instead of wrapping round.
TEST(ReceivedAnswer, TotalsNeverWrapRound) {
  constexpr int most = std::numeric_limits<int>::max();
  constexpr int least = std::numeric_limits<int>::min();
  EXPECT_EQ(addScore(40, 18), 58);
  EXPECT_EQ(addScore(most - 5, 18), most);
  EXPECT_EQ(addScore(most, most), most);
  EXPECT_EQ(addScore(least, -1), least);
  EXPECT_EQ(addScore(-3, 10), 7);
}

}  // namespace
}  // namespace quorvalle::rounds
