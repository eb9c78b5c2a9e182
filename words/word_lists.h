// WordLists: the game's four word lists, loaded once per process by the menu's first start step
// and never changed afterwards: the nine-letter words of the conundrum, the player dictionary with
// its definitions line for line, and the device's own dictionary that its word search uses.
// One immutable object shared as std::shared_ptr<const WordLists>; every scene reads it and any
// thread may (the letters search reads `devicedict` on its own thread). Views it hands out stay
// valid while the object lives. Loading throws AssetError: a missing or malformed list is fatal.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "words/asset_text.h"
#include "words/word_set.h"

namespace quorvalle::words {

// File names inside the word-list folder (assets/words in the source tree and the installation).
inline constexpr std::string_view kNineLetterWordsFile = "nineletterwords.txt";
inline constexpr std::string_view kDefinitionsFile = "definitions.txt";
inline constexpr std::string_view kPlayerDictionaryFile = "enlarge.txt";
inline constexpr std::string_view kDeviceDictionaryFile = "en.txt";

class WordLists {
 public:
  // The four files' contents, named after the game's text assets.
  struct Texts {
    std::string nineletterwords;
    std::string definitions;
    std::string enlarge;
    std::string en;
  };

  // Reads the four files from `folder` and builds the lists and their hash sets.
  // Every file is lines ending in a line feed (the last line too; that final line feed does not
  // start an empty entry). Throws AssetError naming the file and line when a file is missing or:
  //  - holds a carriage return, or does not end in a line feed;
  //  - a word list holds an empty line, a word repeated, or anything but 1 to 9 letters A-Z
  //    (exactly 9 in the nine-letter list);
  //  - the definitions hold a control character, or not exactly one line per dictionary word;
  //  - a device word or a nine-letter word is missing from the player dictionary (so every word
  //    the device plays scores, and every conundrum has a definition line).
  static std::shared_ptr<const WordLists> load(const std::filesystem::path& folder);

  // The same from texts already in memory (tests). Errors name the game's file names.
  static std::shared_ptr<const WordLists> fromTexts(Texts texts);

  WordLists(const WordLists&) = delete;
  WordLists& operator=(const WordLists&) = delete;

  // The nine-letter words in file order; the daily conundrum indexes this order.
  std::span<const std::string_view> words() const { return words_; }

  // The player dictionary (upper case) and its definitions: deflist()[i] defines wordlist()[i];
  // an empty definition means none is known (the game shows "No Definition Found").
  std::span<const std::string_view> wordlist() const { return wordlist_; }
  std::span<const std::string_view> deflist() const { return deflist_; }
  // The player dictionary as a list again (the same entries as wordlist()) and as a hash set.
  std::span<const std::string_view> dictList() const { return wordlist_; }
  const WordSet& dict() const { return dict_; }

  // The device dictionary (upper case), a subset of the player dictionary.
  std::span<const std::string_view> devicewordlist() const { return devicewordlist_; }
  std::span<const std::string_view> devicedictList() const { return devicewordlist_; }
  const WordSet& devicedict() const { return devicedict_; }

  // The definition line of a player-dictionary word (exact, case-sensitive): nullopt when the
  // dictionary does not list the word; an empty view when it lists the word without a definition.
  std::optional<std::string_view> definitionOf(std::string_view word) const;

 private:
  // `folder` only names the files in error messages; empty for texts given in memory.
  WordLists(Texts texts, const std::filesystem::path& folder);

  // The file contents; every view below points into them, so the object never moves.
  Texts texts_;
  std::vector<std::string_view> words_;
  std::vector<std::string_view> wordlist_;
  std::vector<std::string_view> deflist_;
  std::vector<std::string_view> devicewordlist_;
  WordSet dict_;
  WordSet devicedict_;
};

}  // namespace quorvalle::words
