#include "rounds/numbers/calculation_search.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "rounds/numbers/calculation.h"

namespace quorvalle::numbers {

int numbersMark(long long target, long long value) {
  const long long d = target > value ? target - value : value - target;
  if (d == 0) return 10;
  if (d <= 5) return 7;
  if (d <= 10) return 5;
  return 0;
}

namespace {

constexpr std::array<char, 4> kSigns{'*', '/', '+', '-'};  // `signs`, the order they are tried in

// One whole positive calculation kept for the next length. Its text is rebuilt only for a best:
// at length 2 "(" tile sign other ")", above it "(" tile sign (the entry `from` of the length
// below) ")".
struct Entry {
  int64_t value;
  uint32_t from;    // length 2: the other tile; above: the index in the list of the length below
  uint8_t tile;     // the single number on the left
  uint8_t sign;     // index into kSigns
  uint8_t blocked;  // bit t: tile t's decimal text occurs in this entry's text
};

// One candidate, judged as the player's calculation is: exact arithmetic and the whole-positive
// rule. The single number on the left and the kept entry on the right are both whole, so the
// exact step on whole numbers decides (a division with a remainder is never whole).
bool apply(int64_t left, int sign, int64_t right, int64_t& out) {
  std::optional<int64_t> value;
  switch (sign) {  // a constant sign for each call, so the step's own switch folds away
    case 0: value = wholeStep(left, kSigns[0], right); break;
    case 1: value = wholeStep(left, kSigns[1], right); break;
    case 2: value = wholeStep(left, kSigns[2], right); break;
    default: value = wholeStep(left, kSigns[3], right); break;
  }
  if (!value || !isWholePositive({*value, 1})) return false;
  out = *value;
  return true;
}

class Search {
 public:
  Search(const PickedNumbers& tiles, int target, std::stop_token stop,
         const std::function<void(const CalculationSearchResult&)>& onImproved)
      : tiles_(tiles), target_(target), stop_(std::move(stop)), onImproved_(onImproved) {
    for (size_t t = 0; t < tiles.size(); ++t) text_[t] = std::to_string(tiles[t]);
    // A tile's text occurs in an entry exactly when it occurs in the text of one of the entry's
    // numbers: digits in an entry's text are only ever the digits of its numbers, cut apart by
    // signs and brackets.
    for (size_t j = 0; j < tiles.size(); ++j)
      for (size_t i = 0; i < tiles.size(); ++i)
        if (text_[j].find(text_[i]) != std::string::npos) blockers_[j] |= uint8_t(1u << i);
  }

  CalculationSearchResult run() {
    if (!lengthTwo() && !stopped()) {
      for (int length = 3; length <= kLongestCalculationLength; ++length) {
        if (longer(length)) break;
      }
    }
    result_.finished = true;
    return result_;
  }

 private:
  bool stopped() const { return stop_.stop_requested(); }

  std::string entryText(int length, uint32_t index) const {
    const Entry& e = lists_[size_t(length)][index];
    std::string text = "(" + text_[e.tile] + kSigns[e.sign];
    text += length == 2 ? text_[e.from] : entryText(length - 1, e.from);
    return text + ")";
  }

  // Weighs one whole positive candidate; true when it hit the target. `text` builds its text.
  template <class Text>
  bool weigh(int64_t value, int length, const Text& text) {
    if (value < int64_t(target_) - 10 || value > int64_t(target_) + 10) return false;
    const int64_t d = std::llabs(int64_t(target_) - value);
    if (d != 0 && d >= result_.bestNumberSoFar) return false;
    result_.bestResult = text();
    result_.bestTotal = int(value);
    if (d == 0) {
      result_.finished = true;
    } else {
      result_.bestNumberSoFar = int(d);
    }
    if (length >= kShortestTracked)
      lengthBest(length) = {result_.bestResult, result_.bestTotal, numbersMark(target_, value)};
    if (onImproved_) onImproved_(result_);
    return d == 0;
  }

  LengthBest& lengthBest(int length) { return result_.lengths[size_t(length - kShortestTracked)]; }

  bool lengthTwo() {
    std::vector<Entry>& list = lists_[2];
    for (uint8_t i = 0; i < kRoundNumbers; ++i) {
      for (uint8_t j = 0; j < kRoundNumbers; ++j) {
        if (j == i) continue;
        for (uint8_t s = 0; s < kSigns.size(); ++s) {
          int64_t value = 0;
          if (!apply(tiles_[i], s, tiles_[j], value)) continue;
          const auto text = [&] { return text_[i] + kSigns[s] + text_[j]; };
          if (weigh(value, 2, text)) return true;
          list.push_back({value, j, i, s, uint8_t(blockers_[i] | blockers_[j])});
        }
      }
    }
    return false;
  }

  // One length from 3 to 6; true when the search ends here (an exact hit or a stop).
  bool longer(int length) {
    const std::vector<Entry>& below = lists_[size_t(length - 1)];
    const bool keep = length < kLongestCalculationLength;
    std::vector<Entry>* list = keep ? &lists_[size_t(length)] : nullptr;
    if (keep) list->reserve(below.size() * 24);
    for (uint8_t n = 0; n < kRoundNumbers; ++n) {
      if (stopped()) return true;
      const uint8_t bit = uint8_t(1u << n);
      const int64_t left = tiles_[n];
      for (uint8_t s = 0; s < kSigns.size(); ++s) {
        if (stopped()) return true;
        for (uint32_t k = 0; k < below.size(); ++k) {
          if (stopped()) return true;
          const Entry& e = below[k];
          if (e.blocked & bit) continue;
          int64_t value = 0;
          if (!apply(left, s, e.value, value)) continue;
          const auto text = [&] { return text_[n] + kSigns[s] + entryText(length - 1, k); };
          if (weigh(value, length, text)) return true;
          if (keep) list->push_back({value, k, n, s, uint8_t(e.blocked | blockers_[n])});
        }
      }
    }
    return false;
  }

  const PickedNumbers& tiles_;
  const int target_;
  const std::stop_token stop_;
  const std::function<void(const CalculationSearchResult&)>& onImproved_;
  std::array<std::string, kRoundNumbers> text_;
  std::array<uint8_t, kRoundNumbers> blockers_{};
  std::array<std::vector<Entry>, kLongestCalculationLength> lists_;  // [2] .. [5] are used
  CalculationSearchResult result_;
};

}  // namespace

CalculationSearchResult findCalculations(
    const PickedNumbers& pickedNumbers, int target, std::stop_token stop,
    const std::function<void(const CalculationSearchResult&)>& onImproved) {
  if (!std::all_of(pickedNumbers.begin(), pickedNumbers.end(), isTileNumber)) {
    CalculationSearchResult none;
    none.finished = true;
    return none;
  }
  return Search(pickedNumbers, target, std::move(stop), onImproved).run();
}

// ---- The search thread ----

CalculationSearch::~CalculationSearch() { stop(); }

void CalculationSearch::start(const PickedNumbers& pickedNumbers, int target) {
  thread_.start([pickedNumbers, target](std::stop_token stopToken, const auto& publish) {
    publish(findCalculations(pickedNumbers, target, stopToken, publish));
  });
}

}  // namespace quorvalle::numbers
