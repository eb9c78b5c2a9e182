// The game's readings for scenarios (engine::ScenarioReadings): shared-state fields by name,
// database nodes, analytics events. Provided to every headless game device. Main thread only.
#pragma once

#include "engine/device.h"

namespace quorvalle::app {

// Gives `device` its ScenarioReadings; the device must hold its SharedState, TreeDatabase and
// data folder first.
void provideScenarioReadings(engine::Device& device);

}  // namespace quorvalle::app
