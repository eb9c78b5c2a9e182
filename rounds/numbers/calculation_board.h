// CalculationBoard: the numbers round's board while a calculation is built — the six number tiles
// (`answerN` under `place`), the signs (`place0` "(" .. `place5` ")"), the part results
// (`partNumberN`), the calculation and answer lines (`calculations`, `answer`, `fractions`), the
// part-calculation buttons (`partCalculateButton`, `applyBracketsButton`, `logCalculateButton`)
// and the entry buttons `submit`, `backspace`, `clear`. The entry rules are CalculationEntry
// (calculation_entry.h); this part mirrors them onto the board. The number swap borrows the tiles
// while it is open. Owned by the numbers scene, bound from its bind(); main thread only.
//
//   empty --prepare--> revealing (one tile a step) --goLive--> calculating --stop--> scored
//   any --reset--> empty
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/script.h"
#include "rounds/common/round_skeleton.h"
#include "rounds/numbers/calculation_entry.h"
#include "rounds/numbers/number_pools.h"

namespace quorvalle::numbers {

class CalculationBoard {
 public:
  void bind(engine::Binder& b);

  // The board for a drawn round: the numbers on their tiles, none revealed yet, the signs and
  // lines shown and the entry buttons waiting for the last tile.
  void prepare(const NumberDraw& draw, int target);
  // The reveal, one tile a step: `shown(count)` after each, `done` after the last.
  void reveal(engine::Script& owner, std::function<void(int)> shown, std::function<void()> done);
  void setRevealed(int tiles) { revealed_ = tiles; }
  // Entry starts: the entry buttons answer taps.
  void goLive();
  // The round is over: no more entry; the buttons, the lines and the board go.
  void stop();
  // The round's numbers again after scoring, without signs or part results (show the numbers).
  void showNumbers();
  void showPlace(bool on);
  void showSigns(bool on) { signs_.showTiles(on); }
  // Back to an empty board for the next choice.
  void reset();
  void stopReveal() { tiles_.stopReveal(); }

  // A tile's index (0 .. 5), or -1 for any other object.
  int tileIndex(const engine::SceneObject& o) const;
  // A tile, sign or part result pressed.
  void press(const engine::SceneObject& o);
  // The part-calculation buttons. partCalculate() returns whether a part result was made.
  bool partCalculate();
  void applyBrackets();
  // The panel text of the calculation saved, with its distance from the target; nullopt when no
  // answer is shown.
  std::optional<CalculationEntry::Saved> logCalculation();
  void backspace();
  void clear();

  // A swapped number on tile `tile` (the entry's tile with it).
  void setNumber(int tile, const std::string& number);
  int number(int tile) const;
  // The tiles' texts, in tile order.
  std::vector<std::string> numbers() const;
  const std::string& calculationText() const { return calculations_->string; }
  const std::string& answerText() const { return answer_->string; }

  // Mirrors the entry onto the tiles, signs, part results and lines: a button is pressable exactly
  // when the round runs and the entry allows that press; while the swap is open (`swapping`)
  // only the tiles are, to choose the number to swap. `awayFromTarget`: the saved calculation's
  // distance, for the log button.
  void refresh(bool swapping, int awayFromTarget);
  // Whether the entry runs (its buttons answer).
  bool live() const { return live_ && entry_.has_value(); }
  CalculationEntry* entry() { return entry_ ? &*entry_ : nullptr; }
  rounds::TileBoard& tiles() { return tiles_; }

 private:
  rounds::TileBoard tiles_;  // the number tiles
  rounds::TileBoard signs_;
  rounds::TileBoard parts_;
  std::optional<CalculationEntry> entry_;
  int revealed_ = 0;  // tiles shown with their available look
  bool live_ = false;
  engine::SceneObject* place_ = nullptr;
  engine::Text* calculations_ = nullptr;
  engine::Text* answer_ = nullptr;
  engine::Text* fractions_ = nullptr;
  engine::SceneObject* partCalculate_ = nullptr;
  engine::SceneObject* applyBrackets_ = nullptr;
  engine::SceneObject* logCalculate_ = nullptr;
  engine::SceneObject* submit_ = nullptr;
  engine::SceneObject* backspace_ = nullptr;
  engine::SceneObject* clear_ = nullptr;
};

}  // namespace quorvalle::numbers
