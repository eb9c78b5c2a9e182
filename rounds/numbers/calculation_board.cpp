/*
 * Mirrors a CalculationEntry, which holds the state of the calculation, onto scene objects that
 * bind() looks up, so bind() has to run before anything else. prepare() creates the entry,
 * goLive() opens it for taps and stop() closes it, while reset() destroys it. Presses and edits go
 * to the entry and mostly leave the screen alone; refresh() then redraws tiles, signs, part
 * results and lines from it. Without an entry the editing methods do nothing, so a late tap is
 * harmless.
 */
#include "rounds/numbers/calculation_board.h"

#include <cstdlib>

#include "engine/scene_object.h"
#include "rounds/common/round_board.h"
#include "rounds/numbers/numbers_flow.h"

namespace quorvalle::numbers {

namespace {

using namespace rounds::board;

// Positions within signs_. The places between them, 1 to 4, are operators, and press() reads their
// character from the label.
constexpr int kPlaceOpen = 0, kPlaceClose = 5;

// Compares addresses, not names or labels. The -1 for a stranger lets press() try one board after
// another.
int indexOf(const std::vector<engine::SceneObject*>& objects, const engine::SceneObject* o) {
  for (size_t i = 0; i < objects.size(); ++i)
    if (objects[i] == o) return int(i);
  return -1;
}

}  // namespace

void CalculationBoard::bind(engine::Binder& b) {
  tiles_.bind(b, "answer", kRoundNumbers, "", 0);
  signs_.bind(b, "place", kRoundNumbers, "", 0);
  parts_.bind(b, "partNumber", kMostPartResults, "", 0);
  place_ = &b.object("place");
  calculations_ = &b.text("calculations");
  answer_ = &b.text("answer");
  fractions_ = &b.text("fractions");
  partCalculate_ = &b.object("partCalculateButton");
  applyBrackets_ = &b.object("applyBracketsButton");
  logCalculate_ = &b.object("logCalculateButton");
  submit_ = &b.object("submit");
  backspace_ = &b.object("backspace");
  clear_ = &b.object("clear");
}

void CalculationBoard::prepare(const NumberDraw& draw, int target) {
  show(place_, true);
  tiles_.showTiles(true);
  signs_.showTiles(true);
  for (auto* o : {submit_, backspace_, clear_}) {
    setEnabled(o, true);
    setPressable(o, false);  // pressable once the sixth tile is revealed
  }
  std::array<std::string, kRoundNumbers> numbers;
  for (int i = 0; i < kRoundNumbers; ++i) numbers[size_t(i)] = std::to_string(draw.pickedNumbers[size_t(i)]);
  for (int i = 0; i < kRoundNumbers; ++i) setLabel(&tiles_.tile(i), numbers[size_t(i)]);
  // Replaces the entry of an earlier round, if there is one. It gets the same strings as the
  // labels, so tile i means the same number in both.
  entry_.emplace(numbers, target);
  revealed_ = 0;
  live_ = false;
}

// Leaves revealed_ alone: refresh() gives a tile its available look only once setRevealed() has
// counted it.
void CalculationBoard::reveal(engine::Script& owner, std::function<void(int)> shown, std::function<void()> done) {
  tiles_.reveal(owner, std::move(shown), std::move(done), kRevealFirst, kRevealEvery);
}

void CalculationBoard::goLive() {
  for (auto* o : {submit_, backspace_, clear_}) setPressable(o, true);
  live_ = true;
}

// Keeps entry_, so its calculation can still be read through entry(). With live_ false, refresh()
// offers no button and makes nothing pressable.
void CalculationBoard::stop() {
  tiles_.stopReveal();
  live_ = false;
  fractions_->string = "";
  for (auto* o : {partCalculate_, applyBrackets_, logCalculate_}) show(o, false);
  for (auto* o : {partCalculate_, applyBrackets_, logCalculate_, submit_, backspace_, clear_}) setPressable(o, false);
  show(place_, false);
}

void CalculationBoard::showNumbers() {
  show(place_, true);
  for (auto* t : tiles_.tiles()) {
    show(t, true);
    setLook(*t, true);
    setPressable(t, false);
  }
  signs_.showTiles(false);
  parts_.showTiles(false);
}

void CalculationBoard::showPlace(bool on) { show(place_, on); }

void CalculationBoard::reset() {
  tiles_.stopReveal();
  entry_.reset();
  revealed_ = 0;
  live_ = false;
  for (auto* t : tiles_.tiles()) {
    setLabel(t, "");
    show(t, false);
  }
  show(place_, false);
}

int CalculationBoard::tileIndex(const engine::SceneObject& o) const { return indexOf(tiles_.tiles(), &o); }

// Doesn't test live_: whether a press is allowed shows only in the pressable flags that refresh()
// sets.
void CalculationBoard::press(const engine::SceneObject& o) {
  if (!entry_) return;
  if (const int tile = tileIndex(o); tile >= 0) {
    entry_->press({EntryPress::tile, tile});
  } else if (const int place = indexOf(signs_.tiles(), &o); place >= 0) {
    if (place == kPlaceOpen) entry_->press({EntryPress::open});
    else if (place == kPlaceClose) entry_->press({EntryPress::close});
    else entry_->press({EntryPress::sign, 0, label(&o).empty() ? '+' : label(&o)[0]});
  } else if (const int part = indexOf(parts_.tiles(), &o); part >= 0) {
    entry_->pressPart(part);
  }
}

// Success is read from the number of part results: going from 1 to 2 returns true, staying at 1
// returns false.
bool CalculationBoard::partCalculate() {
  if (!entry_) return false;
  const size_t before = entry_->parts().size();
  entry_->partCalculate();
  return entry_->parts().size() > before;
}

void CalculationBoard::applyBrackets() {
  if (!entry_) return;
  entry_->applyBrackets();
  // Written at once, so calculationText() is current before the next refresh().
  calculations_->string = entry_->calculationLine();
}

std::optional<CalculationEntry::Saved> CalculationBoard::logCalculation() {
  if (!entry_) return std::nullopt;
  return entry_->logCalculation();
}

void CalculationBoard::backspace() {
  if (entry_) entry_->backspace();
}

void CalculationBoard::clear() {
  if (entry_) entry_->clear();
}

// Both copies have to change: number() and numbers() read the label, while the calculation uses
// the entry's tile.
void CalculationBoard::setNumber(int tile, const std::string& number) {
  setLabel(&tiles_.tile(tile), number);
  if (entry_) entry_->setTile(tile, number);
}

// An emptied label, as after reset(), gives 0.
int CalculationBoard::number(int tile) const { return std::atoi(label(&tiles_.tile(tile)).c_str()); }

std::vector<std::string> CalculationBoard::numbers() const {
  std::vector<std::string> t;
  for (auto* o : tiles_.tiles()) t.push_back(label(o));
  return t;
}

void CalculationBoard::refresh(bool swapping, int awayFromTarget) {
  const bool on = live();
  for (int i = 0; i < kRoundNumbers; ++i) {
    if (!entry_) {
      tiles_.setTileLook(i, false, false);
      continue;
    }
    const bool used = entry_->tileUsed(i);
    setEnabled(&tiles_.tile(i), !used);
    // With revealed_ at 3, tiles 0 to 2 look available unless used, and tiles 3 to 5 don't yet.
    // During a swap even a used tile can be pressed, since its number may be the one to replace.
    tiles_.setTileLook(i, i < revealed_ && !used, on && (swapping || entry_->tilePressable(i)));
  }
  for (int i = 0; i < kRoundNumbers; ++i) {
    const bool allowed = !entry_ ? false
                         : i == kPlaceOpen  ? entry_->openPressable()
                         : i == kPlaceClose ? entry_->closePressable()
                                            : entry_->signsPressable();
    signs_.setTileLook(i, true, on && !swapping && allowed);
  }
  for (int i = 0; i < kMostPartResults; ++i) {
    engine::SceneObject& part = parts_.tile(i);
    // A used part result disappears but keeps its index, so the later ones stay in their places.
    const bool made = entry_ && i < int(entry_->parts().size()) && !entry_->parts()[size_t(i)].used;
    show(&part, made);
    if (made) setLabel(&part, entry_->parts()[size_t(i)].text);
    parts_.setTileLook(i, made, on && !swapping && made && entry_->partPressable(i));
  }
  calculations_->string = entry_ ? entry_->calculationLine() : "";
  answer_->string = entry_ ? entry_->answerLine() : "";
  fractions_->string = entry_ ? entry_->notice() : "";
  // live() includes the check that entry_ holds a value, so testing `on` first guards the
  // dereferences here and below.
  const bool offered = on && entry_->partCalculateOffered();
  show(partCalculate_, offered);
  show(applyBrackets_, offered);
  show(logCalculate_, offered && entry_->logOffered(awayFromTarget));
}

}  // namespace quorvalle::numbers
