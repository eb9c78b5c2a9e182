// Steps every round scene takes the same way: starting and stopping the round clock, and the test
// of the hall-of-fame repair at a round's start. The clock is the scene's `videoPlay`: its animator
// drives the round (the clock counts only while it runs) and its audio source ticks. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "community/caches.h"
#include "community/round_posts.h"
#include "core/shared_state.h"
#include "engine/scene_object.h"

namespace quorvalle::engine {
class Device;
}
namespace quorvalle::core {
class NamePrompt;
}

namespace quorvalle::rounds {

// Starts the clock of a round: the animation for the time limit and the tick (unless the clock is
// muted). Free play without a limit has no clock: the time text reads "Practice". Returns whether
// the round runs on the clock (`gameStarted`).
bool startRoundClock(const core::SharedState& state, engine::Text& timer, engine::Animator& clock,
                     engine::AudioSource& tick);

// Stops the clock at the end of a round: playback stopped, back to its start, tick off, hidden.
void stopRoundClock(engine::Animator& clock, engine::AudioSource& tick, engine::SceneObject& clockObject);

// The game's hall-of-fame entry is due again when the player reached it (`reached` "true"), has a
// name on the boards, and the list read from the database (the device's community::Caches) lacks
// the player's key.
bool hallOfFameRepairDue(const core::SharedState& state, const core::Text& reached,
                         const core::TextList& hallOfFame);

// Hands today's badge total on to its board (the device's community::RoundPosts).
void postBadges(engine::Device& device);
// Hands today's percentage of `game` on to its board, from the totals in the shared state.
void postPercentage(engine::Device& device, Game game);
// The percentage post a round's rules ask for, with the board's name rules: nothing for a player
// opted out of the boards; a player still named "Anon" gets the name prompt instead (the anagram
// rounds ask only when online: `askOnlyOnline`); anyone else posts when online.
void postPercentageOrAskForName(engine::Device& device, core::NamePrompt* namePrompt, Game game,
                                bool askOnlyOnline);
// Hands a posted game's or a daily challenge's result on (letters, numbers); the play mode says
// which game it belongs to.
void postResult(engine::Device& device, Game game, std::vector<std::string> tiles, community::RoundAnswer answer);

// The rest of a round's menu button once any live-match signal is sent: a player still named
// "Anon" gets the name prompt and stays; anyone else leaves for the menu, posting today's badge
// total on the way unless opted out of the boards or offline.
void leaveForMenu(engine::Device& device, core::NamePrompt* namePrompt);

}  // namespace quorvalle::rounds
