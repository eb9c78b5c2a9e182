/*
 * Checks the set against a standard map on random words, then pins down repeats, exact matching
 * and empty sets with small fixed lists.
 */
#include "words/word_set.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorvalle::words {
namespace {

TEST(WordSet, AgreesWithAStandardMapOnSeededRandomWords) {
  // The fixed seed makes the generator repeat its sequence on every run.
  std::mt19937 random(20240901);
  std::uniform_int_distribution<int> letter('A', 'F');  // few letters: many near-misses
  std::uniform_int_distribution<int> length(1, 6);
  const auto randomWord = [&] {
    std::string word(static_cast<size_t>(length(random)), ' ');
    for (char& c : word) c = static_cast<char>(letter(random));
    return word;
  };
  std::vector<std::string> storage;
  for (int i = 0; i < 5000; ++i) storage.push_back(randomWord());  // includes repeats
  // The views are taken only once storage has stopped growing, because a reallocation could leave
  // them dangling.
  const std::vector<std::string_view> entries(storage.begin(), storage.end());
  std::unordered_map<std::string_view, size_t> model;  // word -> first position
  // emplace leaves an existing key alone, so a repeat keeps its first position, as in the set.
  for (size_t i = 0; i < entries.size(); ++i) model.emplace(entries[i], i);

  const WordSet set(entries);
  EXPECT_EQ(set.size(), model.size());
  // One-letter probes have only 6 possible words and mostly hit; six-letter ones have 46656 and
  // mostly miss, so both branches run.
  for (int i = 0; i < 20000; ++i) {
    const std::string probe = randomWord();
    const auto expected = model.find(probe);
    if (expected == model.end()) {
      EXPECT_FALSE(set.contains(probe)) << probe;
      EXPECT_EQ(set.find(probe), std::nullopt) << probe;
    } else {
      EXPECT_EQ(set.find(probe), expected->second) << probe;
    }
  }
}

TEST(WordSet, IsExactAndCaseSensitive) {
  const std::vector<std::string_view> entries = {"CAT", "DOG", "CAT"};
  const WordSet set(entries);
  EXPECT_EQ(set.find("CAT"), 0u);  // a repeated word is found at its first position
  EXPECT_EQ(set.find("DOG"), 1u);
  EXPECT_EQ(set.size(), 2u);
  EXPECT_FALSE(set.contains("cat"));
  EXPECT_FALSE(set.contains("CA"));
  EXPECT_FALSE(set.contains("CATS"));
  EXPECT_FALSE(set.contains(""));
}

TEST(WordSet, EmptySetsContainNothing) {
  EXPECT_FALSE(WordSet().contains("A"));
  EXPECT_EQ(WordSet().size(), 0u);
  // Unlike the default set, this one allocates 16 empty slots, so the lookup ends at its first
  // probe.
  const std::vector<std::string_view> none;
  EXPECT_FALSE(WordSet(none).contains(""));
}

}  // namespace
}  // namespace quorvalle::words
