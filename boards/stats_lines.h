// The statistics screen's lines, built from the profile as the shared state holds it: one text per
// control, in the order the screen sets them. Plain code with no engine dependency; the stats
// scene script copies the texts into its controls. Any thread, no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/shared_state.h"

namespace quorvalle::boards {

// When a percentage line may divide. The letters, numbers and word mix lines only need the
// device's figure (a player's 0 against a device's 10 is 0%); the conundrum, combo and overall
// lines need both (a player's 0 shows the 100% line).
enum class PercentageGuard { kDeviceNotZero, kBothNotZero };

struct AgainstDevice {
  std::string line;               // "% against device N%"
  std::optional<double> percent;  // the player's figure as a percentage of the device's; absent
                                  // when the guard held it back
};

// "% against device " + N + "%", N the player's figure times 100 over the device's, truncated
// toward zero (exact for every pair of figures: no rounding, no overflow). When the guard fails, and
// always when the device's figure is 0, the line reads "% against device 100%".
AgainstDevice againstDeviceLine(int32_t yours, int32_t devices, PercentageGuard guard);

struct StatsLine {
  const char* control;  // the text control's name in the stats scene
  std::string text;
  bool percentage = false;  // one of the percentage lines
};

// Every line of the screen, in order. `dpercentage` (may be null) receives the last percentage
// actually computed and is left alone when no guard let one through.
std::vector<StatsLine> statsLines(const core::SharedState& s, double* dpercentage = nullptr);

// The level panel's text: the three current levels, one per line.
std::string levelsText(const core::SharedState& s);

}  // namespace quorvalle::boards
