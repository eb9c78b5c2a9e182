#include "core/alphanum_comparator.h"

#include <array>
#include <string>

namespace quorvalle::core {

namespace {

// The zero of every block of ten Unicode decimal digits (category Nd) in the Basic Multilingual
// Plane and the common supplementary blocks; a digit's value is its distance from its zero.
constexpr std::array<char32_t, 47> kDigitZeros{
    0x0030, 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6, 0x0C66, 0x0CE6,
    0x0D66, 0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0, 0x1810, 0x1946, 0x19D0, 0x1A80,
    0x1A90, 0x1B50, 0x1BB0, 0x1C40, 0x1C50, 0xA620, 0xA8D0, 0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0,
    0xFF10, 0x104A0, 0x11066, 0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450, 0x114D0, 0x11650,
    0x1D7CE};

// The digit value of `c`, or -1 for a non-digit.
int digitValue(char32_t c) {
  for (char32_t zero : kDigitZeros)
    if (c >= zero && c < zero + 10) return int(c - zero);
  return -1;
}

struct Decoded {
  char32_t c;
  size_t size;
};

// One UTF-8 character at `at`; a malformed byte decodes as itself (a non-digit) of size 1.
Decoded decode(std::string_view s, size_t at) {
  const auto b = static_cast<unsigned char>(s[at]);
  const auto cont = [&](size_t i) {
    return at + i < s.size() && (static_cast<unsigned char>(s[at + i]) & 0xC0) == 0x80;
  };
  const auto bits = [&](size_t i) { return char32_t(static_cast<unsigned char>(s[at + i]) & 0x3F); };
  if (b < 0x80) return {b, 1};
  if ((b & 0xE0) == 0xC0 && cont(1)) return {(char32_t(b & 0x1F) << 6) | bits(1), 2};
  if ((b & 0xF0) == 0xE0 && cont(1) && cont(2))
    return {(char32_t(b & 0x0F) << 12) | (bits(1) << 6) | bits(2), 3};
  if ((b & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3))
    return {(char32_t(b & 0x07) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3), 4};
  return {0xFFFD, 1};
}

struct Run {
  std::string_view text;  // the run's bytes
  std::string digits;     // a digit run's values as '0'..'9', leading zeros removed
  bool isDigits = false;
};

Run takeRun(std::string_view s, size_t& at) {
  Run run;
  const size_t start = at;
  run.isDigits = digitValue(decode(s, at).c) >= 0;
  while (at < s.size()) {
    const Decoded d = decode(s, at);
    const int v = digitValue(d.c);
    if ((v >= 0) != run.isDigits) break;
    if (run.isDigits && !(v == 0 && run.digits.empty())) run.digits.push_back(char('0' + v));
    at += d.size;
  }
  run.text = s.substr(start, at - start);
  return run;
}

int compareValues(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

int AlphanumComparatorFast::Compare(std::string_view x, std::string_view y) const {
  size_t i = 0, j = 0;
  while (i < x.size() && j < y.size()) {
    const Run a = takeRun(x, i);
    const Run b = takeRun(y, j);
    const int c = a.isDigits && b.isDigits ? compareValues(a.digits, b.digits)
                                           : culture_.compare(a.text, b.text);
    if (c != 0) return c;
  }
  const long long lx = (long long)utf16Length(x), ly = (long long)utf16Length(y);
  return lx < ly ? -1 : lx > ly ? 1 : 0;
}

}  // namespace quorvalle::core
