#include "rounds/numbers/calculation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quorvalle::numbers {
namespace {

TEST(NumbersCalculation, ArithmeticTable) {
  const struct { const char* text; double value; } cases[] = {
      {"2+3*4", 14}, {"(2+3)*4", 20}, {"100-75-50+30", 5}, {"25-50", -25}, {"7/2*4", 14},
      {"3-5+10", 8}, {"3+(75*4)", 303}, {"9-(2+1)", 6}, {"7/2", 3.5}, {"7%3", 1},
      {"-7%3", -1}, {"--4", 4}, {" 6 * ( 2 ) ", 12}, {"1.5*2", 3}, {".5+2.", 2.5},
      {"100/(5-(3+2))*0", std::nan("")},
  };
  for (const auto& c : cases) {
    const CalculationValue v = evaluateCalculation(c.text);
    ASSERT_TRUE(v.ok()) << c.text;
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(v.value)) << c.text;
    } else {
      EXPECT_DOUBLE_EQ(v.value, c.value) << c.text;
    }
  }
}

TEST(NumbersCalculation, DivisionByZeroIsAValueThatNeverCounts) {
  EXPECT_TRUE(std::isinf(evaluateCalculation("5/(3-3)").value));
  EXPECT_FALSE(calculationResult("5/(3-3)"));
  EXPECT_FALSE(calculationResult("0/0"));
}

TEST(NumbersCalculation, WholePositiveRule) {
  EXPECT_EQ(calculationResult("7/2*4"), 14.0);
  EXPECT_FALSE(calculationResult("25-50"));
  EXPECT_FALSE(calculationResult("5-5"));
  EXPECT_FALSE(calculationResult("7/2"));
  EXPECT_FALSE(isWholePositive(INFINITY));
  EXPECT_FALSE(isWholePositive(NAN));
  EXPECT_TRUE(isWholePositive(1e300));
}

TEST(NumbersCalculation, OddInputIsAnErrorValue) {
  const struct { std::string text; CalculationError error; } cases[] = {
      {"", CalculationError::empty}, {"   ", CalculationError::empty},
      {"3+", CalculationError::badSyntax}, {"(2", CalculationError::badSyntax},
      {"2)", CalculationError::badSyntax}, {"4 4", CalculationError::badSyntax},
      {"1.2.3", CalculationError::badSyntax}, {".", CalculationError::badSyntax},
      {"*3", CalculationError::badSyntax}, {"()", CalculationError::badSyntax},
      {"3 div 2", CalculationError::badCharacter}, {"1e5", CalculationError::badCharacter},
      {"2+x", CalculationError::badCharacter}, {"\xC3\xA9", CalculationError::badCharacter},
      {std::string("1\0+2", 4), CalculationError::badCharacter},
      {std::string(2000, '1'), CalculationError::tooLong},
      {std::string(200, '(') + "1" + std::string(200, ')'), CalculationError::tooDeep},
      {std::string(500, '-') + "1", CalculationError::tooDeep},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(evaluateCalculation(c.text).error, c.error) << c.text;
    EXPECT_FALSE(calculationResult(c.text)) << c.text;
  }
}

TEST(NumbersCalculation, NestingUpToTheLimitIsFine) {
  const int n = kMostCalculationNesting;
  EXPECT_EQ(calculationResult(std::string(size_t(n), '(') + "7" + std::string(size_t(n), ')')), 7.0);
}

TEST(NumbersCalculation, HugeNumbers) {
  EXPECT_TRUE(std::isinf(evaluateCalculation(std::string(400, '9')).value));
  EXPECT_EQ(evaluateCalculation(std::string(400, '9') + "-" + std::string(400, '9')).error,
            CalculationError::none);  // infinity minus infinity: not-a-number, no crash
  EXPECT_EQ(evaluateCalculation("0." + std::string(400, '0') + "1").value, 0.0);
}

}  // namespace
}  // namespace quorvalle::numbers
