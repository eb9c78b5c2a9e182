#include "rounds/letters/word_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/random.h"
#include "rounds/common/randomize_text.h"

namespace quorvalle::letters {
namespace {

std::vector<int> pressableTiles(const WordEntry& e) {
  std::vector<int> out;
  for (int t = 0; t < e.tiles(); ++t)
    if (e.pressable(t)) out.push_back(t);
  return out;
}

// The availability rule and what it guarantees, checked after every step: a tile is pressable
// exactly when the word does not use it, no tile serves twice, and the word's letters are the
// letters of its tiles.
void expectSound(const WordEntry& e) {
  std::vector<int> picked = e.placesPicked();
  std::sort(picked.begin(), picked.end());
  ASSERT_TRUE(std::adjacent_find(picked.begin(), picked.end()) == picked.end()) << "a tile twice";
  for (int t = 0; t < e.tiles(); ++t)
    ASSERT_EQ(e.pressable(t), !std::binary_search(picked.begin(), picked.end(), t)) << "tile " << t;
  std::string fromTiles;
  for (int t : e.placesPicked()) fromTiles += e.tileLetters()[size_t(t)];
  ASSERT_EQ(e.word(), fromTiles);
}

TEST(WordEntry, TypingBackspaceAndClear) {
  WordEntry e("CARTSEXYZ");
  EXPECT_TRUE(e.type(0));
  EXPECT_FALSE(e.type(0)) << "a typed tile is not pressable";
  EXPECT_TRUE(e.type(1));
  EXPECT_TRUE(e.type(3));
  EXPECT_EQ(e.word(), "CAT");
  EXPECT_EQ(e.counter(), 3);
  EXPECT_EQ(pressableTiles(e), (std::vector<int>{2, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(e.backspace());
  EXPECT_TRUE(e.pressable(3));
  EXPECT_EQ(e.word(), "CA");
  e.clear();
  EXPECT_EQ(e.counter(), 0);
  EXPECT_FALSE(e.backspace());
  EXPECT_EQ(pressableTiles(e).size(), 9u);
  EXPECT_FALSE(e.type(9));
  EXPECT_FALSE(e.type(-1));
}

// A correct first letter and a wrong second: the first stays, the rest goes back to the tiles,
// and the device word's second letter is placed.
TEST(WordEntryHint, KeepsTheCorrectStartAndPlacesTheNextLetter) {
  WordEntry e("PAINTERSX");
  e.type(0);  // P
  e.type(2);  // I
  e.type(3);  // N
  const WordEntry::HintStep step = e.hint("PAINTER");
  EXPECT_EQ(step.kept, 1);
  EXPECT_EQ(step.returned, 2);
  EXPECT_EQ(step.placedTile, 1);
  EXPECT_EQ(e.word(), "PA");
  EXPECT_FALSE(step.complete);
  expectSound(e);
  // Repeated presses spell out the whole word; the last one completes it.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(e.hint("PAINTER").complete);
  EXPECT_TRUE(e.hint("PAINTER").complete);
  EXPECT_EQ(e.word(), "PAINTER");
  expectSound(e);
}

// The typed start is right but on another tile with the same letter: that tile is released and
// the hint's tile (the first tile with the letter) takes its place.
TEST(WordEntryHint, TheHintsTileTakesThePlaceOfTheSameLetterElsewhere) {
  WordEntry e("EXELSTXXX");
  e.type(2);  // E, the second E tile
  const WordEntry::HintStep step = e.hint("EEL");
  EXPECT_EQ(step.kept, 1);
  EXPECT_EQ(step.returned, 0);
  EXPECT_EQ(e.placesPicked(), (std::vector<int>{0, 2}));  // E from tile 0, then E from tile 2
  EXPECT_EQ(e.word(), "EE");
  expectSound(e);
}

// Faults of moving the typed tiles one by one onto the hint's tiles: with repeated letters a tile
// still in the word could be released and pressed again, spending a letter twice.
TEST(WordEntryHint, RepeatedLettersNeverFreeATileTheWordUses) {
  struct Case {
    const char* tiles;
    std::vector<int> typed;
    const char* hinted;
    std::vector<int> picked;  // after the press
  };
  const Case cases[] = {
      // Typed E E from tiles 1, 0; the hint's map is E:0, E:1. Swapping one by one released tile
      // 0 while the word still held it.
      {"EEXLSTXXX", {1, 0}, "EEL", {0, 1, 3}},
      // Typed A A from tiles 1, 0; the hint keeps the first A (on tile 0) and takes the second
      // back: the tile taken back is the one the word no longer uses.
      {"AABCDEFGH", {1, 0}, "ABC", {0, 2}},
      // Three of a kind typed in reverse, then a wrong letter.
      {"SSSTXXXXX", {2, 1, 0, 4}, "SSST", {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    WordEntry e(c.tiles);
    for (int t : c.typed) ASSERT_TRUE(e.type(t));
    e.hint(c.hinted);
    EXPECT_EQ(e.placesPicked(), c.picked) << c.tiles;
    expectSound(e);
    // Every letter is pressable only as often as free tiles still carry it.
    for (int t = 0; t < e.tiles(); ++t) {
      if (e.pressable(t)) {
        EXPECT_TRUE(e.type(t));
      }
    }
    std::string all = e.word(), tiles = c.tiles;
    std::sort(all.begin(), all.end());
    std::sort(tiles.begin(), tiles.end());
    EXPECT_EQ(all, tiles) << "the full word uses each tile once";
  }
}

// The device found a longer word between two presses: the second press works on the new word.
TEST(WordEntryHint, ANewHintedWordBetweenPresses) {
  WordEntry e("STEAMRXXX");
  e.hint("TEAM");
  EXPECT_EQ(e.word(), "T");
  e.hint("STEAM");
  EXPECT_EQ(e.word(), "S");  // T was not the start of STEAM
  e.hint("STEAM");
  EXPECT_EQ(e.word(), "ST");
  expectSound(e);
}

TEST(WordEntryHint, EdgeCases) {
  WordEntry e("CARTSXXXX");
  e.type(0);
  e.type(1);
  e.type(3);
  e.type(4);
  WordEntry::HintStep step = e.hint("CART");  // typed CATS: keeps CA, places R
  EXPECT_EQ(e.word(), "CAR");
  step = e.hint("CART");
  EXPECT_TRUE(step.complete);
  EXPECT_EQ(e.word(), "CART");
  // A typed word that already starts with the whole hinted word is left alone.
  e.type(4);
  step = e.hint("CART");
  EXPECT_EQ(e.word(), "CARTS");
  EXPECT_EQ(step.kept, 4);
  EXPECT_FALSE(step.placedTile);
  // A word the tiles cannot spell is placed as far as they can; "" changes nothing.
  WordEntry f("CARTSXXXX");
  f.hint("CAB");
  f.hint("CAB");
  step = f.hint("CAB");
  EXPECT_EQ(f.word(), "CA");
  EXPECT_FALSE(step.placedTile);
  EXPECT_FALSE(step.complete);
  step = f.hint("");
  EXPECT_EQ(f.word(), "CA");
  expectSound(f);
}

// Seeded random play: typing, backspace, clear, shuffles and hints (each for a word made from
// the tiles, as the device's words are) never break the availability rule.
TEST(WordEntry, RandomPlayKeepsTilesAndWordInStep) {
  const std::string rounds[] = {"EEEESSTTA", "AABBCCDDE", "RNNNDEAAI", "SSSSSSSSS", "QUORVALLE"};
  engine::Random random(2024);
  const rounds::RangeDraw draw = [&](int a, int b) { return random.range(a, b); };
  for (int game = 0; game < 400; ++game) {
    WordEntry e(rounds[size_t(game) % std::size(rounds)]);
    std::string hinted;
    for (int step = 0; step < 60; ++step) {
      switch (random.range(0, 8)) {
        case 0: e.backspace(); break;
        case 1: e.clear(); break;
        case 2: e.shuffle(draw); break;
        case 3: {
          if (hinted.empty() || random.range(0, 4) == 0) {  // the device's best word changes
            std::string letters = e.tileLetters();
            hinted = rounds::RandomizeText(letters, draw).substr(0, size_t(random.range(3, 10)));
          }
          e.hint(hinted);
          break;
        }
        default: e.type(random.range(-1, 10)); break;
      }
      expectSound(e);
    }
  }
}

TEST(WordEntry, ShuffleDrawsFromTheRoundsLettersAndClears) {
  WordEntry e("ABCDEFGHI");
  e.type(0);
  // Always the last remaining letter: the tiles come out reversed.
  e.shuffle([](int, int hi) { return hi - 1; });
  EXPECT_EQ(e.tileLetters(), "IHGFEDCBA");
  EXPECT_EQ(e.counter(), 0);
  // The next shuffle starts again from the round's letters, not from the shown tiles.
  e.shuffle([](int lo, int) { return lo; });
  EXPECT_EQ(e.tileLetters(), "ABCDEFGHI");
}

// Paying: too few coins opens the coin-shortage dialog instead, and nothing else changes.
TEST(PaidPresses, TooFewCoinsChangeNothing) {
  WordEntry e("CARTSXXXX");
  e.type(0);
  EXPECT_FALSE(hintPressed(e, 9, "CART"));
  EXPECT_EQ(e.word(), "C");
  EXPECT_FALSE(shufflePressed(e, 9, [](int lo, int) { return lo; }));
  EXPECT_EQ(e.word(), "C");
  EXPECT_EQ(e.tileLetters(), "CARTSXXXX");

  const std::optional<PaidHint> paid = hintPressed(e, 10, "CART");
  ASSERT_TRUE(paid);
  EXPECT_EQ(paid->totalCoins, 0);
  EXPECT_EQ(paid->step.placedTile, 1);
  // With 10 coins the shuffle clears the word, rearranges the tiles and leaves 0.
  EXPECT_EQ(shufflePressed(e, 10, [](int, int hi) { return hi - 1; }), 0);
  EXPECT_EQ(e.counter(), 0);
  EXPECT_EQ(e.tileLetters(), "XXXXSTRAC");
}

TEST(HintAndPostOffers, ThresholdsAndModes) {
  EXPECT_TRUE(hintOfferedAtRoundStart(8, core::PlayMode{}));
  EXPECT_FALSE(hintOfferedAtRoundStart(7, core::PlayMode{}));
  EXPECT_TRUE(hintOfferedDuringRound(7, core::PlayMode::of(core::Play::freePlay), false));
  EXPECT_FALSE(hintOfferedDuringRound(6, core::PlayMode{}, false));
  EXPECT_FALSE(hintOfferedDuringRound(9, core::PlayMode{}, true));
  for (const core::PlayMode& mode : {core::PlayMode::ofPostedGame(Game::letters), core::PlayMode::of(Challenge::letters), core::PlayMode::of(Challenge::advancedLetters), core::PlayMode::of(Challenge::combo),
                 core::PlayMode::of(Challenge::advancedCombo)}) {
    EXPECT_FALSE(hintOfferedAtRoundStart(9, mode));
    EXPECT_FALSE(hintOfferedDuringRound(9, mode, false));
    EXPECT_FALSE(postButtonOffered(mode, true, false));
  }
  EXPECT_TRUE(postButtonOffered(core::PlayMode{}, true, false));
  EXPECT_FALSE(postButtonOffered(core::PlayMode{}, false, false));
  EXPECT_FALSE(postButtonOffered(core::PlayMode{}, true, true));
}

TEST(LoggedWords, SixByTheButtonASeventhAtTheEnd) {
  LoggedWords logged;
  EXPECT_FALSE(logged.logword(""));
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(logged.logword("CART"));
  EXPECT_FALSE(logged.logWordButtonShown());
  EXPECT_TRUE(logged.logword("CARTS"));  // the end of the round logs the word still typed
  EXPECT_FALSE(logged.logword("CAT"));
  EXPECT_EQ(logged.count(), 7);
  EXPECT_EQ(logged.buttonText(0), "CART 4");
  EXPECT_EQ(logged.word(6), "CARTS");
  logged.clear();
  EXPECT_TRUE(logged.logWordButtonShown());
}

// The definitions are read by position: a word past the end of the definitions list (a list
// shorter than the word list) reads "No Definition Found" instead of reaching past the list.
TEST(DefinitionText, ByPositionNeverPastTheList) {
  const std::string_view words[] = {"CART", "CAT", "STEAM", "TEAMS"};
  const std::string_view defs[] = {"a wheeled vehicle", "", "vapour"};
  EXPECT_EQ(definitionText("CART", words, defs), "a wheeled vehicle");
  EXPECT_EQ(definitionText("STEAM", words, defs), "vapour");
  EXPECT_EQ(definitionText("CAT", words, defs), kNoDefinitionFound);    // an empty line
  EXPECT_EQ(definitionText("TEAMS", words, defs), kNoDefinitionFound);  // past the definitions
  EXPECT_EQ(definitionText("DOG", words, defs), kNoDefinitionFound);
  EXPECT_EQ(definitionText("cart", words, defs), kNoDefinitionFound);  // exact comparison
  EXPECT_EQ(definitionText("", words, defs), std::nullopt);
}

TEST(BestWordAfterRound, TheLongestOfFourLettersOrMore) {
  LettersSearchResult search;
  search.words = {"CAT", "CART", "CARTS", "", "", "", ""};
  EXPECT_EQ(bestWordAfterRound(search, "CAT"), "CARTS");  // even when the device played CAT
  EXPECT_EQ(bestWordLabel("CARTS"), "CARTS : 5");
  LettersSearchResult threeOnly;
  threeOnly.words[0] = "CAT";
  EXPECT_EQ(bestWordAfterRound(threeOnly, ""), "");  // a level-1 "No Word" stays
  EXPECT_EQ(bestWordAfterRound(threeOnly, "CAT"), "CAT");
}

}  // namespace
}  // namespace quorvalle::letters
