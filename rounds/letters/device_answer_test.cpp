#include "rounds/letters/device_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/random.h"
#include "rounds/letters/device_answer_cases.h"

namespace quorvalle::letters {
namespace {

// A search that found a word of every length: each word names its length.
LettersSearchResult everyLength() {
  LettersSearchResult r;
  for (int n = 3; n <= 9; ++n) r.words[size_t(n - 3)] = std::string(size_t(n), char('0' + n));
  return r;
}

// The player's scores that fall into each band; 0 to 5 all share a row.
std::vector<int> scoresOf(int band) {
  switch (band) {
    case 0: return {0, 1, 2, 3, 4, 5};
    case 1: return {6};
    case 2: return {7};
    case 3: return {8};
    default: return {18};
  }
}

int ruleFor(const testcases::DeviceAnswerRow& row, int r) {
  for (const testcases::DeviceRule& rule : row.rules)
    if (r >= rule.rFrom && r <= rule.rTo) return rule.length;
  return 0;
}

// Every level, band and draw: with every length found the device plays the rule's word, else its
// longest (nine letters).
TEST(DeviceAnswer, EveryLevelBandAndDrawWithEveryLengthFound) {
  const LettersSearchResult search = everyLength();
  for (const testcases::DeviceAnswerRow& row : testcases::kDeviceAnswerRows) {
    for (int score : scoresOf(row.band)) {
      for (int r = 0; r < kDeviceDrawEnd; ++r) {
        const int length = ruleFor(row, r);
        const std::string expected = length ? search.word(length) : search.bestWordSoFar();
        EXPECT_EQ(deviceAnswer(row.level, score, search, r), expected)
            << "level " << row.level << " score " << score << " r " << r;
      }
    }
  }
  for (int score : {0, 5, 6, 7, 8, 18})
    for (int r = 0; r < kDeviceDrawEnd; ++r)
      EXPECT_EQ(deviceAnswer(5, score, search, r), "999999999") << "level 5 plays its longest";
}

// A rule whose word was not found: only level 1's first row plays the empty word (no word);
// every other row keeps the longest word.
TEST(DeviceAnswer, MissingWordsEmptyOnlyInTheFirstRow) {
  LettersSearchResult search;
  search.words[0] = "CAT";  // the search found a three-letter word and no four-letter word
  for (const testcases::DeviceAnswerRow& row : testcases::kDeviceAnswerRows) {
    for (int r = 0; r < kDeviceDrawEnd; ++r) {
      const int length = ruleFor(row, r);
      const bool firstRow = row.level == 1 && row.band == 0;
      std::string expected = "CAT";
      if (length && firstRow) expected = "";  // w4, w5, w6 are all empty
      EXPECT_EQ(deviceAnswer(row.level, scoresOf(row.band).front(), search, r), expected)
          << "level " << row.level << " band " << row.band << " r " << r;
    }
  }
}

TEST(DeviceAnswer, ScoresOutsideTheBandsPlayTheLongestWord) {
  const LettersSearchResult search = everyLength();
  for (int score : {9, 12, 17, 19})
    EXPECT_EQ(deviceAnswer(1, score, search, 0), "999999999") << score;
  EXPECT_EQ(deviceAnswer(2, 7, LettersSearchResult{}, 4), "");
}

// With a fixed generator the round's draw is replayed exactly: seed 11's first draws of 0..4.
TEST(DeviceAnswer, FixedGeneratorReplaysTheAnswers) {
  const LettersSearchResult search = everyLength();
  engine::Random a(11), b(11);
  for (int round = 0; round < 50; ++round) {
    const int r = a.range(0, kDeviceDrawEnd);
    ASSERT_EQ(r, b.range(0, kDeviceDrawEnd));
    const std::string answer = deviceAnswer(3, 7, search, r);
    const char* byDraw[] = {"666666", "7777777", "88888888", "666666", "999999999"};
    EXPECT_EQ(answer, byDraw[r]);
  }
}

}  // namespace
}  // namespace quorvalle::letters
