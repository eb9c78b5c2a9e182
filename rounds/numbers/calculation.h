// The calculation evaluator of the numbers round: a calculation line such as "3+(75*4)" read as
// ordinary floating-point arithmetic (+, -, *, / and % with the usual precedence, left to right,
// brackets first, unary minus), and the rule for which values count as a result. Stateless; any
// thread (the device search calls it too). Never throws: bad input is an error value.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quorvalle::numbers {

enum class CalculationError {
  none,
  empty,         // nothing but blanks
  badCharacter,  // a character that is no digit, point, sign, bracket or blank
  badSyntax,     // e.g. "3+", "(2", "2)", "1.2.3", "4 4"
  tooDeep,       // brackets or signs nested beyond kMostCalculationNesting
  tooLong,       // more than kLongestCalculation characters
};

// Far beyond any calculation six tiles can make; they bound the work and the stack.
inline constexpr int kMostCalculationNesting = 64;
inline constexpr size_t kLongestCalculation = 1024;

struct CalculationValue {
  double value = 0;  // meaningful when error is none
  CalculationError error = CalculationError::none;
  bool ok() const { return error == CalculationError::none; }
};

// `Evaluate`. Numbers are decimal digits with an optional fraction ("2", "2.", ".5"); "/" divides
// and "%" takes the remainder with the sign of the dividend. Division by zero gives an infinity
// or not-a-number, as floating point does: a value, not an error. Digits too many for a double
// read as an infinity.
CalculationValue evaluateCalculation(std::string_view calculation);

// The whole-positive rule: a value counts as a result only when it is above 0 and whole (its
// remainder modulo 1 at most 100 times the smallest positive double). Only the value of the whole
// calculation is tested: 7/2*4 (14) counts. Infinities and not-a-number never count.
bool isWholePositive(double value);

// The value of a calculation that counts as a result; nullopt for an error or a value that breaks
// the whole-positive rule (the scene then shows "No fractions or negatives allowed!").
std::optional<double> calculationResult(std::string_view calculation);

}  // namespace quorvalle::numbers
