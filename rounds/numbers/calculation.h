// The calculation evaluator of the numbers round: a calculation line such as "3+(75*4)" read as
// exact arithmetic on fractions (+, -, *, / and % with the usual precedence, left to right,
// brackets first, unary minus), and the rule for which values count as a result. A value is a
// fraction of two 64-bit integers in lowest terms, so 7/25*100 is exactly 28; a step whose result
// does not fit is an error, never a wrapped value. Stateless; any thread (the device search uses
// the same arithmetic and rule). Never throws: bad input is an error value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvalle::numbers {

enum class CalculationError {
  none,
  empty,           // nothing but blanks
  badCharacter,    // a character that is no digit, point, sign, bracket or blank
  badSyntax,       // e.g. "3+", "(2", "2)", "1.2.3", "4 4"
  tooDeep,         // brackets or signs nested beyond kMostCalculationNesting
  tooLong,         // more than kLongestCalculation characters
  divisionByZero,  // a division or remainder by a value that is exactly 0
  overflow,        // a number or a step's result does not fit in 64-bit numerator/denominator
};

// Far beyond any calculation six tiles can make; they bound the work and the stack.
inline constexpr int kMostCalculationNesting = 64;
inline constexpr size_t kLongestCalculation = 1024;

// An exact value: numerator / denominator with denominator > 0, in lowest terms, and the
// numerator never INT64_MIN (so every value can be negated).
struct Fraction {
  int64_t numerator = 0;
  int64_t denominator = 1;
  bool operator==(const Fraction&) const = default;
};

// One step on whole operands whose exact result is whole as well: the value of `left sign right`
// for sign '+', '-', '*', '/' or '%' (the remainder of the division truncated toward zero, with
// the sign of the dividend). nullopt when the result is not whole (a division with a remainder),
// for a division or remainder by 0 and for a result that does not fit (or is INT64_MIN). The
// device search judges its candidates with it: they are a tile and a kept whole result.
inline std::optional<int64_t> wholeStep(int64_t left, char sign, int64_t right) {
  int64_t out = 0;
  switch (sign) {
    case '+':
      if (__builtin_add_overflow(left, right, &out)) return std::nullopt;
      break;
    case '-':
      if (__builtin_sub_overflow(left, right, &out)) return std::nullopt;
      break;
    case '*':
      if (__builtin_mul_overflow(left, right, &out)) return std::nullopt;
      break;
    case '/':
      if (right == 0 || left % right != 0) return std::nullopt;
      out = left / right;  // never INT64_MIN / -1: operands are never INT64_MIN
      break;
    case '%':
      if (right == 0) return std::nullopt;
      out = left % right;
      break;
    default: return std::nullopt;
  }
  if (out == INT64_MIN) return std::nullopt;
  return out;
}

// One step of a calculation on exact values, signs as for wholeStep. Requires: both operands are
// Fractions as above. nullopt for a division or remainder by 0 and for a result that does not fit.
std::optional<Fraction> combineFractions(const Fraction& left, char sign, const Fraction& right);
inline std::optional<Fraction> combine(const Fraction& left, char sign, const Fraction& right) {
  if (left.denominator == 1 && right.denominator == 1) {
    if (const std::optional<int64_t> whole = wholeStep(left.numerator, sign, right.numerator)) {
      return Fraction{*whole, 1};
    }
    // Only a division can leave whole numbers; every other refusal is an overflow or a zero.
    if (sign != '/' || right.numerator == 0) return std::nullopt;
  }
  return combineFractions(left, sign, right);
}

// The whole-positive rule: a value counts as a result only when it is a whole number above 0.
// Only the value of the whole calculation is tested: 7/2*4 (14) counts.
inline bool isWholePositive(const Fraction& value) {
  return value.denominator == 1 && value.numerator > 0;
}

struct CalculationValue {
  Fraction value;  // meaningful when error is none
  CalculationError error = CalculationError::none;
  bool ok() const { return error == CalculationError::none; }
};

// `Evaluate`. Numbers are decimal digits with an optional fraction ("2", "2.", ".5" is 1/2).
CalculationValue evaluateCalculation(std::string_view calculation);

// The value of a calculation that counts as a result; nullopt for an error (a division by zero
// included) or a value that breaks the whole-positive rule (the scene then shows
// "No fractions or negatives allowed!").
std::optional<int64_t> calculationResult(std::string_view calculation);

}  // namespace quorvalle::numbers
