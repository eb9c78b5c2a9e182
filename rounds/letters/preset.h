// The three preset buttons of the letter choice, tagged by their number of vowels, then of
// consonants: "36", "45", "54". Pure functions; any thread.
#pragma once

#include <optional>
#include <string_view>

namespace quorvalle::letters {

enum class Preset { threeSix, fourFive, fiveFour };

// "36", "45" or "54"; nullopt for any other tag (the pick-my-own button's "pickMyOwn").
std::optional<Preset> presetFromTag(std::string_view tag);
std::string_view presetTag(Preset preset);
int presetVowels(Preset preset);
int presetConsonants(Preset preset);

}  // namespace quorvalle::letters
