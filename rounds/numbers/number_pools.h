// Number pools and the six numbers of a numbers round: the large and small pools, the five presets
// and their tile orders, random and daily draws, the target, pick my own and what the number swap
// offers. Plain values: the numbers scene keeps the round's draw and shows it. Main thread (the
// draws use the scene's generator through a RangeDraw).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rounds/common/range_draw.h"
#include "vocabulary/game_kinds.h"

namespace quorvalle::numbers {

inline constexpr int kRoundNumbers = 6;
using PickedNumbers = std::array<int, kRoundNumbers>;

// The pools in their stored order; the daily picks index into this order, so it never changes.
inline constexpr std::array<int, 4> kBigNumbers{25, 50, 75, 100};
inline constexpr std::array<int, 20> kSmallNumbers{10, 5, 3, 4, 2, 8, 7, 8, 9, 1,
                                                   1,  2, 3, 10, 5, 6, 7, 6, 9, 4};

// A number that can lie on a tile: a value of one of the pools.
bool isTileNumber(int value);

// `numberPreset`: the split of large and small numbers a preset button draws.
enum class NumberPreset { zeroSix, oneFive, twoFour, threeThree, fourTwo };

// The preset of a button tag "06", "15", "24", "33" or "42"; nullopt for any other tag (the
// "pickMyOwn" tag draws nothing).
std::optional<NumberPreset> presetFromTag(std::string_view tag);
int largeNumbers(NumberPreset preset);

// The daily challenges a numbers round plays: the four numbers challenges and the two combo
// challenges (the `challenge` of the functions below).
//
// The preset a daily challenge presses at the start of the round: "06" in the two supreme
// challenges, else by (dayOfYear + comboRound) mod 4: 0 "15", 1 "24", 2 "33", 3 "42".
NumberPreset dailyPreset(Challenge challenge, int dayOfYear, int comboRound);

// A round's draw: the tiles in tile order and what is left of each pool in pool order (what the
// number swap offers).
struct NumberDraw {
  PickedNumbers pickedNumbers{};
  std::vector<int> bigNumbersToSwap;
  std::vector<int> smallNumbersToSwap;
  bool operator==(const NumberDraw&) const = default;
};

// A preset draw in ordinary play: the large numbers first (each at index draw(0, n) of what is
// left), then the small ones the same way. Tile order: "15" the large number then the small ones
// in draw order; "24" and "33" the large ones in descending order, then the small ones; "42" 100,
// 75, 50, 25 and the two small ones; "06" the six small ones (all four large ones stay left over).
NumberDraw drawNumbers(NumberPreset preset, const rounds::RangeDraw& draw);

// The same draw in a daily challenge, every pick at the day's index instead of a random one, so
// every device gets the same numbers on a day.
NumberDraw drawDailyNumbers(NumberPreset preset, Challenge challenge, int dayOfYear, int comboRound);

// `dailyPickIndex`: the index of a pick in a daily challenge, for a pool of `remaining` numbers.
int dailyPickIndex(NumberPreset preset, bool large, Challenge challenge, int dayOfYear, int comboRound,
                   int remaining);

inline constexpr int kLowestRandomTarget = 99;
inline constexpr int kHighestRandomTarget = 999;

// `randomTarget`: draw(99, 1000) outside the daily challenges (`challenge` none); in them the
// day's target:
// numbers, supreme, combo and advanced combo challenge 879 - D - 50 R; advanced numbers
// challenge 999 - 2 D; advanced supreme 986 - D (D = `dayOfYear`, R = `comboRound`). A daily
// target may lie below 99 (day 366, combo round 9: 63). `draw` is not called in a daily challenge.
int roundTarget(std::optional<Challenge> challenge, int dayOfYear, int comboRound, const rounds::RangeDraw& draw);

// Pick my own: the player takes large and small numbers one at a time, at most four large and six
// small, until six are taken; every pick is random, in every mode.
class PickMyOwnNumbers {
 public:
  static constexpr int kMostLarge = 4;
  static constexpr int kMostSmall = 6;

  // Whether the large / small pick button is shown.
  bool largeAvailable() const;
  bool smallAvailable() const;
  bool done() const { return pickCounter_ == kRoundNumbers; }

  // `bigNumberSelected` / `smallNumberSelected`: takes index draw(0, n) of the working pool, puts
  // it on tile `pickCounter` and returns it; nullopt and no draw when the button is not shown.
  std::optional<int> pickLarge(const rounds::RangeDraw& draw);
  std::optional<int> pickSmall(const rounds::RangeDraw& draw);

  int pickCounter() const { return pickCounter_; }
  // The tiles in picking order (zeros where none is picked yet) and the pools' remainders.
  const NumberDraw& draw() const { return draw_; }

 private:
  NumberDraw draw_{{}, {kBigNumbers.begin(), kBigNumbers.end()},
                   {kSmallNumbers.begin(), kSmallNumbers.end()}};
  int pickCounter_ = 0, largeCounter_ = 0, smallCounter_ = 0;
};

// What the swap panel offers for a tile showing `tileNumber`: above 10 every left-over large
// number (empty: the panel reads "No more large numbers"), else the first six left-over small
// numbers, in pool order. The swap itself costs rounds::kNumberSwapCost and changes only the
// tile's text: the device keeps searching the numbers as drawn.
std::vector<int> swapOffer(int tileNumber, const NumberDraw& draw);
inline constexpr int kMostSmallSwapOffers = 6;

// Six given numbers (tile texts) and a target, as a posted game and player one's selection carry
// them (another device wrote them): nullopt unless each is a whole number in its range, the
// numbers 1 to 1000 and the target 1 to 9999; texts after the target are not read.
std::optional<std::pair<NumberDraw, int>> givenNumbers(const std::vector<std::string>& texts);

}  // namespace quorvalle::numbers
