// CalculationEntry: the player's calculation in a numbers round, built press by press from the six
// number tiles, the four signs, the brackets and up to six part results. It keeps the presses, the
// calculation and answer lines, which buttons may be pressed next, and evaluates the calculation
// whenever it is complete. Plain values: the numbers scene shows what it says. Main thread.
//
//   expecting a number --tile / part result / close bracket--> after a number
//   after a number --sign / open bracket--> expecting a number
//   after a number, no bracket open: evaluated (a value that is no whole number above 0 clears all)
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "rounds/numbers/number_pools.h"

namespace quorvalle::numbers {

inline constexpr int kMostPartResults = 6;
inline constexpr std::string_view kNoFractionsNotice = "No fractions or negatives allowed!";
inline constexpr std::string_view kSavedAnswerNotice =
    "This answer will be saved and you can continue to find a better calculation, If you don't then "
    "this answer will be submitted when time runs out, or you click submit";

// One press: a tile (index 0..5), a sign ("+", "-", "*", "/"), or a bracket.
struct EntryPress {
  enum Kind { tile, sign, open, close } kind = tile;  // the press kind
  int tileIndex = 0;
  char op = '+';  // the sign of a sign press
  bool operator==(const EntryPress&) const = default;
};

struct PartResult {
  std::string name;  // the bracketed calculation it stands for
  std::string text;  // its value
  std::vector<EntryPress> presses;  // enclosed by the open and close bracket
  bool used = false;                // pressed into the current calculation
};

class CalculationEntry {
 public:
  // `tiles`: the six tile texts in tile order; `target` the round's target.
  CalculationEntry(std::array<std::string, kRoundNumbers> tiles, int target);

  // A number swap changed a tile's text.
  void setTile(int index, std::string text);

  // `buttonClicked`: one press. Requires: the press is allowed (the scene only lets allowed
  // buttons be pressed); a press that is not allowed is ignored and returns false.
  bool press(const EntryPress& p);
  bool pressPart(int part);
  // `partCalculate`: the complete calculation becomes the next part result.
  void partCalculate();
  // `applyBrackets`: the complete calculation is enclosed in brackets, as if they had been
  // pressed around it (a backspace then takes out the close bracket); its value stays shown.
  // Ignored unless a complete calculation is on the line (partCalculateOffered()).
  void applyBrackets();
  // `logCalculation`: saves the answer shown; returns its distance from the target (the new
  // `awayFromTarget`) and the saved panel text. nullopt when no answer is shown.
  struct Saved {
    int awayFromTarget = 0;
    std::string panel;
  };
  std::optional<Saved> logCalculation();
  // `backspaceClicked`: takes out the last press only; the rest of the calculation, the part
  // results and the enabling stay as they were before that press. Taking out the only press
  // clears the entry (part results included), as does a backspace on an empty entry.
  void backspace();
  // `clearClicked`: empties the entry and discards the part results.
  void clear();

  // ---- What the scene shows ----
  bool tilePressable(int i) const;
  bool tileUsed(int i) const { return tileUsed_[size_t(i)]; }
  bool signsPressable() const { return afterNumber_; }
  bool openPressable() const { return !afterNumber_; }
  bool closePressable() const { return afterNumber_ && bracketOpened_ > 0; }
  bool partPressable(int part) const;
  const std::vector<PartResult>& parts() const { return parts_; }
  bool expectsNumber() const { return !afterNumber_; }
  // Part Calculate and Apply Brackets: a complete, evaluated calculation is on the line.
  bool partCalculateOffered() const { return offerPart_; }
  // Log: the answer is nearer than the saved one (`awayFromTarget`) and not the target itself.
  bool logOffered(int awayFromTarget) const;
  const std::string& calculationLine() const { return line_; }
  const std::string& answerLine() const { return answer_; }
  // The notice after the last step: "" for none.
  const std::string& notice() const { return notice_; }
  int counter() const { return int(presses_.size()); }
  int bracketOpened() const { return bracketOpened_; }

 private:
  std::string pressText(const EntryPress& p) const;
  void append(const EntryPress& p);
  void evaluate();
  void rebuildUsage();

  std::array<std::string, kRoundNumbers> tiles_;
  int target_;
  std::vector<EntryPress> presses_;
  std::vector<PartResult> parts_;
  std::array<bool, kRoundNumbers> tileUsed_{};
  std::string line_, answer_, notice_;
  int bracketOpened_ = 0;
  bool afterNumber_ = false;
  bool offerPart_ = false;
};

}  // namespace quorvalle::numbers
