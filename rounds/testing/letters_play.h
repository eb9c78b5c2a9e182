// Playing a letters round on a round test device as a player would: what the tiles show, the
// longest word of the device's dictionary they spell, and that word typed on the tiles.
// Test code only; main thread.
#pragma once

#include <string>

#include "rounds/testing/round_test_device.h"

namespace quorvalle::rounds::testing {

// The nine letters of the letters round that is loaded; empty when none is.
std::string selectedLetters(RoundTestDevice& g);

// The longest word of the device's dictionary the loaded round's tiles spell, of at most
// `maxLength` letters; empty when none does.
std::string wordOnTheTiles(RoundTestDevice& g, size_t maxLength = 9);

// Presses, for each letter of `word`, the first free tile showing it.
void typeOnTiles(RoundTestDevice& g, const std::string& word);

}  // namespace quorvalle::rounds::testing
