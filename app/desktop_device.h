// The desktop game's device: what a real player's device holds — the system clock, a log in the
// data folder (and on stderr), sound through SDL, the player's data folder, the configuration of
// --config and every game service with the tree database named by --db. Main thread; call after
// frontend::SdlSystem has started.
#pragma once

#include <memory>
#include <string>

#include "app/desktop_options.h"
#include "engine/device.h"

namespace quorvalle::app {

// Empty with `error` set when the data folder cannot be made. `sound` false: a silent device
// (offscreen screenshots).
std::unique_ptr<engine::Device> makeDesktopDevice(const DesktopOptions& options, bool sound,
                                                  std::string& error);

}  // namespace quorvalle::app
