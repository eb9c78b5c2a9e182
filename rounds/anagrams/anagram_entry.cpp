/*
 * Keeps the answer as a list of tile numbers, typed_, plus an optional tile held for the last
 * slot; the counter, the answer and the free tiles are computed from these two. The constructor
 * fixes hintButtons_, one tile for each letter of the word, and hint() rebuilds the correct start
 * from it. simpleHint() falls back on hint() when no free tile fits. The paid presses settle the
 * coins before they change the entry.
 */
#include "rounds/anagrams/anagram_entry.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "rounds/common/round_rules.h"

namespace quorvalle::anagrams {

FreeLetters freeLettersForLevel(int conundrumLevel) {
  switch (conundrumLevel) {
    case 1: return {2, false};
    case 2: return {1, true};
    case 3: return {1, false};
    case 4: return {0, true};
    default: return {};
  }
}

AnagramEntry::AnagramEntry(std::string word, std::string tileLetters, FreeLetters freeLetters)
    : word_(std::move(word)), tiles_(std::move(tileLetters)), freeLetters_(freeLetters) {
  // The search below relies on this: its inner loop ends only because each letter still has an
  // untaken tile.
  assert(std::is_permutation(word_.begin(), word_.end(), tiles_.begin(), tiles_.end()) &&
         "the tiles must show the word's letters");
  assert(freeLetters_.fromStart >= 0 &&
         freeLetters_.fromStart + (freeLetters_.last ? 1 : 0) <= size() &&
         "more free letters than the word has");
  std::vector<bool> taken(tiles_.size(), false);
  for (char letter : word_) {
    size_t t = 0;
    while (taken[t] || tiles_[t] != letter) ++t;  // a permutation always has one left
    taken[t] = true;
    hintButtons_.push_back(int(t));
  }
  giveFreeLetters();
}

void AnagramEntry::giveFreeLetters() {
  for (int i = 0; i < freeLetters_.fromStart; ++i) hint();
  if (freeLetters_.last && !word_.empty()) preplacedLast_ = hintButtons_.back();
  // Comes after the hint() calls, because hint() sets freeAhead_ to 0.
  freeAhead_ = freeLetters_.fromStart;
}

bool AnagramEntry::free(int tile) const {
  return std::find(typed_.begin(), typed_.end(), tile) == typed_.end() && preplacedLast_ != tile;
}

bool AnagramEntry::pressable(int tile) const {
  return tile >= 0 && tile < size() && !full() && free(tile);
}

bool AnagramEntry::type(int tile) {
  if (!pressable(tile)) return false;
  typed_.push_back(tile);
  freeAhead_ = 0;
  return true;
}

bool AnagramEntry::typeOverFreeLetter(char letter) {
  // The next free letter to pass over: with two free letters, freeAhead_ 2 gives index 0 and
  // freeAhead_ 1 gives index 1. At 0 the test below returns before the word is read.
  const int at = freeLetters_.fromStart - freeAhead_;
  if (freeAhead_ == 0 || word_[size_t(at)] != letter) return false;
  --freeAhead_;
  return true;
}

bool AnagramEntry::backspace() {
  if (typed_.empty()) return false;
  // With the last letter pre-placed on nine tiles this takes counter() from 9 to 7, since the last
  // slot stops counting too.
  typed_.pop_back();
  freeAhead_ = 0;
  return true;
}

void AnagramEntry::clear() {
  typed_.clear();
  preplacedLast_.reset();
  giveFreeLetters();
}

int AnagramEntry::counter() const {
  const int typed = int(typed_.size());
  return preplacedLast_ && typed == size() - 1 ? size() : typed;
}

std::vector<int> AnagramEntry::placesPicked() const {
  std::vector<int> picked = typed_;
  if (preplacedLast_ && counter() == size()) picked.push_back(*preplacedLast_);
  return picked;
}

std::optional<char> AnagramEntry::slotLetter(int slot) const {
  if (slot >= 0 && size_t(slot) < typed_.size()) return tiles_[size_t(typed_[size_t(slot)])];
  if (preplacedLast_ && slot == size() - 1) return tiles_[size_t(*preplacedLast_)];
  return std::nullopt;
}

std::string AnagramEntry::answer() const {
  std::string out;
  for (int tile : placesPicked()) out += tiles_[size_t(tile)];
  return out;
}

AnagramEntry::HintStep AnagramEntry::hint() {
  freeAhead_ = 0;
  HintStep step;
  // Compares letters, not tile numbers, so another tile with the same letter counts as correct.
  // For ABACUSXYZ on tiles XABCAUSYZ, typed tiles 4, 2 (A, B) give kept 2 and become 1, 2; tile 4
  // is then free to serve the second A.
  while (size_t(step.kept) < typed_.size() &&
         tiles_[size_t(typed_[size_t(step.kept)])] == word_[size_t(step.kept)])
    ++step.kept;
  step.returned = int(typed_.size()) - step.kept;
  // The kept start moves onto the help tiles as a whole, so a tile that the kept letters still
  // use is never the one given back.
  typed_.assign(hintButtons_.begin(), hintButtons_.begin() + step.kept);
  if (!full()) {
    // With a pre-placed last letter, not being full means kept is at most size() - 2, so this
    // never picks the pre-placed tile.
    step.placedTile = hintButtons_[size_t(step.kept)];
    typed_.push_back(*step.placedTile);
  }
  step.complete = full();
  return step;
}

AnagramEntry::HintStep AnagramEntry::simpleHint() {
  freeAhead_ = 0;
  HintStep step;
  step.kept = int(typed_.size());
  if (full()) {
    step.complete = true;
    return step;
  }
  const size_t at = typed_.size();
  std::optional<int> tile;
  if (free(hintButtons_[at])) {
    tile = hintButtons_[at];
  } else {
    for (int t = 0; t < size() && !tile; ++t)
      if (tiles_[size_t(t)] == word_[at] && free(t)) tile = t;
  }
  if (!tile) return hint();
  typed_.push_back(*tile);
  step.placedTile = tile;
  step.complete = full();
  return step;
}

namespace {

bool nothingToHint(const AnagramEntry& entry) {
  return entry.full() && entry.answer() == entry.word();
}

template <typename Press>
std::optional<PaidHint> paid(AnagramEntry& entry, int totalCoins, Press press) {
  if (nothingToHint(entry)) return PaidHint{totalCoins, press()};
  // Paying comes before press(), so a shortage leaves the entry as it was.
  const std::optional<int> left = rounds::spendCoins(totalCoins, rounds::kHintCost);
  if (!left) return std::nullopt;
  return PaidHint{*left, press()};
}

}  // namespace

std::optional<PaidHint> hintPressed(AnagramEntry& entry, int totalCoins) {
  return paid(entry, totalCoins, [&] { return entry.hint(); });
}

std::optional<PaidHint> simpleHintPressed(AnagramEntry& entry, int totalCoins) {
  return paid(entry, totalCoins, [&] { return entry.simpleHint(); });
}

}  // namespace quorvalle::anagrams
