/*
 * Tests the evaluator at two levels: evaluateCalculation, which yields an exact fraction or an
 * error, and calculationResult, which yields a number only when that fraction is whole and above
 * 0. Tables of texts fix the arithmetic, the error kinds and the 64-bit and nesting limits. The
 * last test then compares calculationResult with a small separate fraction model over all
 * three-number calculations from the pools, so the two must agree on both the accepted values and
 * the refusals.
 */
#include "rounds/numbers/calculation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "rounds/numbers/number_pools.h"

namespace quorvalle::numbers {
namespace {

// Expected fractions are in lowest terms with the sign on the numerator, so 1/(0-3) is {-1, 3}. A
// remainder takes the sign of the left operand: -7%3 is -1, but 7%(0-3) is 1. It also works on
// fractions, as (7/2)%1 is 1/2.
TEST(NumbersCalculation, ArithmeticTable) {
  const struct { const char* text; Fraction value; } cases[] = {
      {"2+3*4", {14, 1}},    {"(2+3)*4", {20, 1}}, {"100-75-50+30", {5, 1}}, {"25-50", {-25, 1}},
      {"7/2*4", {14, 1}},    {"3-5+10", {8, 1}},   {"3+(75*4)", {303, 1}},   {"9-(2+1)", {6, 1}},
      {"7/2", {7, 2}},       {"6/4", {3, 2}},      {"-6/4", {-3, 2}},        {"1/(0-3)", {-1, 3}},
      {"7%3", {1, 1}},       {"-7%3", {-1, 1}},    {"7%(0-3)", {1, 1}},      {"(7/2)%1", {1, 2}},
      {"--4", {4, 1}},       {" 6 * ( 2 ) ", {12, 1}}, {"1.5*2", {3, 1}},    {".5+2.", {5, 2}},
      {"2.50", {5, 2}},      {"0.000", {0, 1}},    {"0-0", {0, 1}},
  };
  for (const auto& c : cases) {
    const CalculationValue v = evaluateCalculation(c.text);
    // The value is compared only once the evaluation is known to have succeeded.
    ASSERT_TRUE(v.ok()) << c.text;
    EXPECT_EQ(v.value, c.value) << c.text << " gives " << v.value.numerator << "/" << v.value.denominator;
  }
}

// 7/25*100 was judged in floating point (28.000000000000004) and refused; so were other
// calculations whose value is exactly whole.
TEST(NumbersCalculation, ExactlyWholeValuesCountWhateverTheOrderOfSteps) {
  // Each text passes through a fraction before it ends whole: (10-1/3)*3 goes through 29/3 to 29,
  // and 6/(1/100)/(1/75) goes through 600 to 45000.
  const struct { const char* text; int64_t value; } cases[] = {
      {"7/25*100", 28}, {"7/(7/25)", 25}, {"3/(1/75)", 225}, {"1/3*3", 1},
      {"(1/3+1/3+1/3)*7", 7}, {"100/7*7", 100}, {"(10-1/3)*3", 29}, {"6/(1/100)/(1/75)", 45000},
  };
  for (const auto& c : cases) EXPECT_EQ(calculationResult(c.text), c.value) << c.text;
}

// The error outlasts later steps, so (2/0)*0 is not rescued by the multiplication by 0. A divisor
// that only works out to zero, such as 1/2-1/2, counts the same as a written 0, and so does the
// right side of a remainder.
TEST(NumbersCalculation, DivisionByZeroIsAnErrorThatNeverCounts) {
  for (const char* text : {"5/(3-3)", "0/0", "5%0", "1/(1/2-1/2)", "(2/0)*0", "100/(5-(3+2))*0"}) {
    EXPECT_EQ(evaluateCalculation(text).error, CalculationError::divisionByZero) << text;
    EXPECT_FALSE(calculationResult(text)) << text;
  }
}

TEST(NumbersCalculation, WholePositiveRule) {
  // Only the end value is judged: 7/2 is 3.5 on the way, yet the result 14 counts.
  EXPECT_EQ(calculationResult("7/2*4"), 14);
  const char* refused[] = {"25-50", "5-5", "7/2", "1/100", "0", "3-(1/2)*6-1/1000"};
  for (const char* text : refused) EXPECT_FALSE(calculationResult(text)) << text;
  EXPECT_TRUE(isWholePositive({INT64_MAX, 1}));
  EXPECT_FALSE(isWholePositive({INT64_MAX, 2}));
  EXPECT_FALSE(isWholePositive({-1, 1}));
}

// A step whose exact result leaves 64 bits is refused, never wrapped into some other value.
TEST(NumbersCalculation, OverflowIsAnErrorNeverAWrappedValue) {
  const std::string max = "9223372036854775807";
  // These leave the range by different routes: a sum or product that is too large, a difference
  // one below the lowest 64-bit value, a denominator too large to hold, a literal one above the
  // maximum, and a decimal whose 22 places need a denominator of 10 to the 22nd.
  const char* overflowing[] = {"9223372036854775807+1", "100000000000*100000000000",
                               "0-9223372036854775807-2", "1/(3*3*3*3*3*3*3*3*3*3*3*3*3*3*3*3*3*3*3*3*"
                               "3*3*3*3*3*3*3*3*3*3*3*3*3*3*3*3*3*3*3*3*3)",
                               "9223372036854775808", "1.0000000000000000000001"};
  for (const char* text : overflowing) {
    EXPECT_EQ(evaluateCalculation(text).error, CalculationError::overflow) << text;
    EXPECT_FALSE(calculationResult(text)) << text;
  }
  // 400 digits are still short enough to be read, so the error is overflow; the 2000 digits in the
  // odd input table give tooLong instead.
  EXPECT_EQ(evaluateCalculation(std::string(400, '9')).error, CalculationError::overflow);
  EXPECT_EQ(calculationResult(max), INT64_MAX);
  EXPECT_EQ(calculationResult(max + "-1+1"), INT64_MAX);
  // Only the end value must fit: large steps that cancel are exact.
  EXPECT_EQ(calculationResult(max + "/3*3"), INT64_MAX);
  // The unreduced product is max/max, which must come down to 1 rather than fail on the size of
  // its parts.
  EXPECT_EQ(calculationResult("(1/" + max + ")*" + max), 1);
  EXPECT_EQ(evaluateCalculation("0-" + max).value, (Fraction{-INT64_MAX, 1}));
  EXPECT_EQ(calculationResult("0." + std::string(400, '0')), std::nullopt);  // 0: not above 0
  // Zeros after the point add nothing to the value, so 400 of them do not overflow. The text
  // evaluates cleanly to 0, and calculationResult refuses it above only because 0 is not positive.
  EXPECT_EQ(evaluateCalculation("0." + std::string(400, '0')).error, CalculationError::none);
}

TEST(NumbersCalculation, OddInputIsAnErrorValue) {
  // The text is a std::string so that the zero byte in the four-character "1\0+2" survives; a
  // plain C string would end after the 1. A run of signs counts as nesting just as brackets do,
  // which is why 500 minus signs give tooDeep.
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
  // Exactly the limit must still pass; the table above covers the refusal with 200 brackets.
  const int n = kMostCalculationNesting;
  EXPECT_EQ(calculationResult(std::string(size_t(n), '(') + "7" + std::string(size_t(n), ')')), 7);
}

// The reference: plain fractions, never reduced (three pool numbers stay far inside 64 bits), the
// precedence written out by hand; a division by zero anywhere spoils the value.
struct Plain {
  // The denominator may turn negative, since dividing by a negative value multiplies it by that
  // numerator: 3/(1-4) becomes 3/-3. It never becomes 0, because plainStep refuses a zero divisor.
  long long n = 0, d = 1;
  bool ok = true;
};

// A failed operand makes the result failed, whatever the sign. The other returns leave out the
// third member and so keep its default, true.
Plain plainStep(Plain a, char sign, Plain b) {
  if (!a.ok || !b.ok) return {0, 1, false};
  switch (sign) {
    case '+': return {a.n * b.d + b.n * a.d, a.d * b.d};
    case '-': return {a.n * b.d - b.n * a.d, a.d * b.d};
    case '*': return {a.n * b.n, a.d * b.d};
    default:
      if (b.n == 0) return {0, 1, false};
      return {a.n * b.d, a.d * b.n};
  }
}

// Whole-number division also copes with unreduced and negative denominators: 12/4 counts as 3, and
// 3/-3 gives -1 and is refused.
bool plainWholePositive(const Plain& v) {
  return v.ok && v.n % v.d == 0 && v.n / v.d > 0;
}

// Every calculation of three pool numbers, in every bracketing (and none), with every pair of
// signs: the evaluator accepts it exactly when its exact value is a whole number above 0, and then
// with that value.
TEST(NumbersCalculation, AcceptsExactlyThePositiveWholeValuesOfThreePoolNumbers) {
  // The set drops numbers that occur more than once, so no calculation is tried twice for the same
  // three values.
  std::set<int> values(kBigNumbers.begin(), kBigNumbers.end());
  values.insert(kSmallNumbers.begin(), kSmallNumbers.end());
  const std::string signs = "+-*/";
  const auto tight = [](char s) { return s == '*' || s == '/'; };
  int accepted = 0, refused = 0;
  for (const int a : values)
    for (const int b : values)
      for (const int c : values)
        for (const char s : signs)
          for (const char t : signs) {
            const std::string x = std::to_string(a), y = std::to_string(b), z = std::to_string(c);
            const Plain pa{a}, pb{b}, pc{c};
            const Plain left = plainStep(plainStep(pa, s, pb), t, pc);
            const Plain right = plainStep(pa, s, plainStep(pb, t, pc));
            // The unbracketed text takes the right grouping only when the second sign binds
            // tighter than the first: 3+6*25 is 3+(6*25) = 153, while 100-75-25 and 100/25*3 go
            // from left to right.
            const struct { std::string text; Plain value; } shapes[] = {
                {"(" + x + s + y + ")" + t + z, left},
                {x + s + "(" + y + t + z + ")", right},
                {x + s + y + t + z, tight(t) && !tight(s) ? right : left},
            };
            for (const auto& shape : shapes) {
              const std::optional<int64_t> result = calculationResult(shape.text);
              if (plainWholePositive(shape.value)) {
                // The reference value is unreduced, so dividing n by d gives the number to expect;
                // the check just made ensures there is no remainder.
                ++accepted;
                ASSERT_EQ(result, shape.value.n / shape.value.d) << shape.text;
              } else {
                ++refused;
                ASSERT_EQ(result, std::nullopt) << shape.text;
              }
            }
          }
  // Both sides of the rule are well represented.
  EXPECT_GT(accepted, 10000);
  EXPECT_GT(refused, 10000);
}

}  // namespace
}  // namespace quorvalle::numbers
