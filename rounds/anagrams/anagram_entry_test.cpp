#include "rounds/anagrams/anagram_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/random.h"

namespace quorvalle::anagrams {
namespace {

// What the derived availability guarantees, checked after every step: no tile serves two slots,
// a tile is pressable exactly when no slot holds it (while a slot is empty), the answer's letters
// are its tiles' letters, and the slots hold the answer in order.
void expectSound(const AnagramEntry& e) {
  std::vector<int> picked = e.placesPicked();
  ASSERT_EQ(int(picked.size()), e.counter());
  if (e.preplacedLast() && !e.full()) picked.push_back(*e.preplacedLast());
  std::sort(picked.begin(), picked.end());
  ASSERT_TRUE(std::adjacent_find(picked.begin(), picked.end()) == picked.end()) << "a tile twice";
  for (int t = 0; t < e.size(); ++t)
    ASSERT_EQ(e.pressable(t), !e.full() && !std::binary_search(picked.begin(), picked.end(), t))
        << "tile " << t;
  std::string fromTiles;
  for (int t : e.placesPicked()) fromTiles += e.tileLetters()[size_t(t)];
  ASSERT_EQ(e.answer(), fromTiles);
  for (int s = 0; s < e.counter(); ++s) ASSERT_EQ(e.slotLetter(s), e.answer()[size_t(s)]);
}

// Types the word's letters at slots from..to-1 from the first free tile showing each.
void typeWordLetters(AnagramEntry& e, int from, int to) {
  for (int i = from; i < to; ++i) {
    int t = 0;
    while (!(e.tileLetters()[size_t(t)] == e.word()[size_t(i)] && e.pressable(t))) ++t;
    ASSERT_TRUE(e.type(t));
  }
}

int tileOf(const AnagramEntry& e, char letter, int nth = 0) {
  for (int t = 0; t < e.size(); ++t)
    if (e.tileLetters()[size_t(t)] == letter && nth-- == 0) return t;
  return -1;
}

TEST(AnagramEntry, HelpListTakesRepeatedLettersInTileOrder) {
  const AnagramEntry e("ABACUSXYZ", "XABCAUSYZ");
  EXPECT_EQ(e.hintButtons(), (std::vector<int>{1, 2, 4, 3, 5, 6, 0, 7, 8}));
}

TEST(AnagramEntry, FreeLettersByConundrumLevelAtStartAndAfterClear) {
  struct Case {
    int level;
    const char* answer;  // the slots filled from the start
    bool last;           // the last letter pre-placed
  };
  const Case cases[] = {{1, "PA", false}, {2, "P", true}, {3, "P", false}, {4, "", true},
                        {5, "", false}};
  for (const Case& c : cases) {
    AnagramEntry e("PAINTERLY", "YLRETNIAP", freeLettersForLevel(c.level));
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_EQ(e.answer(), c.answer) << "level " << c.level << " pass " << pass;
      EXPECT_EQ(e.slotLetter(8), c.last ? std::optional<char>('Y') : std::nullopt);
      expectSound(e);
      typeWordLetters(e, e.counter(), 5);
      e.clear();
    }
  }
}

// The keyboard: each letter passes over the next free letter when it matches it, else presses the
// first free tile showing it (if any). Typing the whole word at level 1 pressed the other A for
// the free A, so NAUSEATED came out as N A A U S E T E D.
TEST(AnagramEntry, TypingTheWholeWordEntersItAtEveryLevel) {
  struct Case {
    int level;
    const char* typed;
    const char* answer;
  };
  const Case cases[] = {
      {1, "NAUSEATED", "NAUSEATED"}, {2, "NAUSEATED", "NAUSEATED"}, {3, "NAUSEATED", "NAUSEATED"},
      {4, "NAUSEATED", "NAUSEATED"}, {5, "NAUSEATED", "NAUSEATED"},
      {1, "USEATED", "NAUSEATED"},  // typed from after the free letters, as tapped
      {1, "NUA", "NAUA"},           // once a tile is pressed the free letters lie behind
  };
  for (const Case& c : cases) {
    AnagramEntry e("NAUSEATED", "DETAESUAN", freeLettersForLevel(c.level));
    for (int pass = 0; pass < 2; ++pass) {  // and again after a clear
      for (const char* k = c.typed; *k; ++k) {
        if (e.typeOverFreeLetter(*k)) continue;
        for (int t = 0; t < e.size(); ++t)
          if (e.tileLetters()[size_t(t)] == *k && e.pressable(t)) {
            e.type(t);
            break;
          }
      }
      EXPECT_EQ(e.answer(), c.answer) << "level " << c.level << " typed " << c.typed << " pass " << pass;
      expectSound(e);
      e.clear();
    }
  }
}

// Level 2: the free first letter and the pre-placed last; filling the first eight slots makes the
// answer whole, and a backspace then takes back the eighth slot's letter, not the pre-placed one.
TEST(AnagramEntry, LevelTwoCountsThePreplacedLetterOnceTheSlotsBeforeItAreFull) {
  AnagramEntry e("PAINTERLY", "YLRETNIAP", freeLettersForLevel(2));
  EXPECT_EQ(e.counter(), 1);
  EXPECT_FALSE(e.pressable(*e.preplacedLast()));
  typeWordLetters(e, 1, 7);
  EXPECT_EQ(e.counter(), 7);
  typeWordLetters(e, 7, 8);
  EXPECT_EQ(e.counter(), 9);
  EXPECT_TRUE(e.full()) << "the hint button disappears";
  EXPECT_EQ(e.answer(), "PAINTERLY");
  expectSound(e);
  EXPECT_TRUE(e.backspace());
  EXPECT_EQ(e.counter(), 7);
  EXPECT_EQ(e.slotLetter(7), std::nullopt);
  EXPECT_EQ(e.slotLetter(8), 'Y');
  expectSound(e);
}

TEST(AnagramEntry, AHintAfterAWrongThirdLetterTakesItAndTheRestBack) {
  AnagramEntry e("PAINTERLY", "YLRETNIAP");
  typeWordLetters(e, 0, 2);                   // P A
  ASSERT_TRUE(e.type(tileOf(e, 'T')));        // wrong third letter
  ASSERT_TRUE(e.type(tileOf(e, 'N')));
  const std::optional<PaidHint> paid = hintPressed(e, 25);
  ASSERT_TRUE(paid);
  EXPECT_EQ(paid->totalCoins, 15);
  EXPECT_EQ(paid->step.kept, 2);
  EXPECT_EQ(paid->step.returned, 2);
  EXPECT_EQ(paid->step.placedTile, tileOf(e, 'I'));
  EXPECT_EQ(e.answer(), "PAI");
  expectSound(e);
}

// The player typed the "other" A: the hint swaps in the help list's tile and frees the other one.
TEST(AnagramEntry, AHintSwapsADuplicateLetterOntoItsHelpTile) {
  AnagramEntry e("ABACUSXYZ", "XABCAUSYZ");
  ASSERT_TRUE(e.type(4));  // A, the help tile of the word's second A
  ASSERT_TRUE(e.type(2));  // B
  const AnagramEntry::HintStep step = e.hint();
  EXPECT_EQ(step.kept, 2);
  EXPECT_EQ(e.placesPicked(), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(e.answer(), "ABA");
  expectSound(e);
}

// Swapping the typed tiles one slot at a time onto the help tiles frees a tile that an earlier
// slot has just taken over, so one A tile could be pressed again and the letter spent twice.
TEST(AnagramEntry, AHintNeverFreesATileThatAKeptSlotHolds) {
  AnagramEntry e("ABACUSXYZ", "XABCAUSYZ");
  ASSERT_TRUE(e.type(4));  // A on the second A's help tile
  ASSERT_TRUE(e.type(2));  // B
  ASSERT_TRUE(e.type(1));  // A on the first A's help tile
  ASSERT_TRUE(e.type(0));  // X: wrong fourth letter
  e.hint();
  EXPECT_EQ(e.placesPicked(), (std::vector<int>{1, 2, 4, 3}));
  EXPECT_FALSE(e.pressable(1));
  EXPECT_FALSE(e.pressable(4));
  expectSound(e);
}

TEST(AnagramEntry, AHintCostsTenCoinsAndNeedsThem) {
  AnagramEntry e("PAINTERLY", "YLRETNIAP");
  const std::optional<PaidHint> last = hintPressed(e, 10);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->totalCoins, 0);
  EXPECT_EQ(e.answer(), "P");
  EXPECT_FALSE(hintPressed(e, 9)) << "the coin-shortage dialog opens instead";
  EXPECT_FALSE(simpleHintPressed(e, 9));
  EXPECT_EQ(e.answer(), "P");
  // A press that can change nothing is not charged.
  typeWordLetters(e, 1, 9);
  const std::optional<PaidHint> none = hintPressed(e, 40);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->totalCoins, 40);
  EXPECT_TRUE(none->step.complete);
}

TEST(AnagramEntry, SimpleHintPlacesTheNextLetterWithoutCheckingTheStart) {
  AnagramEntry e("ABACUSXYZ", "XABCAUSYZ");
  ASSERT_TRUE(e.type(5));  // U: wrong first letter, kept by the simple hint
  AnagramEntry::HintStep step = e.simpleHint();
  EXPECT_EQ(e.answer(), "UB");
  EXPECT_EQ(step.placedTile, 2);
  // The word's A at slot 2 has help tile 4; with tile 4 used elsewhere the other A serves.
  AnagramEntry f("ABACUSXYZ", "XABCAUSYZ");
  ASSERT_TRUE(f.type(4));
  ASSERT_TRUE(f.type(2));
  step = f.simpleHint();
  EXPECT_EQ(step.placedTile, 1);
  EXPECT_EQ(f.answer(), "ABA");
  expectSound(f);
  // No free tile shows the next letter (X's only tile is on a wrong slot): it works as a hint.
  AnagramEntry m("ABACUSXYZ", "XABCAUSYZ");
  for (int t : {1, 2, 4, 0, 3, 5}) ASSERT_TRUE(m.type(t));  // A B A X C U; slot 6 wants X
  step = m.simpleHint();
  EXPECT_EQ(step.kept, 3) << "no free X: the hint keeps the correct start";
  EXPECT_EQ(m.answer(), "ABAC");
  expectSound(m);
}

// The word mix: eight letters, no free letters. A backspace, then a hint confirms the correct
// start and places the next letter; the hint that fills the eighth slot completes the answer.
TEST(AnagramEntry, WordMixHintsAfterABackspaceAndToTheEnd) {
  AnagramEntry e("ABSOLUTE", "ETULOSBA");
  typeWordLetters(e, 0, 3);
  ASSERT_TRUE(e.type(tileOf(e, 'E')));
  ASSERT_TRUE(e.backspace());
  AnagramEntry::HintStep step = e.hint();
  EXPECT_EQ(step.kept, 3);
  EXPECT_EQ(e.answer(), "ABSO");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(e.hint().complete);
  step = e.hint();
  EXPECT_TRUE(step.complete);
  EXPECT_EQ(e.answer(), "ABSOLUTE");
  expectSound(e);
}

// Typing, backspaces, clears and both hints in any order, over words with repeated letters and
// every conundrum level: after every step the tiles are sound, the free letters stand after a
// clear, and a hint always leaves a correct start one letter longer.
TEST(AnagramEntry, RandomPressesKeepTheTilesSound) {
  engine::Random random(7);
  const char* words[][2] = {{"ASSESSORS", "SSROSESAS"}, {"BEEKEEPER", "EEPREKEBE"},
                            {"ABACUSXYZ", "XABCAUSYZ"}, {"SEESAWSSA", "ASSWASEES"},
                            {"PEPPERPOT", "TOPREPPEP"}, {"ADDRESSE", "ESSERDDA"}};
  for (const auto& w : words) {
    for (int level = 1; level <= 5; ++level) {
      AnagramEntry e(w[0], w[1], freeLettersForLevel(level));
      for (int step = 0; step < 400; ++step) {
        const int action = random.range(0, 10);
        if (action < 5) {
          e.type(random.range(0, e.size()));
        } else if (action < 7) {
          e.backspace();
        } else if (action == 7) {
          e.clear();
          const FreeLetters free = freeLettersForLevel(level);
          ASSERT_EQ(e.answer(), e.word().substr(0, size_t(free.fromStart)));
          ASSERT_EQ(e.preplacedLast().has_value(), free.last);
        } else {
          const bool wasFull = e.full() && e.answer() == e.word();
          action == 8 ? e.hint() : e.simpleHint();
          if (action == 8 && !wasFull) {
            const std::string a = e.answer();
            ASSERT_EQ(a, e.word().substr(0, a.size()));
          }
        }
        ASSERT_NO_FATAL_FAILURE(expectSound(e)) << w[0] << " level " << level << " step " << step;
        ASSERT_EQ(e.preplacedLast().has_value(), freeLettersForLevel(level).last);
      }
    }
  }
}

}  // namespace
}  // namespace quorvalle::anagrams
