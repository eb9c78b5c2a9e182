// What the match session tells the scenes (engine/events.h): raised on the main thread by its
// continuations and listeners once what the event speaks of is in place, taken by the lobby
// overlay of the scene that shows it (online/lobby_overlay.h).
#pragma once

#include <string_view>

namespace quorvalle::online {

// A pairing or an accepted invitation: both players' keys are set, the set-up may run.
inline constexpr std::string_view kAcceptingMatch = "acceptingMatch";
// The invitation the player followed is gone: nobody waits at the other end.
inline constexpr std::string_view kPlayerGone = "playerGone";
// The match is over on this device: the disconnect message with both totals.
inline constexpr std::string_view kExitingGame = "exitingGame";
// An invitation arrived before the player chose a name: the scene's name prompt.
inline constexpr std::string_view kGettingDisplayName = "gettingDisplayName";
// The server refused the queue entry, the pair or the invitation the player waits on.
inline constexpr std::string_view kServerRefused = "serverRefused";

}  // namespace quorvalle::online
