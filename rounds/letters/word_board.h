// WordBoard: the letters round's tiles (`placeN` under `place`) and answer slots (`answerN` in
// `answerArea`) with the word being built on them, and the entry buttons `submit`, `backspace`
// and `clear`. The typing rules are WordEntry (word_entry.h); this part mirrors them onto the
// board. Owned by the letters scene, bound from its bind(); main thread only.
//
//   empty --put--> revealing (reveal: one tile a step) --goLive--> typing --stop--> scored
//   any --reset--> empty
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/script.h"
#include "rounds/common/round_skeleton.h"
#include "rounds/letters/word_entry.h"

namespace quorvalle::letters {

class WordBoard {
 public:
  void bind(engine::Binder& b);

  // The board for a round whose letters are about to be drawn: the tiles, slots and entry
  // buttons show, the buttons waiting for the last tile.
  void prepare();
  // The round's letters, in tile order, none of them revealed yet.
  void put(const std::string& letters);
  // The reveal, one tile a step (the answer area shows with the first): `shown` after each step,
  // `done` after the last.
  void reveal(engine::Script& owner, std::function<void()> shown, std::function<void()> done);
  // Every tile revealed at once (picked letters are already on the board).
  void revealAll();
  // The entry buttons answer taps (once the tiles are revealed).
  void enableButtons();
  // Typing starts: a tile is pressable exactly when it is not part of the word.
  void goLive();
  // The round is over: no more typing, the entry buttons and the tiles go.
  void stop();
  // The round's tiles again after scoring, nothing typed (show the letters).
  void showLetters();
  // Back to an empty board for the next choice.
  void reset();
  void stopReveal() { tiles_.stopReveal(); }

  // A tapped tile types its letter. Returns whether it did.
  bool type(engine::Button& tile);
  void backspace();
  void clear();
  // A logged word picked at the end of the round fills the slots instead of the typed word.
  void choose(std::string word);
  bool chosen() const { return chosen_.has_value(); }
  // The word the round scores: the logged word picked, else the word typed.
  std::string word() const;

  void showPlace(bool on);
  rounds::TileBoard& tiles() { return tiles_; }
  WordEntry* entry() { return entry_ ? &*entry_ : nullptr; }
  // Mirrors the word being built onto the tiles and slots.
  void refresh();

 private:
  rounds::TileBoard tiles_;
  std::optional<WordEntry> entry_;
  std::optional<std::string> chosen_;
  int revealed_ = 0;  // tiles shown with their available look
  bool live_ = false;
  engine::SceneObject* place_ = nullptr;
  engine::SceneObject* submit_ = nullptr;
  engine::SceneObject* backspace_ = nullptr;
  engine::SceneObject* clear_ = nullptr;
};

}  // namespace quorvalle::letters
