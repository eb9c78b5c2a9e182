// CallLog: the calls a recording test double heard, in order, each as one line
// ("postPercentage letters", "signal menu numbers"), for a test to look for. Main thread only.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "vocabulary/game_kinds.h"

namespace quorvalle::rounds::testing {

struct CallLog {
  // True when a call line equal to `line` was recorded.
  bool called(const std::string& line) const { return count(line) > 0; }
  // How often `line` was recorded.
  long count(const std::string& line) const { return std::count(calls.begin(), calls.end(), line); }

  std::vector<std::string> calls;

 protected:
  void note(const char* what, Game g) {
    calls.push_back(std::string(what) + " " + std::string(gameName(g)));
  }
};

}  // namespace quorvalle::rounds::testing
