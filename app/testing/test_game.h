// TestGame: the whole game on a test device for the tests of the composition (app/): every scene
// (boards/testing/boards_test_device.h) and, when asked, the game's own posts over the community
// layer and the match session as the rounds' live link instead of the recording ones. The layers
// below test with their own device (core/testing, rounds/testing, online/testing,
// boards/testing). Main thread.
#pragma once

#include <memory>

#include "boards/testing/boards_test_device.h"

namespace quorvalle::community {
class RoundPoster;
}

namespace quorvalle::app::testing {

struct TestGameOptions : core::testing::TestDeviceOptions {
  // The game's own posts (the community's poster, the boards' scenes after a post) and live link
  // (the match session) instead of the recording ones.
  bool communityPosts = false;
};

class TestGame : public boards::testing::BoardsTestDevice {
 public:
  explicit TestGame(TestGameOptions options = {}, std::shared_ptr<EmbeddedTreeStore> store = nullptr);

  community::RoundPoster* poster = nullptr;  // with communityPosts, instead of posts
};

}  // namespace quorvalle::app::testing
