#include "rounds/numbers/calculation.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace quorvalle::numbers {

namespace {

// Recursive descent over
//   sum     := product (('+' | '-') product)*
//   product := unary (('*' | '/' | '%') unary)*
//   unary   := '-' unary | primary
//   primary := number | '(' sum ')'
// with the nesting of brackets and unary minus counted, so no input can exhaust the stack.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  CalculationValue run() {
    skipBlanks();
    if (pos_ == text_.size()) return fail(CalculationError::empty);
    const double value = sum();
    if (error_ == CalculationError::none) {
      skipBlanks();
      if (pos_ != text_.size()) {
        const char c = text_[pos_];
        const bool known = isOperatorOrBracket(c) || (c >= '0' && c <= '9') || c == '.';
        fail(known ? CalculationError::badSyntax : CalculationError::badCharacter);
      }
    }
    return {error_ == CalculationError::none ? value : 0.0, error_};
  }

 private:
  CalculationValue fail(CalculationError error) {
    if (error_ == CalculationError::none) error_ = error;
    return {0.0, error_};
  }

  void skipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }

  // The next significant character, or '\0' at the end.
  char peek() {
    skipBlanks();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }

  double sum() {
    double value = product();
    while (error_ == CalculationError::none) {
      const char op = peek();
      if (op != '+' && op != '-') break;
      ++pos_;
      const double right = product();
      value = op == '+' ? value + right : value - right;
    }
    return value;
  }

  double product() {
    double value = unary();
    while (error_ == CalculationError::none) {
      const char op = peek();
      if (op != '*' && op != '/' && op != '%') break;
      ++pos_;
      const double right = unary();
      if (op == '*') value = value * right;
      else if (op == '/') value = value / right;
      else value = std::fmod(value, right);
    }
    return value;
  }

  double unary() {
    if (peek() != '-') return primary();
    ++pos_;
    if (++depth_ > kMostCalculationNesting) {
      fail(CalculationError::tooDeep);
      return 0;
    }
    const double value = -unary();
    --depth_;
    return value;
  }

  double primary() {
    const char c = peek();
    if (c == '(') {
      ++pos_;
      if (++depth_ > kMostCalculationNesting) {
        fail(CalculationError::tooDeep);
        return 0;
      }
      const double value = sum();
      --depth_;
      if (error_ != CalculationError::none) return 0;
      if (peek() != ')') {
        fail(CalculationError::badSyntax);
        return 0;
      }
      ++pos_;
      return value;
    }
    if ((c >= '0' && c <= '9') || c == '.') return number();
    fail(c == '\0' || isOperatorOrBracket(c) ? CalculationError::badSyntax
                                             : CalculationError::badCharacter);
    return 0;
  }

  static bool isOperatorOrBracket(char c) {
    return c == '+' || c == '-' || c == '*' || c == '/' || c == '%' || c == '(' || c == ')';
  }

  double number() {
    const size_t start = pos_;
    size_t digits = 0;
    bool wholeNonZero = false;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      wholeNonZero |= text_[pos_] != '0';
      ++pos_, ++digits;
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_, ++digits;
    }
    if (digits == 0) {  // a lone "."
      fail(CalculationError::badSyntax);
      return 0;
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {  // "1.2.3"
      fail(CalculationError::badSyntax);
      return 0;
    }
    double value = 0;
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) {
      return wholeNonZero ? std::numeric_limits<double>::infinity() : 0.0;
    }
    if (ec != std::errc() || end != last) {
      fail(CalculationError::badSyntax);
      return 0;
    }
    return value;
  }

  std::string_view text_;
  size_t pos_ = 0;
  int depth_ = 0;
  CalculationError error_ = CalculationError::none;
};

}  // namespace

CalculationValue evaluateCalculation(std::string_view calculation) {
  if (calculation.size() > kLongestCalculation) return {0.0, CalculationError::tooLong};
  return Parser(calculation).run();
}

bool isWholePositive(double value) {
  constexpr double kWholeTolerance = 100 * std::numeric_limits<double>::denorm_min();
  return value > 0 && std::fabs(std::fmod(value, 1.0)) <= kWholeTolerance;
}

std::optional<double> calculationResult(std::string_view calculation) {
  const CalculationValue v = evaluateCalculation(calculation);
  if (!v.ok() || !isWholePositive(v.value)) return std::nullopt;
  return v.value;
}

}  // namespace quorvalle::numbers
