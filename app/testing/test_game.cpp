/*
 * Puts one match session behind both the lobby and the live-link interfaces when asked, in a layer
 * handed to the base device as it is built.
 */
#include "app/testing/test_game.h"

#include "app/game_services.h"
#include "community/round_poster.h"
#include "online/match_session.h"

namespace quorvalle::app::testing {

namespace {

core::testing::TestDeviceLayers withGameComposition(bool game) {
  core::testing::TestDeviceLayers layers;
  if (game)
    layers.services.push_back([](engine::Device& d) {
      // As the game composes it: the match session is also the rounds' live link.
      auto& session = d.provide(std::make_unique<online::MatchSession>(d));
      d.provide<core::MatchLobby>(session);
      d.provide<rounds::LiveLink>(session);
      provideRoundPosts(d);
    });
  return layers;
}

}  // namespace

// The base is built first, so device() is ready for the lookup; the pointer cast gives null when
// the posts provided are of another type.
TestGame::TestGame(TestGameOptions o, std::shared_ptr<EmbeddedTreeStore> store)
    : boards::testing::BoardsTestDevice(o, std::move(store), withGameComposition(o.communityPosts)),
      poster(dynamic_cast<community::RoundPoster*>(&device().get<community::RoundPosts>())) {}

}  // namespace quorvalle::app::testing
