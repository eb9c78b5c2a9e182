/*
 * Adds the registration of the boards' scripts to a test device's layers, after the scripts
 * already there.
 */
#include "boards/testing/boards_test_device.h"

#include "boards/boards_scripts.h"

namespace quorvalle::boards::testing {

core::testing::TestDeviceLayers withBoards(core::testing::TestDeviceLayers above) {
  above.scripts.push_back([](engine::ScriptRegistry& r) { registerBoardsScripts(r); });
  return above;
}

}  // namespace quorvalle::boards::testing
