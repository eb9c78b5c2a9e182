/*
 * Turns raw word lists and WordNet's text files into upper-case words and short definitions, and
 * supplies a repeatable shuffle and a prime search. WordNet::load reads the files and the
 * constructor parses the index and exception lists. A later lookup goes from a word to its base
 * forms, from a base form to byte offsets, from an offset to a gloss in the kept data text, and
 * through glossDefinition to the answer. A malformed index, data line or block list throws
 * std::runtime_error, while unusable lines of the dictionary and exception lists are skipped.
 */
#include "tools/word_sources.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <span>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace quorvalle::tools {
namespace {

// PartOfSpeech values index this table, so its order must follow theirs. It is also the order in
// which definition() and senses() search.
constexpr std::array<std::string_view, kPartsOfSpeech> kPosFileNames = {"noun", "verb", "adj",
                                                                        "adv"};

// A word ending in `suffix` may come from the same word with `ending` in its place: {"ies", "y"}
// takes "ponies" to "pony".
struct DetachmentRule {
  std::string_view suffix;
  std::string_view ending;
};

// WordNet's detachment rules for regular inflections, tried in this order; adverbs have none.
constexpr DetachmentRule kNounRules[] = {{"s", ""},      {"ses", "s"},   {"xes", "x"},
                                         {"zes", "z"},   {"ches", "ch"}, {"shes", "sh"},
                                         {"men", "man"}, {"ies", "y"}};
// The form with "e" comes before the bare one, so "hoping" tries "hope" before "hop".
constexpr DetachmentRule kVerbRules[] = {{"s", ""},   {"ies", "y"}, {"es", "e"},  {"es", ""},
                                         {"ed", "e"}, {"ed", ""},   {"ing", "e"}, {"ing", ""}};
// Here the bare forms come first: "wider" tries "wid", which is no word, and then "wide".
constexpr DetachmentRule kAdjectiveRules[] = {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}};

std::span<const DetachmentRule> rulesFor(PartOfSpeech pos) {
  switch (pos) {
    case PartOfSpeech::kNoun:
      return kNounRules;
    case PartOfSpeech::kVerb:
      return kVerbRules;
    case PartOfSpeech::kAdjective:
      return kAdjectiveRules;
    case PartOfSpeech::kAdverb:
      return {};
  }
  // Reached only by a value that is none of the enumerators; it gets no rules.
  return {};
}

// Binary mode matters: the index files point into the data files by byte offset, and translated
// line ends would shift every later line.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// The result is a view into the caller's text, so that text must outlive it. The same holds for
// fields().
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Splits at spaces only. A run of spaces gives no empty field, so the blanks that end a WordNet
// line add nothing.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (start < line.size()) {
    const size_t end = std::min(line.find(' ', start), line.size());
    if (end > start) out.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Calls `f` with each line of `text` (without its line feed).
template <typename F>
void forEachLine(std::string_view text, F&& f) {
  size_t start = 0;
  while (start < text.size()) {
    // Without a further line feed find() gives npos, which min() turns into the end of the text. A
    // last line without a line feed is thus still passed on, and a final line feed adds no empty
    // line.
    const size_t end = std::min(text.find('\n', start), text.size());
    f(text.substr(start, end - start));
    start = end + 1;
  }
}

// The whole field must be a decimal number: an empty field, "-1", "12x" and a value too large for
// size_t all throw, with `where` naming the source.
size_t parseNumber(std::string_view field, const std::string& where) {
  size_t value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size()) {
    throw std::runtime_error(where + ": not a number: " + std::string(field));
  }
  return value;
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::vector<std::string> dictionaryWords(std::string_view listText) {
  std::vector<std::string> words;
  forEachLine(listText, [&](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The length is judged after the carriage return is gone, or a nine-letter word from a CRLF
    // file would count as ten.
    if (line.size() < 2 || line.size() > 9) return;
    // A capital drops the line instead of being folded, which keeps proper nouns out. Bytes of
    // accented letters fail the range test too.
    if (!std::all_of(line.begin(), line.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
      return;
    }
    std::string word(line);
    for (char& c : word) c = static_cast<char>(c - 'a' + 'A');
    words.push_back(std::move(word));
  });
  // unique() removes only neighbouring duplicates, so the sort has to come first.
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

// Unlike dictionaryWords, this refuses a bad entry instead of skipping it, since a skipped entry
// would leave its word unblocked. `name` only serves the error message.
std::set<std::string> blockListWords(std::string_view listText, const std::string& name) {
  std::set<std::string> words;
  size_t lineNumber = 0;
  forEachLine(listText, [&](std::string_view line) {
    ++lineNumber;
    // The comment is cut first. A carriage return behind it goes with it, and one on a line
    // without a comment is removed next.
    line = line.substr(0, line.find('#'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t start = 0;
    while (start < line.size()) {
      if (isBlank(line[start])) {
        ++start;
        continue;
      }
      size_t end = start;
      while (end < line.size() && !isBlank(line[end])) ++end;
      const std::string_view w = line.substr(start, end - start);
      start = end;
      if (!std::all_of(w.begin(), w.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        throw std::runtime_error(name + " line " + std::to_string(lineNumber) + ": \"" +
                                 std::string(w) + "\" is not an upper-case word A-Z");
      }
      words.emplace(w);
    }
  });
  return words;
}

// Keeps the order and any duplicates of `words`. The match is exact, so both sides must use the
// same case.
std::vector<std::string> withoutBlocked(const std::vector<std::string>& words,
                                        const std::set<std::string>& blocked) {
  std::vector<std::string> kept;
  kept.reserve(words.size());
  for (const std::string& word : words)
    if (!blocked.contains(word)) kept.push_back(word);
  return kept;
}

// Changes A-Z only, whatever the locale, so the bytes of UTF-8 letters pass through unchanged.
std::string asciiLowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Cuts the gloss at the first quotation mark that follows a separator, because that is where the
// examples begin. A quoted phrase inside the definition, as in (in the phrase "make strides"),
// follows a letter and stays.
std::string glossDefinition(std::string_view gloss) {
  std::string_view definition = trimmed(gloss);
  for (size_t quote = definition.find('"'); quote != definition.npos;
       quote = definition.find('"', quote + 1)) {
    size_t before = quote;
    while (before > 0 && isBlank(definition[before - 1])) --before;
    if (before > 0 && (definition[before - 1] == ';' || definition[before - 1] == ':' ||
                       definition[before - 1] == ',')) {
      definition = definition.substr(0, before - 1);
      break;
    }
  }
  const auto dropTrailingSeparators = [&] {
    while (!definition.empty() && (isBlank(definition.back()) || definition.back() == ';' ||
                                   definition.back() == ':' || definition.back() == ',')) {
      definition.remove_suffix(1);
    }
  };
  dropTrailingSeparators();
  // "...; e.g." introduced an example that is gone now; "of socks e.g." stays.
  if (endsWith(definition, "e.g.")) {
    // For "keep in a certain state; e.g." the part before is "keep in a certain state;", whose
    // semicolon shows that "e.g." led to an example.
    const std::string_view before = trimmed(definition.substr(0, definition.size() - 4));
    if (!before.empty() && (before.back() == ';' || before.back() == ',')) {
      definition = before;
      dropTrailingSeparators();
    }
  }
  // An odd count with a quotation mark at the very end means a closing mark without its partner. A
  // balanced pair at the end is kept.
  const auto quotes = std::count(definition.begin(), definition.end(), '"');
  if (quotes % 2 == 1 && !definition.empty() && definition.back() == '"') {
    definition.remove_suffix(1);
    definition = trimmed(definition);
  }
  return std::string(definition);
}

// Reads three files for each part of speech, for example index.noun, data.noun and noun.exc. One
// that cannot be opened makes the whole load throw.
WordNet WordNet::load(const std::filesystem::path& folder) {
  Files files;
  for (size_t pos = 0; pos < kPartsOfSpeech; ++pos) {
    const std::string name(kPosFileNames[pos]);
    files.index[pos] = readFile(folder / ("index." + name));
    files.data[pos] = readFile(folder / ("data." + name));
    files.exceptions[pos] = readFile(folder / (name + ".exc"));
  }
  return WordNet(std::move(files));
}

// The texts are kept in files_ because glossAt() reads the data files only on demand.
WordNet::WordNet(Files files) : files_(std::move(files)) {
  for (size_t pos = 0; pos < kPartsOfSpeech; ++pos) {
    const std::string where = "index." + std::string(kPosFileNames[pos]);
    // lemma pos synset_cnt p_cnt [ptr_symbol...] sense_cnt tagsense_cnt synset_offset...
    forEachLine(files_.index[pos], [&](std::string_view line) {
      if (line.empty() || line.front() == ' ') return;  // the licence header
      const std::vector<std::string_view> f = fields(line);
      if (f.size() < 4) throw std::runtime_error(where + ": short line: " + std::string(line));
      const size_t synsets = parseNumber(f[2], where);
      const size_t pointers = parseNumber(f[3], where);
      // Skips the four leading fields, the pointer symbols and the two counts. In "dog n 1 2 @ ~ 1
      // 0 00000049" that is 4 + 2 + 2 = 8, the index of the offset.
      const size_t firstOffset = 4 + pointers + 2;
      // Keeps the reads below inside the line and ensures that each lemma in senses_ has at least
      // one offset, which definition() relies on when it calls front().
      if (synsets == 0 || f.size() < firstOffset + synsets) {
        throw std::runtime_error(where + ": no synset in: " + std::string(line));
      }
      std::vector<size_t> offsets;
      for (size_t i = 0; i < synsets; ++i) offsets.push_back(parseNumber(f[firstOffset + i], where));
      senses_[pos].emplace(std::string(f[0]), std::move(offsets));
    });
    // inflected_form base_form [base_form...]
    forEachLine(files_.exceptions[pos], [&](std::string_view line) {
      const std::vector<std::string_view> f = fields(line);
      if (f.size() < 2) return;
      // A form that appears on several lines collects the bases of all of them.
      auto& bases = irregular_[pos][std::string(f[0])];
      for (size_t i = 1; i < f.size(); ++i) bases.emplace_back(f[i]);
    });
  }
}

bool WordNet::lists(std::string_view lemma, PartOfSpeech pos) const {
  return senses_[static_cast<size_t>(pos)].contains(std::string(lemma));
}

// Returns only listed lemmas: the word itself first, then either its irregular bases or at most
// one found by rule. An empty result means the word is unknown as this part of speech.
std::vector<std::string> WordNet::baseForms(std::string_view word, PartOfSpeech pos) const {
  std::vector<std::string> forms;
  const auto add = [&](std::string form) {
    // The lookup lets callers use senses_.at() on any returned form, and the search drops a base
    // that is already there.
    if (lists(form, pos) && std::find(forms.begin(), forms.end(), form) == forms.end()) {
      forms.push_back(std::move(form));
    }
  };
  add(std::string(word));

  const auto& irregular = irregular_[static_cast<size_t>(pos)];
  if (const auto entry = irregular.find(std::string(word)); entry != irregular.end()) {
    for (const std::string& base : entry->second) add(base);
    // Returns even if none of the bases is listed; an exception entry always shuts out the rules.
    return forms;
  }
  if (pos == PartOfSpeech::kAdverb) return forms;  // adverbs use the exception list only

  // A noun in "-ful" inflects before the suffix ("boxesful" is "boxful"); other nouns in "-ss"
  // and words of two letters or fewer have no regular inflection.
  std::string_view stem = word;
  std::string_view tail;
  if (pos == PartOfSpeech::kNoun) {
    if (endsWith(word, "ful")) {
      // "boxesful" splits into "boxes" and "ful"; the "xes" rule gives "box", and the tail put
      // back makes "boxful".
      stem = word.substr(0, word.size() - 3);
      tail = "ful";
    } else if (endsWith(word, "ss") || word.size() <= 2) {
      return forms;
    }
  }
  // The first rule that yields a listed lemma wins. "buses" first gives "buse", which is not
  // listed, and then "bus" by the "ses" rule.
  for (const DetachmentRule& rule : rulesFor(pos)) {
    if (!endsWith(stem, rule.suffix)) continue;
    std::string base(stem.substr(0, stem.size() - rule.suffix.size()));
    base += rule.ending;
    base += tail;
    if (base != word && lists(base, pos)) {
      add(std::move(base));
      break;
    }
  }
  return forms;
}

std::string_view WordNet::glossAt(size_t offset, PartOfSpeech pos) const {
  const std::string& data = files_.data[static_cast<size_t>(pos)];
  const std::string where = "data." + std::string(kPosFileNames[static_cast<size_t>(pos)]);
  if (offset >= data.size()) throw std::runtime_error(where + ": offset past the end");
  const size_t end = std::min(data.find('\n', offset), data.size());
  const std::string_view line = std::string_view(data).substr(offset, end - offset);
  const size_t bar = line.find(" | ");
  // A synset line starts with its own offset, so an offset into the middle of a line is caught:
  // one byte late, "00000049" reads as 49 but was asked for as 50.
  if (bar == line.npos || parseNumber(line.substr(0, line.find(' ')), where) != offset) {
    throw std::runtime_error(where + ": no synset at offset " + std::to_string(offset));
  }
  return line.substr(bar + 3);
}

// Later parts of speech are not looked at once one knows the word, and an unknown word gives an
// empty string.
std::string WordNet::definition(std::string_view word) const {
  for (size_t pos = 0; pos < kPartsOfSpeech; ++pos) {
    const auto part = static_cast<PartOfSpeech>(pos);
    const std::vector<std::string> forms = baseForms(word, part);
    if (forms.empty()) continue;
    return glossDefinition(glossAt(senses_[pos].at(forms.front()).front(), part));
  }
  return "";
}

// Takes every sense of the first base form in each part of speech; further base forms add nothing.
std::vector<std::string> WordNet::senses(std::string_view word) const {
  std::vector<std::string> definitions;
  for (size_t pos = 0; pos < kPartsOfSpeech; ++pos) {
    const auto part = static_cast<PartOfSpeech>(pos);
    const std::vector<std::string> forms = baseForms(word, part);
    if (forms.empty()) continue;
    for (const size_t offset : senses_[pos].at(forms.front()))
      definitions.push_back(glossDefinition(glossAt(offset, part)));
  }
  return definitions;
}

// The state only steps by a constant, with unsigned wrap-around, and the mixing works on a copy.
// The sequence therefore depends on the seed alone.
uint64_t SplitMix64::next() {
  uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// `bound` must not be 0. For 10 the limit is 18446744073709551610, so the top six values are drawn
// again and each remainder is equally likely.
uint64_t SplitMix64::below(uint64_t bound) {
  // The largest multiple of bound that fits; values at or above it would favour small results.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  uint64_t value = next();
  while (value >= limit) value = next();
  return value % bound;
}

// A Fisher-Yates shuffle from the back. The result depends on the incoming order as well as the
// seed, so both must be the same to repeat it.
void seededShuffle(std::vector<std::string>& items, uint64_t seed) {
  SplitMix64 random(seed);
  for (size_t i = items.size(); i > 1; --i) {
    // `i` is at least 2 here, so below() never gets 0. `j` may equal i - 1, which leaves the item
    // in place.
    const size_t j = static_cast<size_t>(random.below(i));
    std::swap(items[i - 1], items[j]);
  }
}

// Tries each number downwards by trial division: 70, 69 and 68 fail and 67 is returned. Below 2
// there is no prime and the result is 0.
uint64_t largestPrimeAtMost(uint64_t n) {
  const auto isPrime = [](uint64_t k) {
    if (k < 2) return false;
    // The bound includes the square root; with "<" the squares 4 and 9 would pass as primes.
    for (uint64_t d = 2; d * d <= k; ++d) {
      if (k % d == 0) return false;
    }
    return true;
  };
  for (uint64_t k = n; k >= 2; --k) {
    if (isPrime(k)) return k;
  }
  return 0;
}

}  // namespace quorvalle::tools
