// The anagram rounds' board (conundrum and word mix): the scrambled word on the tiles and the
// answer being built in the slots. Main thread only (scene objects).
#pragma once

#include <string>

#include "rounds/anagrams/anagram_entry.h"
#include "rounds/common/round_skeleton.h"

namespace quorvalle::anagrams {

// Mirrors `entry` (null before the round starts) onto `board`: the tiles carry `shuffledWord`,
// the first `revealed` of them with their available look; a tile is pressable exactly when the
// round runs (`live`) and no slot holds it.
void showAnagramEntry(rounds::TileBoard& board, const std::string& shuffledWord,
                      const AnagramEntry* entry, int revealed, bool live);

}  // namespace quorvalle::anagrams
