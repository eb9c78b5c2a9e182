#include "app/testing/test_game.h"

#include "app/community_round_hand_off.h"

namespace quorvalle::app::testing {

namespace {

core::testing::TestDeviceLayers withHandOff(bool community) {
  core::testing::TestDeviceLayers layers;
  if (community)
    layers.services.push_back([](engine::Device& d) {
      d.provide<rounds::RoundHandOff>(std::make_unique<CommunityRoundHandOff>(d));
    });
  return layers;
}

}  // namespace

TestGame::TestGame(TestGameOptions o, std::shared_ptr<EmbeddedTreeStore> store)
    : boards::testing::BoardsTestDevice(o, std::move(store), withHandOff(o.communityHandOff)),
      communityHandOff(dynamic_cast<CommunityRoundHandOff*>(&device().get<rounds::RoundHandOff>())) {}

}  // namespace quorvalle::app::testing
