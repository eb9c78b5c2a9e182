// OnlineTestDevice: a round test device (rounds/testing/round_test_device.h) with online play: the
// game's match session as the match lobby (the rounds' live link stays the recording one), and
// the lobby overlay every scene carries. Several devices on one store (or one Redis server) are
// the players of a match. Main thread.
#pragma once

#include "rounds/testing/round_test_device.h"

namespace quorvalle::online::testing {

core::testing::TestDeviceLayers withOnlinePlay(core::testing::TestDeviceLayers above);

using OnlineTestDevice = core::testing::WithLayer<rounds::testing::RoundTestDevice, withOnlinePlay>;

}  // namespace quorvalle::online::testing
