#include "words/word_mix_words.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorvalle::words {
namespace {

using Strings = std::vector<std::string>;

TEST(WordMixClue, CleansADefinitionStepByStep) {
  const std::pair<std::string, std::string> cases[] = {
      // A bracketed part of speech, the answer in capitals, a comma and "also" all go; a
      // leading blank stays and runs of blanks become one.
      {"[n] a GREYHOUND, also  a fast dog", " a a fast dog"},
      {"[n] a  DOGHOUSE, the dog's  house also", " a the dog's house "},
      // A one-letter capital word and a capital at the start of a word stay.
      {"I saw A cat in Paris", "I saw A cat in Paris"},
      // Any word with a capital after its first character goes: digits and "_" are word parts.
      {"an iPhone, a McDonald and 3D film x_Y", "an a and film "},
      // Brackets: from the first "[" to the last "]" of a line, greedy.
      {"[a] b [c] d", " d"},
      {"a ] b [ c", "a ] b [ c"},
      {"[a]\nb [c]", " b "},
      // "also" goes inside words too, and a removal is not looked at again.
      {"salsola", "sla"},
      {"alsalsoo", "also"},
      {"al,so", ""},
      {"a\t\tb\r\nc", "a b c"},
      {"", ""},
  };
  for (const auto& [definition, clue] : cases) {
    EXPECT_EQ(wordMixClue(definition), clue) << definition;
  }
}

TEST(WordMixWords, SplitsAtCarriageReturnsAndTrimsEveryEntry) {
  const auto answers = WordMixWords::fromTexts("ANACONDA\r\nPANCREAS\r\nCYCLONES\n",
                                               "a snake\r\na gland\r\nstorms\n");
  EXPECT_EQ(answers->words(), (Strings{"ANACONDA", "PANCREAS", "CYCLONES"}));
  EXPECT_EQ(answers->cluesArray(), (Strings{"a snake", "a gland", "storms"}));

  // Bare carriage returns and a file without a final line feed read the same.
  EXPECT_EQ(WordMixWords::fromTexts("ANACONDA\rPANCREAS", "a snake\ra gland")->words(),
            (Strings{"ANACONDA", "PANCREAS"}));
}

TEST(WordMixWords, MalformedFilesFailLoudly) {
  const struct {
    const char* what;
    const char* answers;
    const char* clues;
    const char* message;
  } cases[] = {
      {"line feeds only", "ANACONDA\nPANCREAS\n", "a snake\na gland\n",
       "wordanswers.txt: line 1: entry \"ANACONDA\nPANCREAS\" is not a word of 8 letters"},
      {"CR LF after the last word", "ANACONDA\r\nPANCREAS\r\n", "a snake\r\na gland\r\n",
       "wordanswers.txt: line 3: entry \"\" is not a word of 8 letters"},
      {"seven letters", "ANACONDA\r\nPANCREA\n", "a snake\r\na gland\n",
       "wordanswers.txt: line 2: entry \"PANCREA\""},
      {"lower case", "anaconda\n", "a snake\n", "wordanswers.txt: line 1: entry \"anaconda\""},
      {"clue missing", "ANACONDA\r\nPANCREAS\n", "a snake\n",
       "clues.txt: has 1 entries but wordanswers.txt has 2"},
      {"empty clue", "ANACONDA\r\nPANCREAS\n", "a snake\r\n \n", "clues.txt: line 2: empty clue"},
      {"tab in a clue", "ANACONDA\n", "a\tsnake\n", "clues.txt: line 1: control character"},
  };
  for (const auto& c : cases) {
    try {
      WordMixWords::fromTexts(c.answers, c.clues);
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const AssetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
}

TEST(WordMixWords, AMissingFileFailsLoudly) {
  const auto folder = std::filesystem::temp_directory_path() / "quorvalle_word_mix_missing";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / kWordAnswersFile, std::ios::binary) << "ANACONDA\n";
  EXPECT_THROW(WordMixWords::load(folder), AssetError);  // no clues.txt
  std::ofstream(folder / kCluesFile, std::ios::binary) << "a snake\n";
  EXPECT_EQ(WordMixWords::load(folder)->words(), Strings{"ANACONDA"});
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quorvalle::words
