#include "rounds/common/received_answer.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvalle::rounds {
namespace {

// What each kind of received answer adds to the opponent's match total.
TEST(ReceivedAnswer, ScoresWhatArrivedByTheRoundsRule) {
  struct Case {
    ReceivedAnswer kind;
    std::string value;
    int score;
  };
  const Case cases[] = {
      {ReceivedAnswer::word, "No Word", 0},
      {ReceivedAnswer::word, "CARTHORSE", 18},  // all nine letters
      {ReceivedAnswer::word, "HORSE", 5},
      {ReceivedAnswer::word, "", 0},
      {ReceivedAnswer::calculation, "75*8-1 = 599 : 10", 10},
      {ReceivedAnswer::calculation, "75*8 = 600 : 7", 7},
      {ReceivedAnswer::calculation, " : 7", 7},
      {ReceivedAnswer::calculation, "10", 10},
      {ReceivedAnswer::calculation, "No Calculation", 0},
      {ReceivedAnswer::calculation, "599 : -5", 0},  // a sign is not a whole number
      {ReceivedAnswer::calculation, "garbage", 0},
      {ReceivedAnswer::calculation, "", 0},
      {ReceivedAnswer::roundScore, "10", 10},
      {ReceivedAnswer::roundScore, "0", 0},
      {ReceivedAnswer::roundScore, "ten", 0},
      {ReceivedAnswer::roundScore, "10.5", 0},
      {ReceivedAnswer::roundScore, "-10", 0},
      {ReceivedAnswer::roundScore, "99999999999", 0},  // past what a score can hold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(receivedAnswerScore(c.kind, c.value), c.score);
  }
}

}  // namespace
}  // namespace quorvalle::rounds
