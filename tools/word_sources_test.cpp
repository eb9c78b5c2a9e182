/*
 * Checks the word list, gloss, WordNet and random helpers on small texts built in memory, so no
 * dictionary or WordNet file is needed. For the lookups, TinyWordNet writes index and data text
 * with matching byte offsets and hands it to the real WordNet constructor, which parses it as it
 * would the full files. The fixture fills it with a few lemmas, and a test may add more before it
 * calls build(). The random tests use fixed seeds, so each run sees the same numbers.
 */
#include "tools/word_sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvalle::tools {
namespace {

// The input is out of order and holds "ant" twice, so the one comparison covers filtering, upper
// case, sorting and duplicates together. "Apple" must vanish, not turn into "APPLE".
TEST(DictionaryWords, KeepsTwoToNineLowerCaseLettersUpperCasedSortedOnce) {
  const std::string list =
      "zoo\n"
      "Apple\n"        // a capital: a proper noun
      "ant's\n"        // an apostrophe
      "caf\xc3\xa9\n"  // an accent
      "a\n"            // one letter
      "abcdefghij\n"   // ten letters
      "tributary\n"    // nine letters
      "ant\n"
      "ant\n"
      "cat\r\n"  // a carriage return is not part of the word
      "\n"
      "do";  // no final line feed
  EXPECT_EQ(dictionaryWords(list),
            (std::vector<std::string>{"ANT", "CAT", "DO", "TRIBUTARY", "ZOO"}));
}

// The table covers each separator before an example, quotation marks that belong to the
// definition, both uses of "e.g.", a stray closing mark, and glosses with nothing to strip.
TEST(GlossDefinition, StripsExamplesAndWhatTheyLeaveBehind) {
  const std::pair<std::string, std::string> cases[] = {
      {R"(a member of the genus Canis; occurs in many breeds; "the dog barked all night"  )",
       "a member of the genus Canis; occurs in many breeds"},
      {R"(act of assembling and putting into readiness: "mobilization of the troops")",
       "act of assembling and putting into readiness"},
      {R"(restrict or confine, "I limit you to two visits")", "restrict or confine"},
      {R"(to utter intentions of injury:"He threatened me")", "to utter intentions of injury"},
      {R"(significant progress (especially in the phrase "make strides"); "they made strides")",
       R"(significant progress (especially in the phrase "make strides"))"},
      {R"(keep in a certain state; e.g., "keep clean"; "hold in place")",
       "keep in a certain state"},
      {"of the remaining member of a pair, of socks e.g.",
       "of the remaining member of a pair, of socks e.g."},
      {R"(a local branch where postal services are available")",
       "a local branch where postal services are available"},
      {"an entity that has physical existence", "an entity that has physical existence"},
      {"", ""},
  };
  for (const auto& [gloss, definition] : cases) {
    // The gloss is printed on failure because the loop gives no other hint of which row failed.
    EXPECT_EQ(glossDefinition(gloss), definition) << gloss;
  }
}

// A tiny WordNet: each part of speech lists lemmas with their glosses; offsets are computed the
// way the real data files use them (byte offsets of the synset lines).
class TinyWordNet {
 public:
  using Glosses = std::vector<std::pair<std::string, std::string>>;

  // Only collects; the offsets are worked out in build(), when the order of all lines is known.
  void add(PartOfSpeech pos, const std::string& lemma, const std::string& gloss) {
    entries_[static_cast<size_t>(pos)].push_back({lemma, gloss});
  }
  // `line` is in the exception file's own form, the inflected word and then its bases, as in
  // "leaves leaf".
  void exception(PartOfSpeech pos, const std::string& line) {
    files_.exceptions[static_cast<size_t>(pos)] += line + "\n";
  }

  // A lemma added more than once gets one sense per gloss, in the order added.
  WordNet build() {
    for (size_t pos = 0; pos < kPartsOfSpeech; ++pos) {
      std::string& data = files_.data[pos];
      std::string& index = files_.index[pos];
      // The leading blanks mark a licence line, which the index parser must skip. In the data text
      // this line takes 49 bytes, so the first synset lies at 49 and not at 0.
      data = "  1 This software and database is being provided\n";
      index = "  1 This software and database is being provided\n";
      // A vector, not a map, so that the index lists the lemmas in the order they were added.
      std::vector<std::pair<std::string, std::vector<std::string>>> offsets;  // lemma, its senses
      for (const auto& [lemma, gloss] : entries_[pos]) {
        char offset[16];
        // The size before the append is the byte position of the line about to be written, so this
        // must come before `data` grows. The first entry gets "00000049".
        std::snprintf(offset, sizeof offset, "%08zu", data.size());
        // "05 n 01" is the same for every part of speech; WordNet reads only the leading offset
        // and the text after the bar. The two blanks at the end give glossDefinition something to
        // trim.
        data += std::string(offset) + " 05 n 01 " + lemma + " 0 000 | " + gloss + "  \n";
        auto known = std::find_if(offsets.begin(), offsets.end(),
                                  [&](const auto& entry) { return entry.first == lemma; });
        // Inserting may move the vector's storage, so `known` must take the iterator that insert()
        // returns.
        if (known == offsets.end()) known = offsets.insert(offsets.end(), {lemma, {}});
        known->second.push_back(offset);
      }
      for (const auto& [lemma, senses] : offsets) {
        // lemma pos synset_cnt p_cnt [ptr...] sense_cnt tagsense_cnt offsets
        const std::string count = std::to_string(senses.size());
        // Two pointer symbols are written so that the parser has to skip them to find the offsets.
        // With two senses "walk" becomes "walk n 2 2 @ ~ 2 0" followed by two offsets.
        index += lemma + " n " + count + " 2 @ ~ " + count + " 0";
        for (const std::string& offset : senses) index += " " + offset;
        index += "  \n";
      }
    }
    // Passes a copy, and the texts are started afresh above, so build() can be called again after
    // more entries.
    return WordNet(files_);
  }

 private:
  WordNet::Files files_;
  std::array<Glosses, kPartsOfSpeech> entries_;
};

// GoogleTest makes a new fixture object for each test, so a lemma added in one test is not seen by
// another.
class WordNetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using enum PartOfSpeech;
    tiny.add(kNoun, "dog", R"(a domesticated carnivore; "the dog barked")");
    tiny.add(kNoun, "walk", "the act of traveling by foot");
    tiny.add(kNoun, "leaf", "the main organ of photosynthesis");
    tiny.add(kNoun, "bus", "a vehicle carrying many passengers");
    // "bos", like "axe" below, is there as a wrong answer that a careless use of the rules would
    // find for "boss" or "axes".
    tiny.add(kNoun, "bos", "a genus of cattle");
    tiny.add(kNoun, "boxful", "the quantity contained in a box");
    tiny.add(kNoun, "axis", "a straight line about which a body rotates");
    tiny.add(kNoun, "axe", "an edge tool with a heavy bladed head");
    tiny.add(kVerb, "walk", "use one's feet to advance");
    tiny.add(kVerb, "see", "perceive by sight");
    // "found" is a verb of its own and also the past of "find", so a lookup must give both.
    tiny.add(kVerb, "found", "set up or found");
    tiny.add(kVerb, "find", "come upon after searching");
    tiny.add(kVerb, "leave", "go away from a place");
    tiny.add(kAdjective, "happy", "enjoying or showing joy");
    tiny.add(kAdjective, "great", "relatively large in size");
    tiny.add(kAdverb, "well", "in a good or proper manner");
    // Exceptions are kept by part of speech: this one must not touch the verb "leaves", which
    // comes from "leave".
    tiny.exception(kNoun, "leaves leaf");
    tiny.exception(kNoun, "axes axis");
    tiny.exception(kVerb, "saw see");
    tiny.exception(kVerb, "found find");
    tiny.exception(kAdjective, "happier happy");
    tiny.exception(kAdverb, "better well");
  }
  TinyWordNet tiny;
};

// Whole vectors are compared, so an extra base form or a different order fails as well.
TEST_F(WordNetTest, FindsBaseFormsByExceptionListThenDetachmentRules) {
  const WordNet wordnet = tiny.build();
  using enum PartOfSpeech;
  using Forms = std::vector<std::string>;
  EXPECT_EQ(wordnet.baseForms("dogs", kNoun), Forms{"dog"});
  // The plain "s" rule comes first and gives "buse"; as that is not listed, the search must go on.
  EXPECT_EQ(wordnet.baseForms("buses", kNoun), Forms{"bus"});     // -ses is -s
  EXPECT_EQ(wordnet.baseForms("leaves", kNoun), Forms{"leaf"});   // irregular
  EXPECT_EQ(wordnet.baseForms("leaves", kVerb), Forms{"leave"});  // -s
  EXPECT_EQ(wordnet.baseForms("walked", kVerb), Forms{"walk"});   // -ed
  EXPECT_EQ(wordnet.baseForms("saw", kVerb), Forms{"see"});
  EXPECT_EQ(wordnet.baseForms("found", kVerb), (Forms{"found", "find"}));  // itself first
  // Only the exception list can find this one: the "er" rules give "happi" and "happie".
  EXPECT_EQ(wordnet.baseForms("happier", kAdjective), Forms{"happy"});
  EXPECT_EQ(wordnet.baseForms("greatest", kAdjective), Forms{"great"});
  EXPECT_EQ(wordnet.baseForms("better", kAdverb), Forms{"well"});
  // "walk" is listed as a noun and a verb but not as an adverb, so those lists must not leak into
  // this one.
  EXPECT_EQ(wordnet.baseForms("walked", kAdverb), Forms{});          // adverbs: list only
  EXPECT_EQ(wordnet.baseForms("boxesful", kNoun), Forms{"boxful"});  // inflects before -ful
  // A noun in -ss takes no rule: "boss" is not the plural of "bos".
  EXPECT_EQ(wordnet.baseForms("boss", kNoun), Forms{});
  // An exception entry replaces the rules: "axes" is "axis", although "axe" + s would fit.
  EXPECT_EQ(wordnet.baseForms("axes", kNoun), Forms{"axis"});
}

// Each word is settled by a different step: "walks" is both noun and verb and the noun wins,
// "walked" fits no noun, and "better" is found only in the last part of speech.
TEST_F(WordNetTest, DefinitionIsTheFirstSenseOfTheFirstPartOfSpeechWithoutExamples) {
  const WordNet wordnet = tiny.build();
  EXPECT_EQ(wordnet.definition("dogs"), "a domesticated carnivore");
  EXPECT_EQ(wordnet.definition("walks"), "the act of traveling by foot");  // noun before verb
  EXPECT_EQ(wordnet.definition("walked"), "use one's feet to advance");
  EXPECT_EQ(wordnet.definition("happier"), "enjoying or showing joy");
  EXPECT_EQ(wordnet.definition("better"), "in a good or proper manner");
  // An unknown word is no error; it gives an empty string.
  EXPECT_EQ(wordnet.definition("cat"), "");
}

TEST_F(WordNetTest, SensesComeInWordNetsOrderFirstSenseFirst) {
  using enum PartOfSpeech;
  // Has to come before build(). Its synset line goes at the end of the noun data, far from the
  // first "walk", so the two are joined only by the offsets in the index.
  tiny.add(kNoun, "walk", "a path set aside for walking");
  const WordNet wordnet = tiny.build();
  EXPECT_EQ(wordnet.senses("walked"), std::vector<std::string>{"use one's feet to advance"});
  // Both noun senses come before the verb's, although the second noun sense was added last.
  EXPECT_EQ(wordnet.senses("walks"),
            (std::vector<std::string>{"the act of traveling by foot", "a path set aside for walking",
                                      "use one's feet to advance"}));
  // Ties the two lookups together: definition() must stay the first entry of senses().
  EXPECT_EQ(wordnet.definition("walks"), wordnet.senses("walks").front());
  EXPECT_EQ(wordnet.senses("cat"), std::vector<std::string>{});
}

// A definition that would give the answer away is passed over, and if none is left the result is
// nullopt and not the least bad one.
TEST(WordMixDefinition, TakesTheFirstSenseWhoseClueKeepsTheAnswerHidden) {
  // Returns the definition unchanged, so in the table the clue and the definition are the same
  // text.
  const auto clueOf = [](const std::string& d) { return d; };
  using Senses = std::vector<std::string>;
  const struct {
    Senses senses;
    std::optional<std::string> chosen;
  } cases[] = {
      {{"free from doubt", "perfectly"}, "free from doubt"},
      // The answer itself, a word of its family, its stem in capitals: the next sense.
      {{"in an absolute manner", "completely"}, "completely"},
      {{"ABSOLutely so", "  ", "without limit"}, "without limit"},  // an empty clue is no clue
      {{"an absolutist view"}, std::nullopt},
      {{}, std::nullopt},
      // Four letters of it are no giveaway.
      {{"not absent"}, "not absent"},
  };
  for (const auto& c : cases) {
    // The row without senses has no front(), so the message must check for that first.
    EXPECT_EQ(wordMixDefinition("ABSOLUTE", c.senses, clueOf), c.chosen)
        << (c.senses.empty() ? "" : c.senses.front());
  }
  // The clue is what is judged, not the definition it comes from.
  const auto withoutBrackets = [](const std::string& d) { return d.substr(0, d.find('[')); };
  // The clue is "certain ", which hides the answer. The full definition comes back, brackets
  // included, although it contains "absolute".
  EXPECT_EQ(wordMixDefinition("ABSOLUTE", {"certain [absolute]"}, withoutBrackets), "certain [absolute]");
}

// The good list mixes double spaces, a tab, an empty line, a comment after words and a CRLF end,
// and repeats "EXEC", which must come out once.
TEST(BlockListWords, ReadsUpperCaseWordsAndSkipsComments) {
  const std::string list =
      "# abbreviations\n"
      "EXEC ANON  AWOL\n"
      "\n"
      "ABBREV\tADMINS # clipped forms\n"
      "EXEC\r\n";
  EXPECT_EQ(blockListWords(list, "list.txt"),
            (std::set<std::string>{"ABBREV", "ADMINS", "ANON", "AWOL", "EXEC"}));
  EXPECT_EQ(blockListWords("", "empty.txt"), std::set<std::string>{});
  // A lower-case word on the second line, a comma stuck to a word, and the bytes of an accented
  // letter: each must throw, not be dropped.
  for (const char* bad : {"EXEC\nanon\n", "AWOL, EXEC", "CAF\xc3\x89"}) {
    try {
      blockListWords(bad, "list.txt");
      // Reached only when nothing was thrown; without it an accepted bad list would pass
      // unnoticed.
      ADD_FAILURE() << "accepted " << bad;
    } catch (const std::runtime_error& e) {
      // The message must name the list and the line, so that whoever edits the list can find the
      // entry.
      EXPECT_NE(std::string(e.what()).find("list.txt line "), std::string::npos) << e.what();
    }
  }
  // "CAT" is blocked but not among the words, which must do no harm.
  EXPECT_EQ(withoutBlocked({"ANON", "ANT", "AWOL", "ZOO"}, {"AWOL", "ANON", "CAT"}),
            (std::vector<std::string>{"ANT", "ZOO"}));
}

// One generator is used throughout, so the order of the three checks matters: each call moves the
// state on.
TEST(SplitMix64, MatchesTheReferenceSequence) {
  // The published SplitMix64 outputs for seed 0; the committed puzzle orders depend on them.
  SplitMix64 random(0);
  EXPECT_EQ(random.next(), 0xe220a8397b1dcdafULL);
  EXPECT_EQ(random.next(), 0x6e789e6aa1b965f4ULL);
  EXPECT_EQ(random.next(), 0x06c45d188009454fULL);
}

// `seen` holds only drawn values, so seven keys from 0 to 6 mean that each result occurred and
// nothing else did.
TEST(SplitMix64, BelowStaysInRangeAndReachesEveryValue) {
  SplitMix64 random(42);
  std::map<uint64_t, int> seen;
  for (int i = 0; i < 7000; ++i) ++seen[random.below(7)];
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen.begin()->first, 0u);
  EXPECT_EQ(seen.rbegin()->first, 6u);
  // 7000 draws over 7 values average 1000 each; 700 leaves wide room for chance but fails a strong
  // bias.
  for (const auto& [value, count] : seen) EXPECT_GT(count, 700) << value;
}

TEST(SeededShuffle, IsAPermutationFixedByTheSeed) {
  std::vector<std::string> items;
  for (int i = 0; i < 50; ++i) items.push_back(std::to_string(i));
  auto a = items, b = items, c = items;
  seededShuffle(a, 7);
  seededShuffle(b, 7);
  seededShuffle(c, 8);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // Must come before `a` is sorted below, or the comparison would no longer concern the shuffled
  // order.
  EXPECT_NE(a, items);
  // Sorting both sides undoes the shuffle, so equality shows that no item was lost or doubled. The
  // text order, "10" before "2", does not matter as it is the same for both.
  std::sort(a.begin(), a.end());
  std::sort(items.begin(), items.end());
  EXPECT_EQ(a, items);

  // Lists of none and one never enter the loop, so no number is drawn for them.
  std::vector<std::string> none, one{"x"};
  seededShuffle(none, 1);
  seededShuffle(one, 1);
  EXPECT_EQ(one, std::vector<std::string>{"x"});
}

// 0 and 1 have no prime below them and give 0. 4 guards the square-root bound, and 7919 with 7920
// checks that a prime is returned as itself and from one above.
TEST(LargestPrimeAtMost, Table) {
  const std::pair<uint64_t, uint64_t> cases[] = {{0, 0},       {1, 0},      {2, 2},    {3, 3},
                                                 {4, 3},       {70, 67},    {100, 97}, {7919, 7919},
                                                 {7920, 7919}, {9690, 9689}};
  for (const auto& [n, prime] : cases) EXPECT_EQ(largestPrimeAtMost(n), prime) << n;
}

}  // namespace
}  // namespace quorvalle::tools
