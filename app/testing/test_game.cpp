#include "app/testing/test_game.h"

#include "app/community_round_hand_off.h"
#include "online/match_session.h"

namespace quorvalle::app::testing {

namespace {

core::testing::TestDeviceLayers withHandOff(bool community) {
  core::testing::TestDeviceLayers layers;
  if (community)
    layers.services.push_back([](engine::Device& d) {
      // The game's own composition: the match session is also the rounds' live link.
      auto& session = d.provide(std::make_unique<online::MatchSession>(d));
      d.provide<core::MatchLobby>(session);
      d.provide<rounds::LiveLink>(session);
      d.provide<rounds::RoundHandOff>(std::make_unique<CommunityRoundHandOff>(d));
    });
  return layers;
}

}  // namespace

TestGame::TestGame(TestGameOptions o, std::shared_ptr<EmbeddedTreeStore> store)
    : boards::testing::BoardsTestDevice(o, std::move(store), withHandOff(o.communityHandOff)),
      communityHandOff(dynamic_cast<CommunityRoundHandOff*>(&device().get<rounds::RoundHandOff>())) {}

}  // namespace quorvalle::app::testing
