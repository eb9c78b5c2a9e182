#include "rounds/numbers/calculation.h"

#include <string>

namespace quorvalle::numbers {

namespace {

// Intermediate results of one step: a product of two 64-bit values always fits, and so does a
// sum of two such products.
__extension__ using Wide = __int128;

Wide wideAbs(Wide v) { return v < 0 ? -v : v; }

Wide wideGcd(Wide a, Wide b) {
  a = wideAbs(a);
  b = wideAbs(b);
  while (b != 0) {
    const Wide r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// numerator / denominator (denominator != 0) in lowest terms with a positive denominator;
// nullopt when it does not fit.
std::optional<Fraction> reduced(Wide numerator, Wide denominator) {
  if (denominator < 0) numerator = -numerator, denominator = -denominator;
  const Wide g = wideGcd(numerator, denominator);
  if (g > 1) numerator /= g, denominator /= g;
  const Wide most = INT64_MAX;  // and -INT64_MAX at the other end: INT64_MIN has no negation
  if (numerator > most || numerator < -most || denominator > most) return std::nullopt;
  return Fraction{int64_t(numerator), int64_t(denominator)};
}

}  // namespace

std::optional<Fraction> combineFractions(const Fraction& left, char sign, const Fraction& right) {
  const Wide a = left.numerator, b = left.denominator, c = right.numerator, d = right.denominator;
  switch (sign) {
    case '+': return reduced(a * d + c * b, b * d);
    case '-': return reduced(a * d - c * b, b * d);
    case '*': return reduced(a * c, b * d);
    case '/':
      if (c == 0) return std::nullopt;
      return reduced(a * d, b * c);
    case '%':
      // Over the common denominator bd: ad mod bc, truncated toward zero like the division.
      if (c == 0) return std::nullopt;
      return reduced((a * d) % (b * c), b * d);
    default: return std::nullopt;
  }
}

namespace {

// Recursive descent over
//   sum     := product (('+' | '-') product)*
//   product := unary (('*' | '/' | '%') unary)*
//   unary   := '-' unary | primary
//   primary := number | '(' sum ')'
// with the nesting of brackets and unary minus counted, so no input can exhaust the stack. The
// first error ends the evaluation; the values returned after it mean nothing.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  CalculationValue run() {
    skipBlanks();
    if (pos_ == text_.size()) return fail(CalculationError::empty);
    const Fraction value = sum();
    if (failed()) return {{}, error_};
    skipBlanks();
    if (pos_ != text_.size()) {
      const char c = text_[pos_];
      const bool known = isOperatorOrBracket(c) || isDigit(c) || c == '.';
      return fail(known ? CalculationError::badSyntax : CalculationError::badCharacter);
    }
    return {value, CalculationError::none};
  }

 private:
  bool failed() const { return error_ != CalculationError::none; }

  CalculationValue fail(CalculationError error) {
    if (!failed()) error_ = error;
    return {{}, error_};
  }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  static bool isOperatorOrBracket(char c) {
    return c == '+' || c == '-' || c == '*' || c == '/' || c == '%' || c == '(' || c == ')';
  }

  void skipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }

  // The next significant character, or '\0' at the end.
  char peek() {
    skipBlanks();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }

  Fraction step(const Fraction& left, char sign, const Fraction& right) {
    if (failed()) return {};
    if ((sign == '/' || sign == '%') && right.numerator == 0) {
      fail(CalculationError::divisionByZero);
      return {};
    }
    const std::optional<Fraction> value = combine(left, sign, right);
    if (!value) {
      fail(CalculationError::overflow);
      return {};
    }
    return *value;
  }

  Fraction sum() {
    Fraction value = product();
    while (!failed()) {
      const char op = peek();
      if (op != '+' && op != '-') break;
      ++pos_;
      const Fraction right = product();
      value = step(value, op, right);
    }
    return value;
  }

  Fraction product() {
    Fraction value = unary();
    while (!failed()) {
      const char op = peek();
      if (op != '*' && op != '/' && op != '%') break;
      ++pos_;
      const Fraction right = unary();
      value = step(value, op, right);
    }
    return value;
  }

  Fraction unary() {
    if (peek() != '-') return primary();
    ++pos_;
    if (++depth_ > kMostCalculationNesting) {
      fail(CalculationError::tooDeep);
      return {};
    }
    const Fraction value = unary();
    --depth_;
    // Values never hold INT64_MIN, so the negation always fits.
    return {-value.numerator, value.denominator};
  }

  Fraction primary() {
    const char c = peek();
    if (c == '(') {
      ++pos_;
      if (++depth_ > kMostCalculationNesting) {
        fail(CalculationError::tooDeep);
        return {};
      }
      const Fraction value = sum();
      --depth_;
      if (failed()) return {};
      if (peek() != ')') {
        fail(CalculationError::badSyntax);
        return {};
      }
      ++pos_;
      return value;
    }
    if (isDigit(c) || c == '.') return number();
    fail(c == '\0' || isOperatorOrBracket(c) ? CalculationError::badSyntax
                                             : CalculationError::badCharacter);
    return {};
  }

  // Digits, then optionally a point and more digits: the whole part and the fraction's digits
  // with trailing zeros dropped (so "2.50" is 5/2 and "0.000" is 0), as one fraction.
  Fraction number() {
    const size_t start = pos_;
    while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
    const std::string_view whole = text_.substr(start, pos_ - start);
    std::string_view decimals;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      const size_t first = ++pos_;
      while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
      decimals = text_.substr(first, pos_ - first);
    }
    if (whole.empty() && decimals.empty()) {  // a lone "."
      fail(CalculationError::badSyntax);
      return {};
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {  // "1.2.3"
      fail(CalculationError::badSyntax);
      return {};
    }
    while (!decimals.empty() && decimals.back() == '0') decimals.remove_suffix(1);
    int64_t numerator = 0, denominator = 1;
    const auto shift = [&](char digit) {
      return !__builtin_mul_overflow(numerator, int64_t{10}, &numerator) &&
             !__builtin_add_overflow(numerator, int64_t(digit - '0'), &numerator);
    };
    for (const char digit : whole) {
      if (!shift(digit)) {
        fail(CalculationError::overflow);
        return {};
      }
    }
    for (const char digit : decimals) {
      if (!shift(digit) || __builtin_mul_overflow(denominator, int64_t{10}, &denominator)) {
        fail(CalculationError::overflow);
        return {};
      }
    }
    const std::optional<Fraction> value = combine({numerator, 1}, '/', {denominator, 1});
    return value ? *value : Fraction{};  // denominator > 0 and the quotient is smaller: it fits
  }

  std::string_view text_;
  size_t pos_ = 0;
  int depth_ = 0;
  CalculationError error_ = CalculationError::none;
};

}  // namespace

CalculationValue evaluateCalculation(std::string_view calculation) {
  if (calculation.size() > kLongestCalculation) return {{}, CalculationError::tooLong};
  return Parser(calculation).run();
}

std::optional<int64_t> calculationResult(std::string_view calculation) {
  const CalculationValue v = evaluateCalculation(calculation);
  if (!v.ok() || !isWholePositive(v.value)) return std::nullopt;
  return v.value.numerator;
}

}  // namespace quorvalle::numbers
