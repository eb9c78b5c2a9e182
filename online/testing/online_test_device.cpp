/*
 * Appends to the given test layers one script registration and one service step, which supplies a
 * MatchSession as the match lobby unless the device already has one.
 */
#include "online/testing/online_test_device.h"

#include "online/match_session.h"
#include "online/online_scripts.h"

namespace quorvalle::online::testing {

core::testing::TestDeviceLayers withOnlinePlay(core::testing::TestDeviceLayers above) {
  above.scripts.push_back([](engine::ScriptRegistry& r) { registerOnlineScripts(r); });
  above.services.push_back([](engine::Device& d) {
    if (!d.find<MatchSession>()) d.provide<core::MatchLobby>(d.provide(std::make_unique<MatchSession>(d)));
  });
  return above;
}

}  // namespace quorvalle::online::testing
