// The committed word lists in assets/words: the rules the game relies on, checked on the files
// every player gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "words/asset_text.h"
#include "words/word_lists.h"
#include "words/word_mix_words.h"

namespace quorvalle::words {
namespace {

const std::filesystem::path kFolder = std::filesystem::path(QUORVALLE_SOURCE_DIR) / "assets/words";

std::string lowerCase(std::string_view s) {
  std::string out(s);
  // The cast matters: a byte from 0x80 up may be a negative char, and std::tolower is undefined
  // for negative values other than EOF.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trimmed(std::string_view s) {
  const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Splits at line feeds. A final line feed adds no empty line, and text without one still yields
// its last line, so "A\nB" and "A\nB\n" both give A and B. The views point into `text`, which must
// outlive them.
std::vector<std::string_view> lfLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

class WordAssets : public ::testing::Test {
 protected:
  // Both loaders run before every test. A fatal failure here makes the framework skip the test
  // body, which is why the tests use the two pointers without checking them.
  void SetUp() override {
    ASSERT_NO_THROW({
      lists_ = WordLists::load(kFolder);
      mix_ = WordMixWords::load(kFolder);
    });
  }
  std::shared_ptr<const WordLists> lists_;
  std::shared_ptr<const WordMixWords> mix_;
};

TEST_F(WordAssets, ListFilesAreLfLinesWithoutCarriageReturnsOrTrailingBlanks) {
  for (const std::string_view name :
       {kNineLetterWordsFile, kDefinitionsFile, kPlayerDictionaryFile, kDeviceDictionaryFile}) {
    // The raw bytes are read again because the lists hold lines already cut at their endings.
    const std::string text = readAssetText(kFolder / name);
    ASSERT_FALSE(text.empty()) << name;
    EXPECT_EQ(text.back(), '\n') << name;
    EXPECT_EQ(text.find('\r'), std::string::npos) << name;
    const auto lines = lfLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
      // Blank lines are passed over: in the definitions file they stand for words without a
      // definition.
      if (!lines[i].empty()) {
        EXPECT_FALSE(std::isspace(static_cast<unsigned char>(lines[i].back())))
            << name << " line " << i + 1;
      }
    }
  }
}

TEST_F(WordAssets, DictionariesAreSortedWordsOfTwoToNineLetters) {
  // The lower limit of two letters is stricter than the loader's, which accepts words from one
  // letter up.
  for (const auto list : {lists_->wordlist(), lists_->devicewordlist()}) {
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    for (const std::string_view word : list) {
      EXPECT_TRUE(word.size() >= 2 && word.size() <= 9) << word;
      EXPECT_TRUE(std::all_of(word.begin(), word.end(), [](char c) {
        return c >= 'A' && c <= 'Z';
      })) << word;
    }
  }
}

TEST_F(WordAssets, DefinitionsStandLineForLineWithThePlayerDictionary) {
  ASSERT_EQ(lists_->deflist().size(), lists_->wordlist().size());
  // Takes the same route as definitionOf, from the word to its position and on to the definition.
  // The search for "Canis" then shows that the line really is about a dog, which equal line counts
  // alone would not catch if the lines had shifted.
  EXPECT_EQ(lists_->definitionOf("DOG"), lists_->deflist()[*lists_->dict().find("DOG")]);
  EXPECT_NE(lists_->definitionOf("DOG")->find("Canis"), std::string_view::npos);
  // The clue rule reads word characters as ASCII, so the definitions must be ASCII.
  for (size_t i = 0; i < lists_->deflist().size(); ++i) {
    const std::string_view definition = lists_->deflist()[i];
    EXPECT_TRUE(std::all_of(definition.begin(), definition.end(), [](char c) {
      return c >= 0x20 && c < 0x7f;
    })) << lists_->wordlist()[i];
  }
}

TEST_F(WordAssets, EveryWordTheGameCanAskForIsAPlayerWord) {
  for (const std::string_view word : lists_->devicewordlist()) {
    EXPECT_TRUE(lists_->dict().contains(word)) << "device word " << word;
  }
  for (const std::string_view word : lists_->words()) {
    EXPECT_TRUE(lists_->dict().contains(word)) << "conundrum " << word;
  }
  // WordMixWords never sees the dictionary, so its loader cannot make this check; the two loops
  // above repeat rules that WordLists already enforces.
  for (const std::string& word : mix_->words()) {
    EXPECT_TRUE(lists_->dict().contains(word)) << "word mix " << word;
  }
}

// The largest index is 30 + 366 = 396, which needs at least 397 words, hence the strict
// comparison.
TEST_F(WordAssets, ConundrumsAreDefinedDeviceWordsEnoughForEveryDailyIndex) {
  // The advanced daily combo index is 30 + day of the year with no remainder taken.
  EXPECT_GT(lists_->words().size(), 30u + 366u);
  for (const std::string_view word : lists_->words()) {
    EXPECT_EQ(word.size(), 9u) << word;
    EXPECT_TRUE(lists_->devicedict().contains(word)) << word;
    // value_or turns an unlisted word into an empty definition, so both cases fail here.
    EXPECT_FALSE(lists_->definitionOf(word).value_or("").empty()) << word;
  }
}

TEST_F(WordAssets, WordMixAnswersHaveAUsableClueThatDoesNotGiveThemAway) {
  const auto& answers = mix_->words();
  ASSERT_FALSE(answers.empty());
  // The daily index is (9 * round + 70 * day) mod N: N coprime with 70 keeps the days apart.
  EXPECT_EQ(std::gcd(answers.size(), size_t{70}), 1u) << answers.size();
  // Sorting brings equal answers next to each other for adjacent_find. It works on a copy because
  // the loop below needs the file order, in which answer i belongs to clue i.
  std::vector<std::string> sorted = answers;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a repeated answer";
  for (size_t i = 0; i < answers.size(); ++i) {
    const std::string& answer = answers[i];
    const std::optional<std::string_view> definition = lists_->definitionOf(answer);
    ASSERT_TRUE(definition.has_value()) << answer;
    const std::string clue = wordMixClue(*definition);
    // A definition that stands wholly in brackets would leave nothing to show as a clue.
    EXPECT_FALSE(trimmed(clue).empty()) << answer;
    // The first five letters give the answer away, or a word of its family (ABSOLUTE in
    // "absolutely"): no clue holds them.
    EXPECT_EQ(lowerCase(clue).find(lowerCase(answer.substr(0, 5))), std::string::npos)
        << answer << ": " << clue;
    // The stored clue must be exactly what wordMixClue makes of the current definition, apart from
    // blanks at the ends. Editing the definition of an answer therefore means updating the clues
    // file as well.
    EXPECT_EQ(mix_->cluesArray()[i], trimmed(clue)) << answer;
  }
}

// The block lists' words: upper-case words separated by blanks and line ends, "#" comments.
std::vector<std::string> blockListWords() {
  std::vector<std::string> words;
  for (const auto& entry : std::filesystem::directory_iterator(kFolder / "blocklists")) {
    if (entry.path().extension() != ".txt") continue;
    // The text must outlive the loop: its lines are views into it.
    const std::string file = readAssetText(entry.path());
    for (const std::string_view line : lfLines(file)) {
      // Without a "#", find gives npos and substr keeps the whole line.
      const std::string_view text = line.substr(0, line.find('#'));
      size_t start = 0;
      while (start < text.size()) {
        const size_t end = std::min(text.find(' ', start), text.size());
        // In a run of blanks `end` equals `start`, so no empty word is stored. The words are
        // copied into strings because `file` dies at the end of each round.
        if (end > start) words.emplace_back(text.substr(start, end - start));
        start = end + 1;
      }
    }
  }
  return words;
}

TEST_F(WordAssets, NoWordOfTheBlockListsIsInAnyList) {
  const std::vector<std::string> blocked = blockListWords();
  // Guards against block lists that are empty or misread, with which the loop over `blocked` would
  // pass without checking much.
  ASSERT_GT(blocked.size(), 100u);
  // The lists' own examples: abbreviations the device used to play.
  for (const char* word : {"EXEC", "ANON", "AWOL", "ABBREV", "ADMINS"}) {
    EXPECT_NE(std::find(blocked.begin(), blocked.end(), word), blocked.end()) << word;
  }
  // The views point into the strings held by `mix_`, which the fixture keeps alive for the whole
  // test.
  std::set<std::string_view> mix(mix_->words().begin(), mix_->words().end());
  for (const std::string& word : blocked) {
    EXPECT_FALSE(lists_->dict().contains(word)) << word;
    EXPECT_FALSE(lists_->devicedict().contains(word)) << word;
    EXPECT_EQ(std::find(lists_->words().begin(), lists_->words().end(), word), lists_->words().end())
        << word;
    EXPECT_FALSE(mix.contains(word)) << word;
  }
}

TEST_F(WordAssets, WordMixFilesEndEveryLineButTheLastInCarriageReturnLineFeed) {
  for (const std::string_view name : {kWordAnswersFile, kCluesFile}) {
    const std::string text = readAssetText(kFolder / name);
    const auto lines = lfLines(text);
    ASSERT_FALSE(lines.empty()) << name;
    EXPECT_EQ(text.back(), '\n') << name;
    EXPECT_EQ(lines.size(), mix_->words().size()) << name;
    for (size_t i = 0; i < lines.size(); ++i) {
      const bool last = i + 1 == lines.size();
      std::string_view line = lines[i];
      // The two sides must agree: a carriage return on each line before the last, none on the
      // last. The loader splits at carriage returns, so one after the last word would add an empty
      // entry, which it refuses.
      EXPECT_EQ(!line.empty() && line.back() == '\r', !last) << name << " line " << i + 1;
      if (!last) line.remove_suffix(1);
      EXPECT_EQ(line, trimmed(line)) << name << " line " << i + 1;
      // A carriage return left inside the line would split it into two entries and shift the clues
      // against the answers.
      EXPECT_EQ(line.find('\r'), std::string_view::npos) << name << " line " << i + 1;
    }
  }
}

}  // namespace
}  // namespace quorvalle::words
