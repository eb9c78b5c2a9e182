// RoundTestDevice: a test device (core/testing/test_device.h) with the four round scenes too, the
// rounds posting to a RecordingRoundPosts and playing live through a RecordingLiveLink unless a
// layer above receives them otherwise. The tests of rounds/ use it; online/testing and
// boards/testing build on it. Main thread.
#pragma once

#include <memory>

#include "core/testing/test_device.h"
#include "rounds/common/testing/recording_live_link.h"
#include "rounds/common/testing/recording_round_posts.h"

namespace quorvalle::rounds::testing {

using core::testing::TestDeviceLayers;
using core::testing::TestDeviceOptions;

class RoundTestDevice : public core::testing::TestDevice {
 public:
  explicit RoundTestDevice(TestDeviceOptions options = {}, std::shared_ptr<EmbeddedTreeStore> store = nullptr,
                           TestDeviceLayers above = {});

  RecordingRoundPosts* posts = nullptr;  // what the rounds handed on; null when a layer above receives it
  RecordingLiveLink* live = nullptr;  // what the rounds sent their opponent; null when a layer above sends it
};

}  // namespace quorvalle::rounds::testing
