/*
 * Turns a press on either posted-games button into a read of that kind's games and a later move to
 * the table. Both handlers go through choose, which clicks the device-play button, sets one mode
 * flag and starts the read; update polls a flag in the community caches and loads the table scene
 * once it is raised.
 */
#include "boards/posted_games_choice.h"

#include "community/caches.h"
#include "community/community.h"
#include "core/shared_state.h"
#include "engine/device.h"
#include "platform/analytics.h"

namespace quorvalle::boards {

void PostedGamesChoice::bind(engine::Binder& b) {
  playDeviceButton_ = &b.button("playDeviceButton");
  b.handler("postedLetterGamesClicked", [this] { postedLetterGamesClicked(); });
  b.handler("postedNumberGamesClicked", [this] { postedNumberGamesClicked(); });
}

void PostedGamesChoice::update(float) {
  auto& caches = device().get<community::Caches>();
  if (!caches.retrievedposted) return;
  // Lowered before the load, so one finished read opens the table once.
  caches.retrievedposted = false;
  device().scenes().load("postedGames");
}

void PostedGamesChoice::choose(community::GameKind kind) {
  auto& s = device().get<core::SharedState>();
  const bool letters = kind == community::GameKind::kLetters;
  playDeviceButton_->click();
  (letters ? s.playingPostedLetterGames : s.playingPostedNumberGames) = true;
  // The flag is a string, so only the exact text "true" logs the choice; the read below goes ahead
  // either way.
  if (s.onlineServicesReady == "true")
    device().get<Analytics>().logSelectContent(letters ? "posted Letter Games" : "posted Number Games");
  device().get<community::Community>().readPostedGames(kind);
}

void PostedGamesChoice::postedLetterGamesClicked() { choose(community::GameKind::kLetters); }
void PostedGamesChoice::postedNumberGamesClicked() { choose(community::GameKind::kNumbers); }

}  // namespace quorvalle::boards
