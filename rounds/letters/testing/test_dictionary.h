// The device dictionary for tests and benchmarks: the game's own device word list when the source
// tree has it, otherwise the system's British English word list filtered as the game's list is
// made (2 to 9 letters a-z, upper-cased), otherwise a seeded synthetic list. Test code only.
#pragma once

#include <string>
#include <vector>

namespace quorvalle::letters::testing {

struct TestDictionary {
  std::vector<std::string> words;  // upper case, sorted, no repeats
  std::string source;              // where they came from, for test output
};

// Loaded afresh on every call; callers keep the result.
TestDictionary deviceDictionaryForTests();

// The synthetic fallback on its own: `count` words of 2 to 9 letters from a fixed seed.
std::vector<std::string> syntheticDictionary(size_t count);

}  // namespace quorvalle::letters::testing
