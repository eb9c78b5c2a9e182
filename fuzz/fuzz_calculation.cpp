// The numbers round's calculations: the evaluator reads any text to a value or an error, and the
// entry takes any sequence of the player's presses (tiles, signs, brackets, part results,
// backspace, clear, log).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rounds/numbers/calculation.h"
#include "rounds/numbers/calculation_entry.h"

using namespace quorvalle::numbers;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)evaluateCalculation(text).ok();
  (void)calculationResult(text);

  // The same bytes as presses on a round's entry.
  CalculationEntry entry({"1", "5", "7", "25", "50", "100"}, 532);
  for (unsigned char b : text) {
    const int n = b >> 4;
    switch (b & 15) {
      case 0: case 1: case 2: entry.press({EntryPress::tile, n % 6}); break;
      case 3: entry.press({EntryPress::sign, 0, "+-*/"[n % 4]}); break;
      case 4: entry.press({EntryPress::open}); break;
      case 5: entry.press({EntryPress::close}); break;
      case 6: entry.pressPart(n % (kMostPartResults + 1)); break;
      case 7: if (entry.partCalculateOffered()) entry.partCalculate(); break;
      case 8: if (entry.partCalculateOffered()) entry.applyBrackets(); break;
      case 9: (void)entry.logCalculation(); break;
      case 10: case 11: entry.backspace(); break;
      case 12: if (n == 0) entry.clear(); break;
      default: break;
    }
    if (entry.bracketOpened() < 0) std::abort();  // never more brackets closed than opened
  }
  return 0;
}
