// The anagram rounds' board (conundrum and word mix): the scrambled word on the tiles and the
// answer being built in the slots. Main thread only (scene objects).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "rounds/anagrams/anagram_entry.h"
#include "rounds/common/round_skeleton.h"

namespace quorvalle::anagrams {

// Mirrors `entry` (null before the round starts) onto `board`: the tiles carry `shuffledWord`,
// the first `revealed` of them with their available look; a tile is pressable exactly when the
// round runs (`live`) and no slot holds it.
void showAnagramEntry(rounds::TileBoard& board, const std::string& shuffledWord,
                      const AnagramEntry* entry, int revealed, bool live);

// AnagramTiles: the anagram rounds' board with its state — the scrambled word on the tiles
// (`placeN` under `place`), the answer being entered in the slots (`answerN` in `answerArea`),
// how many tiles the reveal has shown and whether the round runs. Owned by the scene, bound from
// its bind(); main thread only.
class AnagramTiles {
 public:
  void bind(engine::Binder& b, int tiles);

  // A new word on the tiles: nothing entered, nothing revealed, the round not running.
  void put(std::string shuffledWord);
  // The reveal: one tile a step with the answer area; `shown` after each step, `done` after the
  // last.
  void reveal(engine::Script& owner, std::function<void()> shown, std::function<void()> done);
  void stopReveal() { board_.stopReveal(); }
  // The round runs on `entry`; stop() ends it (the entry stays for scoring).
  void start(AnagramEntry entry);
  void stop();
  void showSlots(bool on) { board_.showSlots(on); }
  void refresh();

  // The entry while the round runs; null before it starts and once it stopped.
  AnagramEntry* live() { return live_ && entry_ ? &*entry_ : nullptr; }
  const AnagramEntry* entry() const { return entry_ ? &*entry_ : nullptr; }
  const std::string& shuffledWord() const { return shuffledWord_; }

 private:
  rounds::TileBoard board_;
  std::string shuffledWord_;
  std::optional<AnagramEntry> entry_;
  int revealed_ = 0;
  bool live_ = false;
};

}  // namespace quorvalle::anagrams
