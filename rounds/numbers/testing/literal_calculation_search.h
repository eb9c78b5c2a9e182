// The device's calculation search written as the literal loops over candidate texts, every
// candidate evaluated as text and every list entry searched as text: the model the fast search is
// checked and measured against. Test and benchmark code only, never the game. Caller's thread.
#pragma once

#include <ostream>
#include <stop_token>

#include "rounds/numbers/calculation_search.h"

namespace quorvalle::numbers {
// Test output of a search result.
void PrintTo(const CalculationSearchResult& result, std::ostream* out);
}  // namespace quorvalle::numbers

namespace quorvalle::numbers::testing {

// The search as findCalculations describes it, with `stop` tested before each tile, sign and
// entry of lengths 3 to 6.
CalculationSearchResult literalCalculationSearch(const PickedNumbers& pickedNumbers, int target,
                                                 std::stop_token stop = {});

}  // namespace quorvalle::numbers::testing
