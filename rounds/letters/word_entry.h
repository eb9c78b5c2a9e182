// Word entry on the nine tiles of a letters round: typing, backspace, clear, the tile shuffle and
// the hint (`prefixRepairHint`), with which tiles are pressable; plus the logged words, the
// definition lookup and the device's longest word after the round. The letters scene owns one
// WordEntry per round and mirrors it onto the tiles and answer slots. Main thread.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rounds/common/range_draw.h"
#include "rounds/common/round_rules.h"
#include "core/play_mode.h"
#include "rounds/letters/word_search.h"

namespace quorvalle::letters {

// The word being built on the tiles. A tile is pressable exactly when it is not part of that word:
// availability is derived from the word, never kept beside it, so whatever typing, backspaces,
// clears, shuffles and hints did, no tile serves the word twice and no letter is used more often
// than the tiles hold it. (While no round runs the scene makes no tile pressable at all.)
class WordEntry {
 public:
  // `selectedLetters`: the round's letters, the tiles' letters in tile order (at most nine).
  explicit WordEntry(std::string selectedLetters);

  // The letter each tile shows now (a shuffle rearranges them; `selectedLetters` stays).
  const std::string& tileLetters() const { return tiles_; }
  int tiles() const { return int(tiles_.size()); }

  bool pressable(int tile) const;

  // `buttonClicked`: the tile's letter goes on the next answer slot. False, and nothing changes,
  // when the tile is not pressable (or not a tile).
  bool type(int tile);
  // `backspaceClicked`: takes back the last letter; false when nothing is typed.
  bool backspace();
  // `clearClicked`: takes back the whole word.
  void clear();

  // `counter`: letters typed; `placesPicked`: the tiles used, in typing order.
  int counter() const { return int(placesPicked_.size()); }
  const std::vector<int>& placesPicked() const { return placesPicked_; }
  // The typed word, as the answer slots 0 .. counter - 1 show it.
  std::string word() const;

  // `shuffle` (paid for by the caller): clears the word, then tile i = 0 .. 8 shows the letter at
  // draw(0, rest size) of the rest of `selectedLetters`, which is then taken out of the rest.
  void shuffle(const rounds::RangeDraw& draw);

  struct HintStep {
    int kept = 0;      // typed letters kept: the typed word's longest common start with the hint
    int returned = 0;  // typed letters taken back, from the end, as backspace does
    std::optional<int> placedTile;  // the tile whose letter went on the next slot
    bool complete = false;          // the whole hinted word is on the slots: hide the hint button
  };

  // One hint press (`hintClicked`, paid for by the caller) for `hintedWord`, the device's best
  // word at the press. Each letter of the hinted word is assigned the first tile carrying it that
  // an earlier letter did not take (`hintButtons`), rebuilt on every press so that it always fits
  // the word and tiles of that press. The typed word's correct start stays, moved onto those tiles
  // (a typed tile with the same letter elsewhere is released and the hint's tile takes its place);
  // the rest is taken back; then the next letter of the hinted word goes on the next slot from
  // its tile. A typed word that already starts with the whole hinted word is left as it is. A
  // hinted word the tiles cannot spell is placed as far as they can; "" changes nothing.
  HintStep hint(std::string_view hintedWord);

 private:
  std::vector<int> hintButtons(std::string_view hintedWord) const;

  std::string selectedLetters_;
  std::string tiles_;
  std::vector<int> placesPicked_;
};

// The paid presses. Each returns nullopt when it costs more coins than the player has: the scene
// then opens the coin-shortage dialog and nothing else changes (the word, the tiles, and for the
// hint also `hintHasBeenClicked` and `hintedWord`, which the scene sets only when paid).
struct PaidHint {
  int totalCoins = 0;  // the balance after paying; store it
  WordEntry::HintStep step;
};
std::optional<PaidHint> hintPressed(WordEntry& entry, int totalCoins, std::string_view hintedWord);
// The balance after paying for the shuffle, which has rearranged the tiles.
std::optional<int> shufflePressed(WordEntry& entry, int totalCoins, const rounds::RangeDraw& draw);

// Whether the hint button is offered: at the round start when the device already has a word of
// more than seven letters, and during the round (until the hint is used) at more than six; never
// in a posted game or a daily challenge. `mode`: the round's (PlayMode::forRound).
bool hintOfferedAtRoundStart(int bestWordLength, const core::PlayMode& mode);
bool hintOfferedDuringRound(int bestWordLength, const core::PlayMode& mode, bool hintHasBeenClicked);

// The post button after a round: not in a live match, a posted game or a daily challenge, only when
// the network is reachable and the hint was not used.
bool postButtonOffered(const core::PlayMode& mode, bool networkReachable, bool hintHasBeenClicked);

// The words logged in a round: the log-word button logs up to six, and the end of the round logs
// the word still typed as a seventh at most.
class LoggedWords {
 public:
  static constexpr int kByButton = 6;
  static constexpr int kMost = 7;

  // `logword`: true when `word` was logged; nothing for "" or when seven are logged already.
  bool logword(std::string word);
  // The log-word button stays shown below six logged words.
  bool logWordButtonShown() const { return count() < kByButton; }
  int count() const { return int(words_.size()); }  // `loggedWordCounter`
  // Logged word i and its button's text, word + " " + length ("CART 4"). Requires: i < count().
  const std::string& word(int i) const { return words_[size_t(i)]; }
  std::string buttonText(int i) const;
  void clear() { words_.clear(); }

 private:
  std::vector<std::string> words_;
};

inline constexpr std::string_view kNoDefinitionFound = "No Definition Found";

// The definition panel's text for `word` (`getDefinition`): the line of `deflist` at the word's
// first position in `wordlist`; "No Definition Found" when the word is not listed, when the
// definitions list has no line at that position, or when the line is empty. nullopt for "": the
// panel is not opened.
std::optional<std::string> definitionText(std::string_view word,
                                          std::span<const std::string_view> wordlist,
                                          std::span<const std::string_view> deflist);

// `bestWord` after the round (`showTheLetters`): the device's answer, replaced in turn by each of
// `word4` .. `word9` that is not "" (so the longest of four letters or more that the search
// found, else the answer). Its label is word + " : " + length.
std::string bestWordAfterRound(const LettersSearchResult& search, std::string_view deviceAnswer);
std::string bestWordLabel(std::string_view bestWord);

}  // namespace quorvalle::letters
