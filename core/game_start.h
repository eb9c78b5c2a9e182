// The game's start on a device, before its first scene loads, whichever scene that is: the
// player's profile is read into the shared state and the word data is loaded, so a round started
// first (a scenario's `start letters`, `--scene letters`) plays on the player's own profile and
// stores nothing over it. An assets folder without word data loads none. A broken word list fails
// loudly (words::AssetError). Main thread only.
#pragma once

#include "engine/device.h"

namespace quorvalle::core {

// Adds the start to `device`'s boot steps. Requires: the device has its shared state and
// preference store.
void addGameStart(engine::Device& device);

}  // namespace quorvalle::core
