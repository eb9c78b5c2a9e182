/*
 * Splits the four list texts into views of their lines, checks them and builds the hash sets, all
 * within the constructor. load and fromTexts differ only in where the texts come from and in the
 * folder put before file names in errors. The player dictionary is handled first, because the
 * definitions are counted against it and the device and nine-letter words are looked up in it. The
 * first broken rule throws, so a caller gets either a fully checked object or none.
 */
#include "words/word_lists.h"

#include <algorithm>
#include <string>

namespace quorvalle::words {
namespace {

// 1-based line of byte `offset`.
size_t lineAt(std::string_view text, size_t offset) {
  // Line feeds before `offset` are counted, not one at `offset` itself, so a line feed belongs to
  // the line it ends. In "CAT\nDOG", offset 6 gives 1 + 1 = 2.
  return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// The lines of a list file, each ended by a line feed. The final line feed ends the last line; it
// does not start an empty entry.
std::vector<std::string_view> splitLines(std::string_view text, const std::string& file) {
  if (text.empty()) throwAssetError(file, 0, "is empty");
  if (const size_t cr = text.find('\r'); cr != std::string_view::npos) {
    throwAssetError(file, lineAt(text, cr),
                    "holds a carriage return (the lists must have LF line endings)");
  }
  if (text.back() != '\n') {
    throwAssetError(file, lineAt(text, text.size() - 1), "does not end in a line feed");
  }
  std::vector<std::string_view> lines;
  lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
  size_t start = 0;
  while (start < text.size()) {
    // The search cannot fail, as the text was found to end in a line feed. Two line feeds in a row
    // give an empty view, which keeps the numbering of the lines after it.
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool isWord(std::string_view line, size_t minLetters, size_t maxLetters) {
  if (line.size() < minLetters || line.size() > maxLetters) return false;
  return std::all_of(line.begin(), line.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Checks every line of a word list and builds its hash set; a repeated word is an error.
WordSet checkedWordSet(std::span<const std::string_view> lines, const std::string& file,
                       size_t minLetters, size_t maxLetters) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) throwAssetError(file, i + 1, "empty line in a word list");
    if (!isWord(lines[i], minLetters, maxLetters)) {
      std::string problem = "\"";
      problem.append(lines[i]).append("\" is not a word of ");
      // With equal limits the message names one length: "of 9 letters" instead of "of 1 to 9
      // letters".
      if (minLetters != maxLetters) problem.append(std::to_string(minLetters)).append(" to ");
      problem.append(std::to_string(maxLetters)).append(" letters A-Z");
      throwAssetError(file, i + 1, problem);
    }
  }
  WordSet set(lines);
  if (set.size() != lines.size()) {
    for (size_t i = 0; i < lines.size(); ++i) {
      const size_t first = *set.find(lines[i]);
      if (first != i) {
        throwAssetError(file, i + 1,
                        std::string(lines[i]) + " repeats line " + std::to_string(first + 1));
      }
    }
  }
  return set;
}

void checkInDictionary(std::span<const std::string_view> lines, const WordSet& dict,
                       const std::string& file, const std::string& dictFile) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!dict.contains(lines[i])) {
      throwAssetError(file, i + 1,
                      std::string(lines[i]) + " is not in the player dictionary " + dictFile);
    }
  }
}

void checkDefinitions(std::span<const std::string_view> lines, const std::string& file) {
  for (size_t i = 0; i < lines.size(); ++i) {
    for (const char c : lines[i]) {
      // Compared as a signed char, a byte from 0x80 up would be negative and so count as below
      // 0x20; as an unsigned byte it passes.
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7f) {
        throwAssetError(file, i + 1,
                        "control character " + std::to_string(byte) + " in a definition");
      }
    }
  }
}

}  // namespace

std::shared_ptr<const WordLists> WordLists::load(const std::filesystem::path& folder) {
  Texts texts;
  texts.nineletterwords = readAssetText(folder / kNineLetterWordsFile);
  texts.definitions = readAssetText(folder / kDefinitionsFile);
  texts.enlarge = readAssetText(folder / kPlayerDictionaryFile);
  texts.en = readAssetText(folder / kDeviceDictionaryFile);
  // The constructor is private, which std::make_shared could not call, so the object is made with
  // new.
  return std::shared_ptr<const WordLists>(new WordLists(std::move(texts), folder));
}

std::shared_ptr<const WordLists> WordLists::fromTexts(Texts texts) {
  return std::shared_ptr<const WordLists>(new WordLists(std::move(texts), {}));
}

// The texts must be in their final place before any line is split: views made earlier could be
// left pointing at the old characters of a moved short string.
WordLists::WordLists(Texts texts, const std::filesystem::path& folder) : texts_(std::move(texts)) {
  const std::string nineFile = (folder / kNineLetterWordsFile).string();
  const std::string definitionsFile = (folder / kDefinitionsFile).string();
  const std::string playerFile = (folder / kPlayerDictionaryFile).string();
  const std::string deviceFile = (folder / kDeviceDictionaryFile).string();

  wordlist_ = splitLines(texts_.enlarge, playerFile);
  dict_ = checkedWordSet(wordlist_, playerFile, 1, 9);

  deflist_ = splitLines(texts_.definitions, definitionsFile);
  // Equal counts are what let definitionOf use a dictionary position as an index into `deflist_`
  // without a range check.
  if (deflist_.size() != wordlist_.size()) {
    throwAssetError(definitionsFile, 0,
                    "has " + std::to_string(deflist_.size()) + " lines but " + playerFile +
                        " has " + std::to_string(wordlist_.size()) +
                        " words (one definition line per word, empty when there is none)");
  }
  checkDefinitions(deflist_, definitionsFile);

  devicewordlist_ = splitLines(texts_.en, deviceFile);
  devicedict_ = checkedWordSet(devicewordlist_, deviceFile, 1, 9);
  checkInDictionary(devicewordlist_, dict_, deviceFile, playerFile);

  words_ = splitLines(texts_.nineletterwords, nineFile);
  // Called for its checks alone; the set it returns is dropped.
  checkedWordSet(words_, nineFile, 9, 9);
  checkInDictionary(words_, dict_, nineFile, playerFile);
}

std::optional<std::string_view> WordLists::definitionOf(std::string_view word) const {
  const std::optional<size_t> position = dict_.find(word);
  if (!position) return std::nullopt;
  return deflist_[*position];
}

}  // namespace quorvalle::words
