// Playing a letters round on a test game device as a player would: what the tiles show, the
// longest word of the device's dictionary they spell, and that word typed on the tiles.
// Test code only; main thread.
#pragma once

#include <string>

#include "app/testing/test_game.h"

namespace quorvalle::app::testing {

// The nine letters of the letters round that is loaded; empty when none is.
std::string selectedLetters(TestGame& g);

// The longest word of the device's dictionary the loaded round's tiles spell, of at most
// `maxLength` letters; empty when none does.
std::string wordOnTheTiles(TestGame& g, size_t maxLength = 9);

// Presses, for each letter of `word`, the first free tile showing it.
void typeOnTiles(TestGame& g, const std::string& word);

}  // namespace quorvalle::app::testing
