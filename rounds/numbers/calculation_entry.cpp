#include "rounds/numbers/calculation_entry.h"

#include <cstdlib>
#include <utility>

#include "rounds/numbers/calculation.h"

namespace quorvalle::numbers {

CalculationEntry::CalculationEntry(std::array<std::string, kRoundNumbers> tiles, int target)
    : tiles_(std::move(tiles)), target_(target) {}

void CalculationEntry::setTile(int index, std::string text) { tiles_[size_t(index)] = std::move(text); }

std::string CalculationEntry::pressText(const EntryPress& p) const {
  switch (p.kind) {
    case EntryPress::tile: return tiles_[size_t(p.tileIndex)];
    case EntryPress::sign: return std::string(1, p.op);
    case EntryPress::open: return "(";
    case EntryPress::close: return ")";
  }
  return {};
}

bool CalculationEntry::tilePressable(int i) const { return !afterNumber_ && !tileUsed_[size_t(i)]; }

bool CalculationEntry::partPressable(int part) const {
  return !afterNumber_ && part >= 0 && part < int(parts_.size()) && !parts_[size_t(part)].used;
}

bool CalculationEntry::logOffered(int awayFromTarget) const {
  if (answer_.empty()) return false;
  const long long v = std::atoll(answer_.c_str());
  return v != target_ && std::llabs(target_ - v) < awayFromTarget;
}

// A tile is out of play while it is in the calculation or in a part result not yet used (a used
// part's presses are in the calculation itself).
void CalculationEntry::rebuildUsage() {
  tileUsed_ = {};
  auto mark = [this](const std::vector<EntryPress>& ps) {
    for (const EntryPress& p : ps)
      if (p.kind == EntryPress::tile) tileUsed_[size_t(p.tileIndex)] = true;
  };
  for (const PartResult& part : parts_)
    if (!part.used) mark(part.presses);
  mark(presses_);
}

void CalculationEntry::append(const EntryPress& p) {
  presses_.push_back(p);
  line_ += pressText(p);
  switch (p.kind) {
    case EntryPress::tile:
      tileUsed_[size_t(p.tileIndex)] = true;
      afterNumber_ = true;
      break;
    case EntryPress::sign:
      afterNumber_ = false;
      break;
    case EntryPress::open:
      bracketOpened_ += 1;
      afterNumber_ = false;
      break;
    case EntryPress::close:
      bracketOpened_ -= 1;
      afterNumber_ = true;
      break;
  }
  offerPart_ = false;
}

bool CalculationEntry::press(const EntryPress& p) {
  const bool allowed = p.kind == EntryPress::tile    ? p.tileIndex >= 0 && p.tileIndex < kRoundNumbers &&
                                                            tilePressable(p.tileIndex)
                       : p.kind == EntryPress::sign  ? signsPressable()
                       : p.kind == EntryPress::open  ? openPressable()
                                                     : closePressable();
  if (!allowed) return false;
  notice_.clear();
  append(p);
  if (afterNumber_ && bracketOpened_ == 0) evaluate();
  return true;
}

bool CalculationEntry::pressPart(int part) {
  if (!partPressable(part)) return false;
  notice_.clear();
  PartResult& r = parts_[size_t(part)];
  r.used = true;
  // The part's presses enter the calculation; its text is the bracketed calculation itself.
  for (const EntryPress& p : r.presses) append(p);
  if (bracketOpened_ == 0) evaluate();
  return true;
}

// Entering a complete calculation: its value, or the whole entry cleared when it is no result.
void CalculationEntry::evaluate() {
  const std::optional<int64_t> v = calculationResult(line_);
  if (!v) {
    clear();
    notice_ = std::string(kNoFractionsNotice);
    return;
  }
  answer_ = std::to_string(*v);
  offerPart_ = true;
}

void CalculationEntry::partCalculate() {
  if (int(parts_.size()) == kMostPartResults) return;
  offerPart_ = false;
  const std::optional<int64_t> v = bracketOpened_ == 0 ? calculationResult(line_) : std::nullopt;
  if (!v) {
    clear();
    notice_ = std::string(kNoFractionsNotice);
    return;
  }
  PartResult part{"(" + line_ + ")", std::to_string(*v), {}, false};
  part.presses.push_back({EntryPress::open});
  part.presses.insert(part.presses.end(), presses_.begin(), presses_.end());
  part.presses.push_back({EntryPress::close});
  parts_.push_back(std::move(part));
  presses_.clear();
  line_.clear();
  answer_.clear();
  afterNumber_ = false;
  rebuildUsage();
}

// The brackets go into the presses as well as the line, so the line stays the presses' texts: a
// backspace takes out the close bracket, and a part result made of it re-enters with its brackets.
void CalculationEntry::applyBrackets() {
  if (!offerPart_) return;
  presses_.insert(presses_.begin(), EntryPress{EntryPress::open});
  presses_.push_back(EntryPress{EntryPress::close});
  line_ = "(" + line_ + ")";
}

std::optional<CalculationEntry::Saved> CalculationEntry::logCalculation() {
  if (answer_.empty()) return std::nullopt;
  Saved saved{int(std::llabs(target_ - std::atoll(answer_.c_str()))), line_ + "\n : " + answer_};
  clear();
  notice_ = std::string(kSavedAnswerNotice);
  return saved;
}

// Takes the last press back and presses the one before it again: the line is the remaining
// presses' texts, the buttons are as they were after that press, and the calculation is evaluated
// only when what remains is complete. Taking out the last press clears the entry.
void CalculationEntry::backspace() {
  if (presses_.size() <= 1) {
    clear();
    return;
  }
  std::vector<EntryPress> rest = std::move(presses_);
  presses_.clear();
  rest.pop_back();
  const EntryPress last = rest.back();
  rest.pop_back();
  line_.clear();
  answer_.clear();
  notice_.clear();
  bracketOpened_ = 0;
  afterNumber_ = false;
  for (const EntryPress& p : rest) append(p);
  rebuildUsage();
  append(last);
  if (afterNumber_ && bracketOpened_ == 0) evaluate();
}

void CalculationEntry::clear() {
  presses_.clear();
  parts_.clear();
  tileUsed_ = {};
  line_.clear();
  answer_.clear();
  notice_.clear();
  bracketOpened_ = 0;
  afterNumber_ = false;
  offerPart_ = false;
}

}  // namespace quorvalle::numbers
