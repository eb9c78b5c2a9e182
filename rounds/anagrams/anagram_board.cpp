/*
 * Draws the state of an anagram round onto the tile board. Each change to the word, the entry, the
 * reveal count or the running flag ends in refresh(), which redraws every tile and slot from those
 * fields, so nothing is updated piecemeal.
 */
#include "rounds/anagrams/anagram_board.h"

namespace quorvalle::anagrams {

void showAnagramEntry(rounds::TileBoard& board, const std::string& shuffledWord,
                      const AnagramEntry* entry, int revealed, bool live) {
  for (int i = 0; i < board.tileCount(); ++i) {
    const bool hasLetter = size_t(i) < shuffledWord.size();
    // Without an entry every tile counts as free, so the reveal can show letters before the round
    // starts. Once the answer is full, pressable() is false for every tile.
    const bool free = !entry || entry->pressable(i);
    board.setTile(i, hasLetter ? std::string(1, shuffledWord[size_t(i)]) : std::string(),
                  hasLetter && free && i < revealed, live && entry && free);
  }
  for (int k = 0; k < int(board.slots().size()); ++k)
    board.setSlot(k, entry ? entry->slotLetter(k) : std::nullopt);
}

void AnagramTiles::bind(engine::Binder& b, int tiles) {
  board_.bind(b, "place", tiles, "answer", tiles, "answerArea");
}

void AnagramTiles::put(std::string shuffledWord) {
  shuffledWord_ = std::move(shuffledWord);
  entry_.reset();
  revealed_ = 0;
  live_ = false;
  refresh();
}

void AnagramTiles::reveal(engine::Script& owner, std::function<void()> shown, std::function<void()> done) {
  board_.reveal(
      owner,
      [this, shown = std::move(shown)](int count) {
        board_.showAnswers(true);
        revealed_ = count;
        // Redrawn before shown() runs, so the callback finds the board at the new count.
        refresh();
        shown();
      },
      std::move(done));
}

void AnagramTiles::start(AnagramEntry entry) {
  entry_.emplace(std::move(entry));
  live_ = true;
  refresh();
}

void AnagramTiles::stop() {
  live_ = false;
  refresh();
}

void AnagramTiles::refresh() { showAnagramEntry(board_, shuffledWord_, entry(), revealed_, live_); }

}  // namespace quorvalle::anagrams
