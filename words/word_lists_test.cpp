/*
 * Tests WordLists on a set of lists with four dictionary words, first from memory and then from
 * files. smallLists supplies texts that load, and each failure case replaces one of them and looks
 * for a fragment of the resulting message. The folder fixture writes the same texts to a temporary
 * directory, so that load can be tried there and its errors checked for the full path.
 */
#include "words/word_lists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace quorvalle::words {
namespace {

using Views = std::vector<std::string_view>;

// A span has no equality operator, so the tests compare vectors. Only the views are copied: the
// lists they came from must still be alive when they are compared.
Views asVector(std::span<const std::string_view> span) {
  return Views(span.begin(), span.end());
}

// A small, valid set of the four lists.
WordLists::Texts smallLists() {
  // The texts depend on each other: one definition line per word of `enlarge`, and every word of
  // the other two lists present in it. A change to one usually needs a change to the rest.
  WordLists::Texts texts;
  texts.enlarge = "AA\nCAT\nDOG\nTRIBUTARY\n";
  // The empty second line belongs to CAT, which makes it the listed word without a definition.
  texts.definitions = "a dry form of lava\n\na member of the genus Canis\na branch of a river\n";
  texts.en = "CAT\nDOG\n";
  texts.nineletterwords = "TRIBUTARY\n";
  return texts;
}

TEST(WordLists, BuildsEveryListAndSetFromItsFile) {
  const auto lists = WordLists::fromTexts(smallLists());
  EXPECT_EQ(asVector(lists->words()), (Views{"TRIBUTARY"}));
  EXPECT_EQ(asVector(lists->wordlist()), (Views{"AA", "CAT", "DOG", "TRIBUTARY"}));
  EXPECT_EQ(asVector(lists->dictList()), asVector(lists->wordlist()));
  EXPECT_EQ(
      asVector(lists->deflist()),
      (Views{"a dry form of lava", "", "a member of the genus Canis", "a branch of a river"}));
  EXPECT_EQ(asVector(lists->devicewordlist()), (Views{"CAT", "DOG"}));
  EXPECT_EQ(asVector(lists->devicedictList()), asVector(lists->devicewordlist()));

  EXPECT_TRUE(lists->dict().contains("AA"));
  // Positions count from 0, so the fourth word is at 3.
  EXPECT_EQ(lists->dict().find("TRIBUTARY"), 3u);
  EXPECT_FALSE(lists->dict().contains("COW"));
  EXPECT_TRUE(lists->devicedict().contains("DOG"));
  EXPECT_FALSE(lists->devicedict().contains("AA"));  // a player word the device never plays
}

TEST(WordLists, DefinitionOfTellsUnlistedFromUndefined) {
  const auto lists = WordLists::fromTexts(smallLists());
  EXPECT_EQ(lists->definitionOf("DOG"), "a member of the genus Canis");
  EXPECT_EQ(lists->definitionOf("CAT"), "");            // listed, no definition
  EXPECT_EQ(lists->definitionOf("COW"), std::nullopt);  // not listed
  EXPECT_EQ(lists->definitionOf("dog"), std::nullopt);  // the tiles carry capitals
}

// One way to spoil the valid lists, with the fragment that the error must contain.
struct BrokenCase {
  const char* what;
  std::function<void(WordLists::Texts&)> breakIt;
  const char* message;  // part of the error's text
};

TEST(WordLists, MalformedListsFailLoudlyNamingFileAndLine) {
  // The order of the loader's checks decides which message appears. In "repeated word", TRIBUTARY
  // is gone from the dictionary too, but the repeat is reported before the nine-letter list is
  // looked at. In "ten letters", the fifth word has no definition line, yet its length is checked
  // before the counts are compared.
  const BrokenCase cases[] = {
      {"carriage return", [](auto& t) { t.enlarge = "AA\r\nCAT\nDOG\nTRIBUTARY\n"; },
       "enlarge.txt: line 1: holds a carriage return"},
      {"CR LF definitions", [](auto& t) { t.definitions = "lava\r\n\r\npet\r\nriver\r\n"; },
       "definitions.txt: line 1: holds a carriage return"},
      {"no final line feed", [](auto& t) { t.en = "CAT\nDOG"; },
       "en.txt: line 2: does not end in a line feed"},
      {"empty file", [](auto& t) { t.nineletterwords = ""; }, "nineletterwords.txt: is empty"},
      {"empty line", [](auto& t) { t.en = "CAT\n\nDOG\n"; }, "en.txt: line 2: empty line"},
      {"lower case", [](auto& t) { t.enlarge = "AA\ncat\nDOG\nTRIBUTARY\n"; },
       "enlarge.txt: line 2: \"cat\" is not a word of 1 to 9 letters A-Z"},
      {"apostrophe", [](auto& t) { t.en = "CAT\nDOG'S\n"; }, "en.txt: line 2: \"DOG'S\""},
      {"ten letters", [](auto& t) { t.enlarge = "AA\nCAT\nDOG\nTRIBUTARY\nTRIBUTARYS\n"; },
       "enlarge.txt: line 5: \"TRIBUTARYS\" is not a word of 1 to 9"},
      {"repeated word", [](auto& t) { t.enlarge = "AA\nCAT\nDOG\nCAT\n"; },
       "enlarge.txt: line 4: CAT repeats line 2"},
      {"definition missing", [](auto& t) { t.definitions = "lava\n\npet\n"; },
       "definitions.txt: has 3 lines but enlarge.txt has 4 words"},
      {"definition too many", [](auto& t) { t.definitions = "lava\n\npet\nriver\n\n"; },
       "definitions.txt: has 5 lines but enlarge.txt has 4 words"},
      {"tab in definition", [](auto& t) { t.definitions = "lava\n\npet\tdog\nriver\n"; },
       "definitions.txt: line 3: control character 9"},
      {"device word unknown to the player", [](auto& t) { t.en = "CAT\nCOW\n"; },
       "en.txt: line 2: COW is not in the player dictionary enlarge.txt"},
      {"eight-letter conundrum", [](auto& t) { t.nineletterwords = "TRIBUTARY\nTRIBUTAR\n"; },
       "nineletterwords.txt: line 2: \"TRIBUTAR\" is not a word of 9 letters A-Z"},
      {"conundrum unknown to the player",
       [](auto& t) { t.nineletterwords = "TRIBUTARY\nGREYHOUND\n"; },
       "nineletterwords.txt: line 2: GREYHOUND is not in the player dictionary"},
  };
  for (const BrokenCase& c : cases) {
    // Every case starts from fresh valid texts, so no damage carries over from the case before.
    WordLists::Texts texts = smallLists();
    c.breakIt(texts);
    try {
      WordLists::fromTexts(std::move(texts));
      // Reached only when nothing was thrown. This failure does not end the test, so the remaining
      // cases still run.
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const AssetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
}

// Gives each test its own folder holding the four valid files, which a test may then remove or
// overwrite before it calls load.
class WordListFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder name, so tests of this fixture that run at the same
    // time do not touch each other's files.
    folder_ = std::filesystem::temp_directory_path() /
              ("quorvalle_word_lists_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A folder left by an interrupted run is accepted, and the writes below replace the contents
    // of its four files.
    std::filesystem::create_directories(folder_);
    const WordLists::Texts texts = smallLists();
    write(kNineLetterWordsFile, texts.nineletterwords);
    write(kDefinitionsFile, texts.definitions);
    write(kPlayerDictionaryFile, texts.enlarge);
    write(kDeviceDictionaryFile, texts.en);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  void write(std::string_view name, const std::string& text) {
    // Binary mode keeps Windows from writing CR LF, which the loader refuses. The temporary stream
    // closes at the end of the statement, so the text is on file before load opens it.
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }

  std::filesystem::path folder_;
};

TEST_F(WordListFolder, LoadsTheFourFilesOfAFolder) {
  const auto lists = WordLists::load(folder_);
  EXPECT_EQ(asVector(lists->wordlist()), (Views{"AA", "CAT", "DOG", "TRIBUTARY"}));
  EXPECT_EQ(asVector(lists->words()), (Views{"TRIBUTARY"}));
}

TEST_F(WordListFolder, AMissingFileIsNamedWithItsPath) {
  // The other three files stay in place, so the error can only be about this one.
  std::filesystem::remove(folder_ / kDefinitionsFile);
  try {
    WordLists::load(folder_);
    ADD_FAILURE() << "loaded without definitions";
  } catch (const AssetError& e) {
    EXPECT_NE(std::string(e.what()).find((folder_ / kDefinitionsFile).string() + ": is missing"),
              std::string::npos)
        << e.what();
  }
}

TEST_F(WordListFolder, ContentErrorsNameTheFileWithItsPath) {
  // COW is a well-formed word but not in the player dictionary, so the error arises in the
  // cross-check between two files and must name the second line of this one.
  write(kDeviceDictionaryFile, "CAT\nCOW\n");
  EXPECT_THROW(
      {
        try {
          WordLists::load(folder_);
        } catch (const AssetError& e) {
          EXPECT_NE(std::string(e.what()).find((folder_ / kDeviceDictionaryFile).string() +
                                               ": line 2: COW"),
                    std::string::npos)
              << e.what();
          // Thrown on so that EXPECT_THROW can check the type after the text was checked here. If
          // load succeeds, nothing reaches it and the test fails.
          throw;
        }
      },
      AssetError);
}

}  // namespace
}  // namespace quorvalle::words
