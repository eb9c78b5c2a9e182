// WordMixWords: the word mix round's answer words and their clues, loaded once per process next to
// the word lists and never changed afterwards; shared as std::shared_ptr<const WordMixWords>, so
// any thread may read it. Also the clue rule: how the round turns an answer's dictionary
// definition into the clue shown above the tiles (wordMixClue; pure, any thread).
// Loading throws AssetError: a missing or malformed answer list is fatal.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "words/asset_text.h"

namespace quorvalle::words {

inline constexpr std::string_view kWordAnswersFile = "wordanswers.txt";
inline constexpr std::string_view kCluesFile = "clues.txt";

inline constexpr size_t kWordMixLetters = 8;

class WordMixWords {
 public:
  // Reads wordanswers.txt and clues.txt from `folder`. Both are split at every carriage return
  // (character 13) and each entry is trimmed of surrounding white space, so the answers file is
  // one word per line with a carriage return before each line feed except the last one: the last
  // line ends in a bare line feed, and no empty entry follows it. Throws AssetError naming the
  // file and entry when a file is missing, an answer is not exactly 8 letters A-Z, a clue is empty
  // or holds a control character, or the two files differ in entries.
  static std::shared_ptr<const WordMixWords> load(const std::filesystem::path& folder);

  // The same from texts already in memory (tests). Errors name the game's file names.
  static std::shared_ptr<const WordMixWords> fromTexts(std::string_view wordanswers,
                                                       std::string_view clues);

  // The answer words, trimmed, upper case, in file order (the daily word mix indexes this order);
  // N = words().size() is the modulus of the daily index.
  const std::vector<std::string>& words() const { return words_; }

  // cluesArray()[i] is the clue of words()[i] as the generator derived it. The round derives its
  // clue again from the dictionary (wordMixClue); this list documents the pairing and is checked.
  const std::vector<std::string>& cluesArray() const { return clues_; }

 private:
  WordMixWords(std::string_view wordanswers, std::string_view clues,
               const std::filesystem::path& folder);

  std::vector<std::string> words_;
  std::vector<std::string> clues_;
};

// The word mix clue of a dictionary definition: these replacements, in this order —
//  1. from the first "[" to the last "]" on a line, removed (a bracketed part of speech);
//  2. every run of word characters with a capital A-Z after its first character, removed (this
//     takes out the answer where a definition spells it in capitals);
//  3. every ",", removed;
//  4. every "also", removed, also inside words;
//  5. every run of white space, one blank (the ends are not trimmed).
// Word characters are ASCII letters, digits and "_"; white space is blank, tab, line feed,
// vertical tab, form feed and carriage return. The definitions are ASCII.
std::string wordMixClue(std::string_view definition);

}  // namespace quorvalle::words
