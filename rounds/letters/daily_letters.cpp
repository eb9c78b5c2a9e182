#include "rounds/letters/daily_letters.h"

#include <cassert>

namespace quorvalle::letters {
namespace {

// One cell of the table: v = d·D + r·R + dr·(D·R) + c, with D the day of the year and R the
// combo round.
struct Cell {
  int d = 0, r = 0, dr = 0, c = 0;
};

constexpr Cell D(int d) { return {d, 0, 0, 0}; }
constexpr Cell DR(int d, int r, int c = 0) { return {d, r, 0, c}; }
constexpr Cell K(int c) { return {0, 0, 0, c}; }
constexpr Cell DtimesR() { return {0, 0, 1, 0}; }

// [preset][challenge][draw - 1]; the consonant draws come first, then the vowel draws. The
// challenges in the order of tableColumn: letters, advanced letters, combo, advanced combo.
constexpr Cell kTable[3][4][9] = {
    // "36": draws 1-6 consonants, 7-9 vowels. The letters challenge's first draw is always 1:
    // the second B of the sorted pool.
    {
        {K(1), D(12), D(3), D(4), D(5), D(6), D(7), D(8), D(90)},
        {D(7), D(3), D(13), D(45), D(17), D(27), D(3), D(7), D(97)},
        {DR(1, 3), DR(10, 4), DR(30, 5), DR(40, 6), DR(50, 7), DR(60, 8), DR(70, 9), DR(80, 3),
         DR(90, 4)},
        {DR(1, 13), DR(1, 3), DR(1, 9), DR(1, 1), DR(1, 5), DR(1, 4), DR(1, 3), DR(1, 18),
         DR(1, 12)},
    },
    // "45": draws 1-5 consonants, 6-9 vowels.
    {
        {D(70), D(50), D(50), D(50), D(5), D(5), D(6), D(30), D(90)},
        {D(97), D(7), D(9), D(50), D(3), D(1), D(6), D(12), D(14)},
        {DR(1, 3), DR(10, 4), DR(20, 5), DR(30, 6), DR(40, 7), DR(50, 8), DR(60, 9), DR(70, 10),
         DR(80, 11)},
        {DR(1, 10, 6), DR(1, 23), DR(1, 1, 13), DR(1, 1, 3), DR(1, 1, 130), DR(4, 13), DtimesR(),
         DR(1, 1), DR(1, 7)},
    },
    // "54": draws 1-4 consonants, 5-9 vowels.
    {
        {D(1), D(20), D(2), D(3), D(4), D(5), D(6), D(70), D(80)},
        {D(5), D(4), D(7), D(9), D(2), D(9), D(6), D(19), D(97)},
        {DR(1, 3), DR(10, 4), DR(20, 5), DR(30, 6), DR(40, 7), DR(50, 8), DR(60, 9), DR(70, 10),
         DR(80, 11)},
        {DR(1, 0, 13), DR(1, 0, 9), DR(1, 1), DR(1, 33), D(13), DR(1, 3), DR(1, 2), DR(1, 11),
         DR(1, 1, 33)},
    },
};

int tableColumn(Challenge challenge) {
  switch (challenge) {
    case Challenge::letters: return 0;
    case Challenge::advancedLetters: return 1;
    case Challenge::combo: return 2;
    case Challenge::advancedCombo: return 3;
    default: break;
  }
  assert(false && "a daily letters draw outside the letters and combo challenges?");
  return 0;
}

}  // namespace

Preset dailyPreset(int dayOfYear, int comboRound) {
  switch ((dayOfYear + comboRound) % 3) {
    case 2: return Preset::fiveFour;
    case 1: return Preset::fourFive;
    default: return Preset::threeSix;
  }
}

int dailyLetterDraw(Preset preset, const DailyLetters& daily, int draw) {
  assert(draw >= 1 && draw <= 9 && "a preset has nine draws, counted from 1");
  assert(daily.dayOfYear >= 1 && daily.comboRound >= 0 && "day of year from 1, combo round from 0");
  const Cell& cell = kTable[int(preset)][tableColumn(daily.challenge)][draw - 1];
  const int day = daily.dayOfYear, round = daily.comboRound;
  return cell.d * day + cell.r * round + cell.dr * day * round + cell.c;
}

}  // namespace quorvalle::letters
