/*
 * Holds the typed word as a list of tile indices and derives both its letters and the free tiles
 * from that list. Typing, backspace, clear, shuffle and hint all work by changing it. The
 * functions after the class charge coins before they touch the entry, decide which buttons are
 * offered, and pick the texts shown once the round is over.
 */
#include "rounds/letters/word_entry.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace quorvalle::letters {

// tiles_ copies the member, not the parameter, which has been moved from by then; this relies on
// selectedLetters_ being declared first.
WordEntry::WordEntry(std::string selectedLetters)
    : selectedLetters_(std::move(selectedLetters)), tiles_(selectedLetters_) {
  assert(tiles_.size() <= 9 && "a round has nine tiles");
}

bool WordEntry::pressable(int tile) const {
  if (tile < 0 || tile >= tiles()) return false;
  return std::find(placesPicked_.begin(), placesPicked_.end(), tile) == placesPicked_.end();
}

bool WordEntry::type(int tile) {
  if (!pressable(tile)) return false;
  placesPicked_.push_back(tile);
  return true;
}

bool WordEntry::backspace() {
  if (placesPicked_.empty()) return false;
  placesPicked_.pop_back();
  return true;
}

void WordEntry::clear() { placesPicked_.clear(); }

std::string WordEntry::word() const {
  std::string w;
  for (int tile : placesPicked_) w += tiles_[size_t(tile)];
  return w;
}

void WordEntry::shuffle(const rounds::RangeDraw& draw) {
  // The picked indices refer to the old arrangement and would spell other letters once the tiles
  // change.
  clear();
  std::string rest = selectedLetters_;
  for (size_t i = 0; i < tiles_.size(); ++i) {
    // The upper bound is exclusive: nine letters left allow 0 to 8, and the last draw can only
    // give 0.
    const int at = draw(0, int(rest.size()));
    assert(at >= 0 && size_t(at) < rest.size() && "draw outside the remaining letters");
    tiles_[i] = rest[size_t(at)];
    rest.erase(size_t(at), 1);
  }
}

// For tiles "TARCA" and the word "CART" the result is 3, 1, 2, 0. A second A in the word would get
// tile 4. The result is shorter than the word when a letter runs out.
std::vector<int> WordEntry::hintButtons(std::string_view hintedWord) const {
  std::vector<int> tilesFor;
  std::vector<bool> taken(tiles_.size(), false);
  for (char letter : hintedWord) {
    size_t t = 0;
    while (t < tiles_.size() && (taken[t] || tiles_[t] != letter)) ++t;
    if (t == tiles_.size()) break;  // the tiles cannot spell the rest
    taken[t] = true;
    tilesFor.push_back(int(t));
  }
  return tilesFor;
}

WordEntry::HintStep WordEntry::hint(std::string_view hintedWord) {
  HintStep step;
  if (hintedWord.empty()) {
    step.complete = counter() == 0;
    return step;
  }
  const std::vector<int> map = hintButtons(hintedWord);
  const std::string typed = word();
  // With tiles "TARCA", "CAT" typed and "CART" hinted, two letters are kept and one is returned;
  // tile 2 then adds R, giving "CAR", not yet complete.
  while (size_t(step.kept) < typed.size() && size_t(step.kept) < map.size() &&
         typed[size_t(step.kept)] == hintedWord[size_t(step.kept)])
    ++step.kept;
  // Must come before the reassignment below, which would cut the extra letters: "CARTS" typed for
  // "CART" returns here, with complete false because five letters are not four.
  if (size_t(step.kept) == hintedWord.size()) {
    // The typed word already starts with the whole hinted word: nothing to correct or place, and
    // letters typed beyond it stay where they are.
    step.complete = size_t(counter()) == hintedWord.size();
    return step;
  }
  step.returned = counter() - step.kept;
  // The loop above stops at map.size(), so the map holds at least `kept` entries.
  placesPicked_.assign(map.begin(), map.begin() + step.kept);
  if (size_t(step.kept) < map.size()) {
    step.placedTile = map[size_t(step.kept)];
    placesPicked_.push_back(*step.placedTile);
  }
  step.complete = size_t(counter()) == hintedWord.size();
  return step;
}

std::optional<PaidHint> hintPressed(WordEntry& entry, int totalCoins, std::string_view hintedWord) {
  const std::optional<int> left = rounds::spendCoins(totalCoins, rounds::kHintCost);
  if (!left) return std::nullopt;
  return PaidHint{*left, entry.hint(hintedWord)};
}

std::optional<int> shufflePressed(WordEntry& entry, int totalCoins, const rounds::RangeDraw& draw) {
  const std::optional<int> left = rounds::spendCoins(totalCoins, rounds::kShuffleCost);
  if (left) entry.shuffle(draw);
  return left;
}

bool hintOfferedAtRoundStart(int bestWordLength, const core::PlayMode& mode) {
  return bestWordLength > 7 && !mode.postedGameOrDailyChallenge();
}

bool hintOfferedDuringRound(int bestWordLength, const core::PlayMode& mode, bool hintHasBeenClicked) {
  return bestWordLength > 6 && !mode.postedGameOrDailyChallenge() && !hintHasBeenClicked;
}

bool postButtonOffered(const core::PlayMode& mode, bool networkReachable, bool hintHasBeenClicked) {
  return !mode.playingMultiplayer() && !mode.postedGameOrDailyChallenge() && networkReachable && !hintHasBeenClicked;
}

bool LoggedWords::logword(std::string word) {
  if (word.empty() || count() >= kMost) return false;
  words_.push_back(std::move(word));
  return true;
}

std::string LoggedWords::buttonText(int i) const {
  return word(i) + " " + std::to_string(word(i).size());
}

std::optional<std::string> definitionText(std::string_view word,
                                          std::span<const std::string_view> wordlist,
                                          std::span<const std::string_view> deflist) {
  if (word.empty()) return std::nullopt;
  // The position found here is the only link between the lists, so their lines must stay in step.
  const auto at = std::find(wordlist.begin(), wordlist.end(), word);
  const size_t position = size_t(at - wordlist.begin());
  if (at == wordlist.end() || position >= deflist.size() || deflist[position].empty())
    return std::string(kNoDefinitionFound);
  return std::string(deflist[position]);
}

std::string bestWordAfterRound(const LettersSearchResult& search, std::string_view deviceAnswer) {
  std::string best(deviceAnswer);
  // Longer lengths come later and overwrite shorter ones; a find of three letters or fewer never
  // replaces the device's answer.
  for (int length = 4; length <= kLongestSearchWord; ++length)
    if (!search.word(length).empty()) best = search.word(length);
  return best;
}

std::string bestWordLabel(std::string_view bestWord) {
  return std::string(bestWord) + " : " + std::to_string(bestWord.size());
}

}  // namespace quorvalle::letters
