/*
 * Turns dictionary definitions into clues through a chain of text passes, and builds a checked,
 * read-only pairing of answer words with clues. Both factories end in the same constructor, which
 * splits the two texts into entries and throws before an object is handed out if a check fails.
 * Each clue pass reads a view of its input and returns a new string. The two halves share the
 * white space test and the part splitter, but clue making uses no loaded data.
 */
#include "words/word_mix_words.h"

#include <algorithm>

namespace quorvalle::words {
namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isCapital(char c) {
  return c >= 'A' && c <= 'Z';
}

// The result is a view into the same characters as `s`, so it must not outlive them; all white
// space gives an empty view.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Each part of `text` between two `separator`s, the first and the last (empty or not) too, with
// whether it is the last.
template <class Part> void forEachPart(std::string_view text, char separator, Part part) {
  // Empty text still yields one empty part, marked last.
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    const bool last = end == text.npos;
    part(text.substr(start, last ? text.npos : end - start), last);
    if (last) return;
    // When the separator is the final character, start equals text.size(); find then fails and
    // substr gives the empty last part.
    start = end + 1;
  }
}

// The entries of a word mix file: split at every carriage return, each trimmed.
std::vector<std::string> splitAtCarriageReturns(std::string_view text) {
  std::vector<std::string> entries;
  // In "A\r\nB\n" the second part is "\nB\n"; trimming drops the line feeds. Entries are copied,
  // so they outlive the text.
  forEachPart(text, '\r',
              [&](std::string_view entry, bool) { entries.emplace_back(trimmed(entry)); });
  return entries;
}

// 1. From the first "[" to the last "]" of each line.
std::string withoutBrackets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  forEachPart(text, '\n', [&](std::string_view line, bool last) {
    const size_t open = line.find('[');
    const size_t close = line.rfind(']');
    // A "]" that comes before the first "[" leaves the line whole, as in "a ] b [ c".
    if (open != line.npos && close != line.npos && close > open) {
      out.append(line.substr(0, open));
      out.append(line.substr(close + 1));
    } else {
      out.append(line);
    }
    if (!last) out.push_back('\n');
  });
  return out;
}

// 2. Runs of word characters with a capital after their first character.
std::string withoutInnerCapitalWords(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (!isWordChar(text[i])) {
      out.push_back(text[i++]);
      continue;
    }
    // The scan for capitals starts at the second character, so "Paris" stays while "3D" goes.
    size_t end = i + 1;
    bool innerCapital = false;
    while (end < text.size() && isWordChar(text[end])) innerCapital |= isCapital(text[end++]);
    if (!innerCapital) out.append(text.substr(i, end - i));
    i = end;
  }
  return out;
}

// 3. and 4. Every occurrence of `piece`, scanning left to right without looking again at what a
// removal joins together.
std::string without(std::string_view text, std::string_view piece) {
  // `piece` must not be empty: it would be found at `start` each time and the loop would never
  // advance.
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  while (true) {
    const size_t at = text.find(piece, start);
    if (at == text.npos) break;
    out.append(text.substr(start, at - start));
    // Resuming after the match in the source is what turns "alsalsoo" into "also" and not into
    // nothing.
    start = at + piece.size();
  }
  out.append(text.substr(start));
  return out;
}

// 5. Runs of white space become one blank.
std::string withSingleBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (isSpace(text[i])) {
      out.push_back(' ');
      while (i < text.size() && isSpace(text[i])) ++i;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

}  // namespace

std::string wordMixClue(std::string_view definition) {
  // The order matters. Brackets go while line feeds still separate lines: "[a]\nb [c]" keeps its
  // b. Capitals are judged before commas go, or "a,B" would join into "aB" and vanish. Commas go
  // before "also", so "al,so" disappears. Blanks come last to merge the gaps the removals leave.
  std::string clue = withoutBrackets(definition);
  clue = withoutInnerCapitalWords(clue);
  clue = without(clue, ",");
  clue = without(clue, "also");
  return withSingleBlanks(clue);
}

std::shared_ptr<const WordMixWords> WordMixWords::load(const std::filesystem::path& folder) {
  const std::string answers = readAssetText(folder / kWordAnswersFile);
  const std::string clues = readAssetText(folder / kCluesFile);
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<const WordMixWords>(new WordMixWords(answers, clues, folder));
}

std::shared_ptr<const WordMixWords> WordMixWords::fromTexts(std::string_view wordanswers,
                                                            std::string_view clues) {
  // With an empty folder path, error messages carry the bare file names.
  return std::shared_ptr<const WordMixWords>(new WordMixWords(wordanswers, clues, {}));
}

WordMixWords::WordMixWords(std::string_view wordanswers, std::string_view clues,
                           const std::filesystem::path& folder)
    : words_(splitAtCarriageReturns(wordanswers)), clues_(splitAtCarriageReturns(clues)) {
  const std::string answersFile = (folder / kWordAnswersFile).string();
  const std::string cluesFile = (folder / kCluesFile).string();
  // Answers are checked before the counts are compared, so a stray final CR LF in both files is
  // reported as an empty answer even though the counts agree.
  for (size_t i = 0; i < words_.size(); ++i) {
    const std::string& word = words_[i];
    const bool isAnswer =
        word.size() == kWordMixLetters && std::all_of(word.begin(), word.end(), isCapital);
    if (!isAnswer) {
      // A text without carriage returns is one single entry, so the quoted part is capped at 20
      // characters.
      const std::string shown = word.size() > 20 ? word.substr(0, 20) + "..." : word;
      throwAssetError(answersFile, i + 1,
                      "entry \"" + shown +
                          "\" is not a word of 8 letters A-Z (entries are split at carriage "
                          "returns; a CR LF after the last word adds an empty entry)");
    }
  }
  if (clues_.size() != words_.size()) {
    throwAssetError(cluesFile, 0,
                    "has " + std::to_string(clues_.size()) + " entries but " + answersFile +
                        " has " + std::to_string(words_.size()) + " (one clue per answer)");
  }
  for (size_t i = 0; i < clues_.size(); ++i) {
    if (clues_[i].empty()) throwAssetError(cluesFile, i + 1, "empty clue");
    const auto control = std::find_if(clues_[i].begin(), clues_[i].end(), [](char c) {
      // Where char is signed, bytes from 0x80 up would be negative and pass for control characters
      // without this cast.
      const auto byte = static_cast<unsigned char>(c);
      return byte < 0x20 || byte == 0x7f;
    });
    if (control != clues_[i].end()) {
      throwAssetError(cluesFile, i + 1, "control character inside a clue");
    }
  }
}

}  // namespace quorvalle::words
