#include "rounds/anagrams/anagram_board.h"

namespace quorvalle::anagrams {

void showAnagramEntry(rounds::TileBoard& board, const std::string& shuffledWord,
                      const AnagramEntry* entry, int revealed, bool live) {
  for (int i = 0; i < board.tileCount(); ++i) {
    const bool hasLetter = size_t(i) < shuffledWord.size();
    const bool free = !entry || entry->pressable(i);
    board.setTile(i, hasLetter ? std::string(1, shuffledWord[size_t(i)]) : std::string(),
                  hasLetter && free && i < revealed, live && entry && free);
  }
  for (int k = 0; k < int(board.slots().size()); ++k)
    board.setSlot(k, entry ? entry->slotLetter(k) : std::nullopt);
}

}  // namespace quorvalle::anagrams
