// Answer entry on the letter tiles of the two anagram rounds (nine for the conundrum, eight for
// the word mix): typing, backspace, clear, the help list tying each letter of the word to one
// tile, the paid hint, the conundrum's simple hint and the free letters of the conundrum levels.
// The scene owns one AnagramEntry per round (made when the reveal ends) and mirrors it onto the
// tiles and answer slots after every call. Main thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvalle::anagrams {

// The free letters a conundrum level gives at every round start and after every clear: the first
// `fromStart` letters of the word, placed from the start as free hints, and with `last` the word's
// last letter pre-placed on the last slot.
struct FreeLetters {
  int fromStart = 0;
  bool last = false;
  bool operator==(const FreeLetters&) const = default;
};

// Level 1: the first two letters; level 2: the first and the last; level 3: the first; level 4:
// the last; level 5 (and anything else): none. The word mix has no levels: FreeLetters{}.
FreeLetters freeLettersForLevel(int conundrumLevel);

// The answer being built. Which tiles are free is derived from the slots, never kept beside them:
// a tile is pressable exactly when no slot holds it, so whatever typing, backspaces, clears and
// hints did, no tile serves two slots and no letter is used more often than the tiles hold it.
class AnagramEntry {
 public:
  // `word`: the round's word; `tileLetters`: `shuffledWord`, the tiles' letters in tile order, the
  // same letters in another order. The free letters are given now and again after every clear.
  // Requires: tileLetters is a permutation of word, and the free letters fit the word.
  AnagramEntry(std::string word, std::string tileLetters, FreeLetters freeLetters = {});

  const std::string& word() const { return word_; }
  const std::string& tileLetters() const { return tiles_; }
  int size() const { return int(word_.size()); }  // n: the number of tiles and of slots

  // `hintButtons`, the help list: entry i is the tile that serves the word's i-th letter, the
  // first tile in tile order showing that letter that an earlier letter did not take (so repeated
  // letters take their tiles in tile order). Fixed for the round.
  const std::vector<int>& hintButtons() const { return hintButtons_; }

  bool pressable(int tile) const;

  // `buttonClicked`: the tile's letter goes on slot `counter`. False, and nothing changes, when
  // the tile is not pressable (used, pre-placed, or not a tile).
  bool type(int tile);
  // A letter typed on the keyboard from the word's start passes over the free letters placed
  // there, as far as it matches them, so typing the whole word enters what tapping the rest
  // would (it pressed another tile showing the free letter instead). True when `letter` was taken
  // as the next free letter; a tile pressed, a backspace or a hint ends the passing.
  bool typeOverFreeLetter(char letter);
  // `backspaceClicked`: takes back the last typed letter (never the pre-placed last letter);
  // false when nothing is typed.
  bool backspace();
  // `clearClicked`: empties every slot, then gives the free letters again.
  void clear();

  // `counter`: the slots filled in order from the first. With the last letter pre-placed it
  // counts that slot once the slots before it are all filled (counter jumps from n - 2 to n).
  int counter() const;
  bool full() const { return counter() == size(); }
  // `placesPicked`: the tiles of slots 0 .. counter - 1, in slot order.
  std::vector<int> placesPicked() const;
  // The tile whose letter sits pre-placed on the last slot, if a level gave it.
  std::optional<int> preplacedLast() const { return preplacedLast_; }
  // The letter shown on `slot`, or nullopt for an empty slot.
  std::optional<char> slotLetter(int slot) const;
  // `answer`: the letters of slots 0 .. counter - 1 ("" when none).
  std::string answer() const;

  struct HintStep {
    int kept = 0;      // typed letters kept: the correct start of the answer
    int returned = 0;  // typed letters taken back, from the last
    std::optional<int> placedTile;  // the help tile whose letter went on the next slot
    bool complete = false;          // every slot is filled: hide the hint button
    bool operator==(const HintStep&) const = default;
  };

  // `hintClicked` (paid for by the caller, see hintPressed): the typed letters that match the
  // word from its start stay, moved onto the help list's tiles (a tile with the same letter used
  // elsewhere is freed); the rest are taken back; then the word's next letter goes on the next
  // slot from its help tile. Leaves counter() == kept + 1 unless the slots are full.
  HintStep hint();
  // `hintsClicked`, the conundrum's simple hint (paid for by the caller): the word's letter at
  // slot `counter` goes on that slot without checking the letters typed before it, from its help
  // tile, or from another free tile showing it when the player used the help tile elsewhere. When
  // no free tile shows that letter (the player typed it in a wrong place) it works as hint(), so
  // a paid press always places a correct letter.
  HintStep simpleHint();

 private:
  void giveFreeLetters();
  bool free(int tile) const;

  std::string word_;
  std::string tiles_;
  FreeLetters freeLetters_;
  std::vector<int> hintButtons_;
  std::vector<int> typed_;  // the tiles of the typed slots 0 .. typed_.size() - 1
  std::optional<int> preplacedLast_;
  int freeAhead_ = 0;  // the free letters at the start the keyboard has not passed over yet
};

// The paid presses, 10 coins each. nullopt when the player has fewer coins: the scene opens the
// coin-shortage dialog (which stops the clock) and nothing else changes. A press that can change
// nothing (every slot filled with the word itself) is not charged.
struct PaidHint {
  int totalCoins = 0;  // the balance after paying; store it as "totalCoins"
  AnagramEntry::HintStep step;
};
std::optional<PaidHint> hintPressed(AnagramEntry& entry, int totalCoins);
std::optional<PaidHint> simpleHintPressed(AnagramEntry& entry, int totalCoins);

}  // namespace quorvalle::anagrams
