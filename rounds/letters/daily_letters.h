// The daily letter table: in the four daily modes with letters rounds, every draw of a preset is a
// fixed function of the UTC day of the year and the combo round, so every player gets the same
// nine letters on the same day (before the per-device shuffle). Pure functions; any thread.
#pragma once

#include "rounds/letters/preset.h"
#include "vocabulary/game_kinds.h"

namespace quorvalle::letters {

struct DailyLetters {
  Challenge challenge = Challenge::letters;  // the two letters and the two combo challenges
  int dayOfYear = 1;   // `dayOfYear`, 1..366, read from the clock just before the draw
  int comboRound = 0;  // `comboRound`, 0..10 (0 outside a combo)
};

// The preset a daily round presses from code: (day + combo round) modulo 3 selects "54" at 2,
// "45" at 1 and "36" at 0.
Preset dailyPreset(int dayOfYear, int comboRound);

// `dailyLetterDraw`: the table's value v for draw 1..9 of `preset` (the preset's consonant draws
// first, then its vowel draws). Never negative for a valid day and round; the draw takes v modulo
// the pool's current size. Requires: 1 <= draw <= 9, dayOfYear >= 1, comboRound >= 0.
int dailyLetterDraw(Preset preset, const DailyLetters& daily, int draw);

}  // namespace quorvalle::letters
