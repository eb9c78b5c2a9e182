// BoardsTestDevice: an online test device (online/testing/online_test_device.h) with the boards'
// scenes too (statistics, boards, posted games, results, hall of fame): every scene of the game,
// the rounds handing on to a RecordingRoundPosts. Main thread.
#pragma once

#include "online/testing/online_test_device.h"

namespace quorvalle::boards::testing {

core::testing::TestDeviceLayers withBoards(core::testing::TestDeviceLayers above);

using BoardsTestDevice = core::testing::WithLayer<online::testing::OnlineTestDevice, withBoards>;

}  // namespace quorvalle::boards::testing
