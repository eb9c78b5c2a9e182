// The device's word search written as the literal nested loops over every candidate, one string
// and one hash-set lookup each: the model the fast search is checked and measured against. Test
// and benchmark code only, never the game. Runs on the caller's thread.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <unordered_set>

#include "rounds/letters/word_search.h"

namespace quorvalle::letters {
// Test output of a search result: its words by length.
void PrintTo(const LettersSearchResult& result, std::ostream* out);
}  // namespace quorvalle::letters

namespace quorvalle::letters::testing {

// Every candidate in the loops' order (see findWords), `devicedict` looked up for each;
// `keepGoing` is tested wherever the loops test `bestWordSoFar` and the clock: before each
// position of an outer loop, and only while no word of the current length was found.
// `lookups`, when given, receives the number of candidates looked up; `onWordFound` the whole
// result after every hit, as findWords hands it over.
LettersSearchResult literalWordSearch(
    std::string_view selectedLetters, const std::unordered_set<std::string>& devicedict,
    const SearchGuard& keepGoing, long* lookups = nullptr,
    const std::function<void(const LettersSearchResult&)>& onWordFound = {});

}  // namespace quorvalle::letters::testing
