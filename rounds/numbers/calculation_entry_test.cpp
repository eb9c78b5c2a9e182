#include "rounds/numbers/calculation_entry.h"

#include <gtest/gtest.h>

namespace quorvalle::numbers {
namespace {

constexpr EntryPress T(int i) { return {EntryPress::tile, i}; }
constexpr EntryPress S(char c) { return {EntryPress::sign, 0, c}; }
constexpr EntryPress kOpen{EntryPress::open};
constexpr EntryPress kClose{EntryPress::close};

CalculationEntry board(int target = 300) { return CalculationEntry({"100", "75", "50", "25", "3", "6"}, target); }

void enter(CalculationEntry& e, std::initializer_list<EntryPress> presses) {
  for (const EntryPress& p : presses) ASSERT_TRUE(e.press(p));
}

TEST(CalculationEntry, CompleteCalculationsAreEvaluatedAsEntered) {
  struct Case {
    std::initializer_list<EntryPress> presses;
    const char* line;
    const char* answer;
  };
  const Case cases[] = {
      {{T(4), S('+'), T(5), S('*'), T(3)}, "3+6*25", "153"},
      {{kOpen, T(4), S('+'), T(5), kClose, S('*'), T(3)}, "(3+6)*25", "225"},
      {{T(0), S('-'), T(1), S('+'), T(5), S('-'), T(3)}, "100-75+6-25", "6"},
      {{T(0), S('/'), T(3), S('*'), T(4)}, "100/25*3", "12"},
      // Inside a bracket the running value may fall below 1: only the closed bracket is evaluated.
      {{kOpen, T(0), S('-'), T(1), S('-'), T(3), S('+'), T(5), kClose}, "(100-75-25+6)", "6"},
  };
  for (const Case& c : cases) {
    CalculationEntry e = board();
    enter(e, c.presses);
    EXPECT_EQ(e.calculationLine(), c.line);
    EXPECT_EQ(e.answerLine(), c.answer) << c.line;
    EXPECT_TRUE(e.partCalculateOffered()) << c.line;
  }
}

TEST(CalculationEntry, OnlyWellFormedPressesAreAllowed) {
  CalculationEntry e = board();
  EXPECT_TRUE(e.expectsNumber());
  EXPECT_FALSE(e.signsPressable());
  EXPECT_FALSE(e.closePressable());
  EXPECT_FALSE(e.press(S('+')));
  enter(e, {kOpen, T(0)});
  EXPECT_TRUE(e.signsPressable());
  EXPECT_TRUE(e.closePressable());
  EXPECT_FALSE(e.tilePressable(1));
  EXPECT_FALSE(e.tilePressable(0));  // in the calculation
  EXPECT_EQ(e.answerLine(), "");     // a bracket is open: nothing is evaluated
  EXPECT_FALSE(e.partCalculateOffered());
  enter(e, {S('-'), T(1), kClose});
  EXPECT_EQ(e.answerLine(), "25");
  EXPECT_FALSE(e.closePressable());
}

TEST(CalculationEntry, ANegativeOrFractionalResultClearsTheWholeEntry) {
  CalculationEntry e = board();
  enter(e, {T(0), S('-'), T(1), S('-')});
  EXPECT_TRUE(e.press(T(3)));  // 100-75-25 is 0 as soon as it is complete
  EXPECT_EQ(e.notice(), kNoFractionsNotice);
  EXPECT_EQ(e.calculationLine(), "");
  enter(e, {T(4), S('/'), T(5)});  // 3/6
  EXPECT_EQ(e.notice(), kNoFractionsNotice);
  enter(e, {T(4), S('+'), T(5)});
  e.partCalculate();
  enter(e, {T(3), S('-'), T(2)});
  EXPECT_EQ(e.notice(), kNoFractionsNotice);
  EXPECT_EQ(e.calculationLine(), "");
  EXPECT_TRUE(e.parts().empty());
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(e.tilePressable(i));
}

TEST(CalculationEntry, PartResultsStandForTheirCalculation) {
  CalculationEntry e = board(900);
  enter(e, {T(4), S('*'), T(5)});
  e.partCalculate();
  ASSERT_EQ(e.parts().size(), 1u);
  EXPECT_EQ(e.parts()[0].name, "(3*6)");
  EXPECT_EQ(e.parts()[0].text, "18");
  EXPECT_FALSE(e.tilePressable(4));  // the part holds the tile
  enter(e, {T(2), S('*')});
  ASSERT_TRUE(e.pressPart(0));
  EXPECT_EQ(e.calculationLine(), "50*(3*6)");
  EXPECT_EQ(e.answerLine(), "900");
  EXPECT_FALSE(e.logOffered(11));  // the target itself is never logged
  // Backspace reopens the part's presses one by one; the part stays out of play.
  e.backspace();
  EXPECT_EQ(e.calculationLine(), "50*(3*6");
  EXPECT_TRUE(e.closePressable());
  EXPECT_FALSE(e.partPressable(0));
  EXPECT_TRUE(e.press(kClose));
  EXPECT_EQ(e.answerLine(), "900");
}

TEST(CalculationEntry, LoggingSavesTheAnswerAndOffersOnlyNearerOnes) {
  CalculationEntry e = board(310);
  enter(e, {T(0), S('*'), T(4)});
  EXPECT_TRUE(e.logOffered(11));
  const auto saved = e.logCalculation();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->awayFromTarget, 10);
  EXPECT_EQ(saved->panel, "100*3\n : 300");
  EXPECT_EQ(e.notice(), kSavedAnswerNotice);
  enter(e, {T(0), S('*'), T(4)});
  EXPECT_FALSE(e.logOffered(saved->awayFromTarget));  // no nearer
  e.applyBrackets();
  EXPECT_EQ(e.calculationLine(), "(100*3)");
}

TEST(CalculationEntry, BackspaceOnAnEmptyEntryOnlyClears) {
  CalculationEntry e = board();
  e.backspace();
  EXPECT_EQ(e.counter(), 0);
  enter(e, {T(0)});
  e.backspace();
  EXPECT_EQ(e.calculationLine(), "");
  EXPECT_TRUE(e.expectsNumber());
  EXPECT_TRUE(e.tilePressable(0));
}

// Backspace after Apply Brackets wiped the calculation and the part results and left a sign on
// the line: it re-entered every remaining prefix without the brackets, and 75-25/50 is no result.
TEST(CalculationEntry, BackspaceTakesOutOnlyTheLastPressAfterApplyBrackets) {
  CalculationEntry e = board();
  enter(e, {T(4), S('*'), T(5)});
  e.partCalculate();
  enter(e, {T(1), S('-'), T(3)});
  e.applyBrackets();
  EXPECT_EQ(e.answerLine(), "50");  // the value stays shown
  enter(e, {S('/'), T(2), S('*'), T(0)});
  ASSERT_EQ(e.answerLine(), "100");
  e.backspace();
  EXPECT_EQ(e.calculationLine(), "(75-25)/50*");
  EXPECT_EQ(e.answerLine(), "");
  EXPECT_EQ(e.notice(), "");
  ASSERT_EQ(e.parts().size(), 1u);
  EXPECT_TRUE(e.partPressable(0));
  EXPECT_TRUE(e.tilePressable(0));
  EXPECT_FALSE(e.tilePressable(1));
  EXPECT_FALSE(e.signsPressable());
  enter(e, {T(0)});
  EXPECT_EQ(e.answerLine(), "100");
  e.backspace();
  EXPECT_EQ(e.calculationLine(), "(75-25)/50*");
  e.backspace();  // the sign: 50 is pressed again and the calculation is complete
  EXPECT_EQ(e.calculationLine(), "(75-25)/50");
  EXPECT_EQ(e.answerLine(), "1");
  EXPECT_TRUE(e.partCalculateOffered());
  e.backspace();
  e.backspace();
  EXPECT_EQ(e.calculationLine(), "(75-25)");
  EXPECT_EQ(e.answerLine(), "50");
  e.backspace();  // the close bracket of Apply Brackets goes like a pressed one
  EXPECT_EQ(e.calculationLine(), "(75-25");
  EXPECT_EQ(e.bracketOpened(), 1);
  EXPECT_TRUE(e.closePressable());
  EXPECT_EQ(e.answerLine(), "");
  EXPECT_FALSE(e.partCalculateOffered());
  enter(e, {kClose});
  EXPECT_EQ(e.answerLine(), "50");
  EXPECT_EQ(e.parts().size(), 1u);
}

// A part result made after Apply Brackets entered the calculation without those brackets, so
// 6*((75-25)/50) was evaluated as 6*(75-25/50) and gave 447 instead of 6.
TEST(CalculationEntry, APartResultKeepsTheBracketsAppliedToIt) {
  CalculationEntry e = board();
  enter(e, {T(1), S('-'), T(3)});
  e.applyBrackets();
  enter(e, {S('/'), T(2)});
  e.partCalculate();
  ASSERT_EQ(e.parts().size(), 1u);
  EXPECT_EQ(e.parts()[0].name, "((75-25)/50)");
  EXPECT_EQ(e.parts()[0].text, "1");
  enter(e, {T(5), S('*')});
  ASSERT_TRUE(e.pressPart(0));
  EXPECT_EQ(e.calculationLine(), "6*((75-25)/50)");
  EXPECT_EQ(e.answerLine(), "6");
}

TEST(CalculationEntry, ApplyBracketsWantsACompleteCalculation) {
  CalculationEntry e = board();
  enter(e, {kOpen, T(0), S('+')});
  e.applyBrackets();
  EXPECT_EQ(e.calculationLine(), "(100+");
  EXPECT_EQ(e.counter(), 3);
}

// (7/25*100) was judged in floating point as 28.000000000000004 and cleared the entry, and
// 3/(1/75) as 224.99999999999997.
TEST(CalculationEntry, AWholeValueReachedThroughFractionsCounts) {
  CalculationEntry e = CalculationEntry({"7", "25", "100", "3", "1", "75"}, 300);
  enter(e, {kOpen, T(0), S('/'), T(1), S('*'), T(2), kClose});
  EXPECT_EQ(e.answerLine(), "28");
  EXPECT_EQ(e.notice(), "");
  e.clear();
  enter(e, {T(3), S('/'), kOpen, T(4), S('/'), T(5), kClose});
  EXPECT_EQ(e.answerLine(), "225");
}

TEST(CalculationEntry, ASwappedTileEntersWithItsNewNumber) {
  CalculationEntry e = board();
  e.setTile(4, "9");
  enter(e, {T(4), S('+'), T(5)});
  EXPECT_EQ(e.answerLine(), "15");
}

}  // namespace
}  // namespace quorvalle::numbers
