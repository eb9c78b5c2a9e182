/*
 * Converts a preset between its button tag and its enum value and gives its split of nine letters
 * into vowels and consonants. A new preset needs a branch in presetFromTag and a case in both
 * switches.
 */
#include "rounds/letters/preset.h"

namespace quorvalle::letters {

std::optional<Preset> presetFromTag(std::string_view tag) {
  if (tag == "36") return Preset::threeSix;
  if (tag == "45") return Preset::fourFive;
  if (tag == "54") return Preset::fiveFour;
  return std::nullopt;
}

std::string_view presetTag(Preset preset) {
  switch (preset) {
    case Preset::threeSix: return "36";
    case Preset::fourFive: return "45";
    case Preset::fiveFour: return "54";
  }
  return "";
}

int presetVowels(Preset preset) {
  switch (preset) {
    case Preset::threeSix: return 3;
    case Preset::fourFive: return 4;
    case Preset::fiveFour: return 5;
  }
  // Reached only by a value outside the enumerators; presetConsonants would then answer 9.
  return 0;
}

int presetConsonants(Preset preset) { return 9 - presetVowels(preset); }

}  // namespace quorvalle::letters
