#include "rounds/numbers/calculation_entry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "rounds/numbers/calculation.h"

namespace quorvalle::numbers {

namespace {

// The answer line: a whole value in decimal digits.
std::string wholeText(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

}  // namespace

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
  const std::optional<double> v = calculationResult(line_);
  if (!v) {
    clear();
    notice_ = std::string(kNoFractionsNotice);
    return;
  }
  answer_ = wholeText(*v);
  offerPart_ = true;
}

void CalculationEntry::partCalculate() {
  if (int(parts_.size()) == kMostPartResults) return;
  offerPart_ = false;
  const std::optional<double> v = bracketOpened_ == 0 ? calculationResult(line_) : std::nullopt;
  if (!v) {
    clear();
    notice_ = std::string(kNoFractionsNotice);
    return;
  }
  PartResult part{"(" + line_ + ")", wholeText(*v), {}, false};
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

void CalculationEntry::applyBrackets() { line_ = "(" + line_ + ")"; }

std::optional<CalculationEntry::Saved> CalculationEntry::logCalculation() {
  if (answer_.empty()) return std::nullopt;
  Saved saved{int(std::llabs(target_ - std::atoll(answer_.c_str()))), line_ + "\n : " + answer_};
  clear();
  notice_ = std::string(kSavedAnswerNotice);
  return saved;
}

// Takes the last press back; the presses before it are entered again, so the buttons' states
// and the evaluation are what they were at that point.
void CalculationEntry::backspace() {
  if (presses_.empty()) {
    clear();
    return;
  }
  std::vector<EntryPress> rest(presses_.begin(), presses_.end() - 1);
  if (rest.empty()) {
    clear();
    return;
  }
  presses_.clear();
  line_.clear();
  answer_.clear();
  notice_.clear();
  bracketOpened_ = 0;
  afterNumber_ = false;
  offerPart_ = false;
  rebuildUsage();
  for (const EntryPress& p : rest) {
    append(p);
    if (afterNumber_ && bracketOpened_ == 0) evaluate();
  }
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
