/*
 * Draws the six tiles of a round and its target, either through a RangeDraw or from the day and
 * combo round. Both kinds of preset draw run through drawWith, which asks a callback for each
 * index and erases what it takes, leaving the remainders that swapOffer hands out. Daily indices
 * come from dailyPickIndex and depend on pool order and on how many numbers remain, so the order
 * of picks matters. PickMyOwnNumbers takes from its own pools one at a time, and givenNumbers
 * checks numbers that arrive as text.
 */
#include "rounds/numbers/number_pools.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <functional>

namespace quorvalle::numbers {

bool isTileNumber(int value) {
  return std::find(kBigNumbers.begin(), kBigNumbers.end(), value) != kBigNumbers.end() ||
         std::find(kSmallNumbers.begin(), kSmallNumbers.end(), value) != kSmallNumbers.end();
}

std::optional<NumberPreset> presetFromTag(std::string_view tag) {
  if (tag == "06") return NumberPreset::zeroSix;
  if (tag == "15") return NumberPreset::oneFive;
  if (tag == "24") return NumberPreset::twoFour;
  if (tag == "33") return NumberPreset::threeThree;
  if (tag == "42") return NumberPreset::fourTwo;
  return std::nullopt;
}

// The enumerators run from zeroSix = 0 to fourTwo = 4, so the value itself is the count of large
// tiles; reordering them would break this.
int largeNumbers(NumberPreset preset) { return int(preset); }

namespace {

// Only the asserts call it: the optimised builds compile them away.
[[maybe_unused]] bool dailyNumbersChallenge(Challenge c) { return challengeGame(c) == Game::numbers || !hasDayGame(c); }

// C++ % keeps the dividend's sign, so n is added before the second %: -1 with n = 4 gives (-1 + 4)
// % 4 = 3. An n of zero or less gives 0 instead of a division by zero.
int nonNegativeMod(long long value, int n) {
  if (n <= 0) return 0;
  return int(((value % n) + n) % n);
}

// Every pick index comes from `index(large, remaining)`; the draw is the same for random and daily.
NumberDraw drawWith(NumberPreset preset, const std::function<int(bool, int)>& index) {
  std::vector<int> big(kBigNumbers.begin(), kBigNumbers.end());
  std::vector<int> small(kSmallNumbers.begin(), kSmallNumbers.end());
  std::vector<int> tiles;
  const int large = largeNumbers(preset);
  // All four large numbers are taken, so no index is asked for them and the callback runs only
  // twice, for the small ones.
  if (preset == NumberPreset::fourTwo) {
    tiles = {100, 75, 50, 25};
    big.clear();
  } else {
    for (int i = 0; i < large; ++i) {
      // The clamp keeps any index from the callback inside the pool. The pool shrinks with each
      // pick: once 25 is taken, index 0 means 50.
      const int at = std::clamp(index(true, int(big.size())), 0, int(big.size()) - 1);
      tiles.push_back(big[size_t(at)]);
      big.erase(big.begin() + at);
    }
    // Only large numbers are in tiles yet; sorting after the next loop would disturb the small
    // ones' draw order.
    std::sort(tiles.begin(), tiles.end(), std::greater<>());
  }
  while (tiles.size() < size_t(kRoundNumbers)) {
    const int at = std::clamp(index(false, int(small.size())), 0, int(small.size()) - 1);
    tiles.push_back(small[size_t(at)]);
    small.erase(small.begin() + at);
  }
  NumberDraw result;
  std::copy(tiles.begin(), tiles.end(), result.pickedNumbers.begin());
  result.bigNumbersToSwap = std::move(big);
  result.smallNumbersToSwap = std::move(small);
  return result;
}

}  // namespace

NumberPreset dailyPreset(Challenge challenge, int dayOfYear, int comboRound) {
  if (challenge == Challenge::supremeNumbers || challenge == Challenge::advancedSupremeNumbers)
    return NumberPreset::zeroSix;
  // Widened before adding, so the sum cannot overflow int. Day 9 in combo round 2 gives 11 mod 4 =
  // 3, fourTwo.
  switch (nonNegativeMod((long long)dayOfYear + comboRound, 4)) {
    case 0: return NumberPreset::oneFive;
    case 1: return NumberPreset::twoFour;
    case 2: return NumberPreset::threeThree;
    default: return NumberPreset::fourTwo;
  }
}

NumberDraw drawNumbers(NumberPreset preset, const rounds::RangeDraw& draw) {
  return drawWith(preset, [&](bool, int remaining) { return draw(0, remaining); });
}

int dailyPickIndex(NumberPreset preset, bool large, Challenge challenge, int dayOfYear, int comboRound,
                   int remaining) {
  const long long d = dayOfYear, r = comboRound;
  const bool advancedCombo = challenge == Challenge::advancedCombo;
  long long value = d + 3 * r;  // every cell of the other daily kinds
  if (large) {
    // This preset takes one large number from the full pool, hence the 4. Day 10, round 3: 10 + 6
    // = 16 gives index 0 (25) in advanced combo, while 10 + 9 = 19 gives index 3 (100) in the
    // others.
    if (preset == NumberPreset::oneFive) return nonNegativeMod(advancedCombo ? d + 2 * r : d + 3 * r, 4);
    // The value stays the same for both large picks and only `remaining` changes. Day 10, round 1:
    // 13 mod 4 = 1 takes 50, then 13 mod 3 = 1 takes 75 from 25, 75, 100.
    if (advancedCombo && preset == NumberPreset::twoFour) value = d + r + 2;
    if (advancedCombo && preset == NumberPreset::threeThree) value = d + 44 * r;
  } else if (advancedCombo) {
    switch (preset) {
      case NumberPreset::zeroSix: value = d + r + 23; break;
      case NumberPreset::oneFive: value = d + 3 * r; break;
      case NumberPreset::twoFour: value = d + 5 * r; break;
      case NumberPreset::threeThree: value = d + r + 9; break;
      case NumberPreset::fourTwo: value = d + 22 * r; break;
    }
  }
  return nonNegativeMod(value, remaining);
}

NumberDraw drawDailyNumbers(NumberPreset preset, Challenge challenge, int dayOfYear, int comboRound) {
  assert(dailyNumbersChallenge(challenge) && "a daily numbers draw in a letters challenge?");
  return drawWith(preset, [&](bool large, int remaining) {
    return dailyPickIndex(preset, large, challenge, dayOfYear, comboRound, remaining);
  });
}

int roundTarget(std::optional<Challenge> challenge, int dayOfYear, int comboRound, const rounds::RangeDraw& draw) {
  // The draw excludes its upper bound; the + 1 keeps the highest target reachable.
  if (!challenge) return draw(kLowestRandomTarget, kHighestRandomTarget + 1);
  assert(dailyNumbersChallenge(*challenge) && "a numbers target in a letters challenge?");
  switch (*challenge) {
    case Challenge::advancedNumbers: return 999 - 2 * dayOfYear;
    case Challenge::advancedSupremeNumbers: return 986 - dayOfYear;
    default: return 879 - dayOfYear - 50 * comboRound;
  }
}

bool PickMyOwnNumbers::largeAvailable() const { return !done() && largeCounter_ < kMostLarge; }
bool PickMyOwnNumbers::smallAvailable() const { return !done() && smallCounter_ < kMostSmall; }

namespace {
// Needs a non-empty pool, as the clamp's upper bound would otherwise be -1. The callers'
// availability checks ensure it: four picks at most from 4 large numbers, six from 20 small ones.
int takeAt(std::vector<int>& pool, const rounds::RangeDraw& draw) {
  const int at = std::clamp(draw(0, int(pool.size())), 0, int(pool.size()) - 1);
  const int value = pool[size_t(at)];
  pool.erase(pool.begin() + at);
  return value;
}
}  // namespace

std::optional<int> PickMyOwnNumbers::pickLarge(const rounds::RangeDraw& draw) {
  if (!largeAvailable()) return std::nullopt;
  const int value = takeAt(draw_.bigNumbersToSwap, draw);
  // pickCounter_ is both the count taken and the next free tile; done() refuses picks at six,
  // before it could pass the array's end.
  draw_.pickedNumbers[size_t(pickCounter_++)] = value;
  ++largeCounter_;
  return value;
}

std::optional<int> PickMyOwnNumbers::pickSmall(const rounds::RangeDraw& draw) {
  if (!smallAvailable()) return std::nullopt;
  const int value = takeAt(draw_.smallNumbersToSwap, draw);
  draw_.pickedNumbers[size_t(pickCounter_++)] = value;
  ++smallCounter_;
  return value;
}

std::vector<int> swapOffer(int tileNumber, const NumberDraw& draw) {
  // The highest small number is 10 and the lowest large one 25, so a pool tile's value alone tells
  // its pool.
  if (tileNumber > 10) return draw.bigNumbersToSwap;
  const auto& small = draw.smallNumbersToSwap;
  return {small.begin(), small.begin() + std::min<std::ptrdiff_t>(kMostSmallSwapOffers, std::ssize(small))};
}

std::optional<std::pair<NumberDraw, int>> givenNumbers(const std::vector<std::string>& texts) {
  const auto number = [](const std::string& text, int most) -> std::optional<int> {
    int v = 0;
    // from_chars accepts no leading space or plus sign and reports overflow through ec; comparing
    // end with the text's end refuses a tail such as "6a".
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < 1 || v > most) return std::nullopt;
    return v;
  };
  if (texts.size() < size_t(kRoundNumbers) + 1) return std::nullopt;
  // Its swap pools stay empty, so swapOffer has nothing to offer for given numbers.
  NumberDraw given;
  for (int i = 0; i < kRoundNumbers; ++i) {
    const auto n = number(texts[size_t(i)], 1000);
    if (!n) return std::nullopt;
    given.pickedNumbers[size_t(i)] = *n;
  }
  const auto target = number(texts[size_t(kRoundNumbers)], 9999);
  if (!target) return std::nullopt;
  return std::pair{given, *target};
}

}  // namespace quorvalle::numbers
