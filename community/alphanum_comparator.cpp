#include "community/alphanum_comparator.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace quorvalle::community {

namespace {

// The zero of every block of ten Unicode decimal digits (category Nd) in the Basic Multilingual
// Plane and the common supplementary blocks; a digit's value is its distance from its zero.
constexpr std::array<char32_t, 47> kDigitZeros{
    0x0030,  0x0660,  0x06F0,  0x07C0,  0x0966,  0x09E6,  0x0A66, 0x0AE6,  0x0B66,  0x0BE6,
    0x0C66,  0x0CE6,  0x0D66,  0x0DE6,  0x0E50,  0x0ED0,  0x0F20, 0x1040,  0x1090,  0x17E0,
    0x1810,  0x1946,  0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0, 0x1C40,  0x1C50,  0xA620,
    0xA8D0,  0xA900,  0xA9D0,  0xA9F0,  0xAA50,  0xABF0,  0xFF10, 0x104A0, 0x11066, 0x110F0,
    0x11136, 0x111D0, 0x112F0, 0x11450, 0x114D0, 0x11650, 0x1D7CE};

// The digit value of `c`, or -1 for a non-digit.
int digitValue(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9' ? int(c - '0') : -1;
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
  const auto bits = [&](size_t i) {
    return char32_t(static_cast<unsigned char>(s[at + i]) & 0x3F);
  };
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
  bool isDigits = false;
  bool ascii = true;  // every character of the run is ASCII
  // A digit run's value as ASCII digits without leading zeros: a view of `text` when every digit
  // is ASCII (the common case, no copy), else the digits translated into `translated`.
  std::string_view value;
  std::string translated;
};

void takeRun(std::string_view s, size_t& at, Run& run) {
  const size_t start = at;
  const auto b = static_cast<unsigned char>(s[at]);
  run.isDigits = b < 0x80 ? (b >= '0' && b <= '9') : digitValue(decode(s, at).c) >= 0;
  bool& ascii = run.ascii;
  ascii = true;
  while (at < s.size()) {
    const auto c = static_cast<unsigned char>(s[at]);
    if (c < 0x80) {
      if ((c >= '0' && c <= '9') != run.isDigits) break;
      ++at;
      continue;
    }
    const Decoded d = decode(s, at);
    if ((digitValue(d.c) >= 0) != run.isDigits) break;
    ascii = false;
    at += d.size;
  }
  run.text = s.substr(start, at - start);
  if (!run.isDigits) return;
  if (ascii) {
    const size_t first = run.text.find_first_not_of('0');
    run.value = first == std::string_view::npos ? std::string_view() : run.text.substr(first);
    return;
  }
  run.translated.clear();
  for (size_t i = 0; i < run.text.size();) {
    const Decoded d = decode(run.text, i);
    const int v = digitValue(d.c);
    if (!(v == 0 && run.translated.empty())) run.translated.push_back(char('0' + v));
    i += d.size;
  }
  run.value = run.translated;
}

int compareValues(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int sign(int v) {
  return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// A text cut into its runs once, for sorting many texts without cutting them again at each compare.
struct Tokens {
  std::string_view text;
  std::vector<Run> runs;
};

void tokenize(std::string_view text, Tokens& out) {
  out.text = text;
  out.runs.clear();
  size_t at = 0;
  while (at < text.size()) {
    out.runs.emplace_back();
    takeRun(text, at, out.runs.back());
  }
  // A translated value moved with its run when the vector grew: point it at its own string again.
  for (Run& run : out.runs)
    if (run.isDigits && !run.translated.empty()) run.value = run.translated;
}

// The text a digit run shows the culture when it meets a run of other characters: its own text
// when its digits are ASCII; digits of another script as their value in ASCII digits, so a run
// compares the same whichever script writes it.
std::string_view digitText(const Run& run) {
  if (run.ascii) return run.text;
  return run.value.empty() ? std::string_view("0") : run.value;
}

int compareRuns(const Run& a, const Run& b, const Culture& culture) {
  if (a.isDigits && b.isDigits) return compareValues(a.value, b.value);
  if (!a.isDigits && !b.isDigits)
    return a.text == b.text ? 0 : sign(culture.compare(a.text, b.text));
  // A digit run against other characters: both runs as texts, by the culture.
  const Run& digits = a.isDigits ? a : b;
  const Run& other = a.isDigits ? b : a;
  int c = sign(culture.compare(digitText(digits), other.text));
  if (c == 0) c = -1;  // the culture ties them: digits first
  return a.isDigits ? c : -c;
}

int compareTokens(const Tokens& x, const Tokens& y, const Culture& culture) {
  const size_t n = std::min(x.runs.size(), y.runs.size());
  for (size_t k = 0; k < n; ++k)
    if (const int c = compareRuns(x.runs[k], y.runs[k], culture); c != 0) return c;
  if (x.runs.size() != y.runs.size())
    return x.runs.size() < y.runs.size() ? -1 : 1;  // ran out first
  if (x.text == y.text) return 0;
  const size_t lx = utf16Length(x.text), ly = utf16Length(y.text);
  if (lx != ly) return lx < ly ? -1 : 1;
  return sign(x.text.compare(y.text));
}

}  // namespace

int AlphanumComparatorFast::Compare(std::string_view x, std::string_view y) const {
  Tokens a, b;
  tokenize(x, a);
  tokenize(y, b);
  return compareTokens(a, b, culture_);
}

void sortNaturally(std::vector<std::string>& texts, const Culture& culture) {
  std::vector<Tokens> tokens(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) tokenize(texts[i], tokens[i]);
  // A merge of runs that only ever reads inside them: a culture that sorts some other characters
  // among the digits (a superscript two between "10" and "3") makes the order cycle for such
  // texts, which must cost nothing worse than an odd place (a sort built on a strict order could
  // read past its range). Stable, n log n compares.
  const size_t n = texts.size();
  std::vector<size_t> order(n), merged(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  const auto less = [&](size_t a, size_t b) {
    return compareTokens(tokens[a], tokens[b], culture) < 0;
  };
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) merged[k++] = less(order[j], order[i]) ? order[j++] : order[i++];
      while (i < mid) merged[k++] = order[i++];
      while (j < hi) merged[k++] = order[j++];
    }
    order.swap(merged);
  }
  std::vector<std::string> sorted;
  sorted.reserve(texts.size());
  for (size_t i : order) sorted.push_back(std::move(texts[i]));
  texts = std::move(sorted);
}

}  // namespace quorvalle::community
