// The composition root: which scripts and which service implementations a game device gets.
// Only app/ picks concrete implementations; every other folder sees interfaces.
#pragma once

#include <memory>

#include "engine/device.h"
#include "engine/scenario.h"

namespace quorvalle::app {

// Every scene script class of the game, by the name scene files use.
std::shared_ptr<engine::ScriptRegistry> gameScriptRegistry();

// The folder the game's assets live in: $QUORVALLE_ASSETS, else the installed or source tree's.
std::filesystem::path defaultAssetsDir();

// Builds headless game devices for the scenario runner and tests: a ManualClock, a recorded log,
// and the game's services with their on-disk state in the given data folder.
engine::ScenarioDeviceFactory gameDeviceFactory();

}  // namespace quorvalle::app
