// MatchLobby: what the menu's layer hands to online play. The menu's game buttons during a live
// match, the menu's received-link handler and every scene's name prompt call it; the match
// session (online/match_session.h) implements it and the app's composition provides it
// (Device::get<core::MatchLobby>()). Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "vocabulary/game_kinds.h"

namespace quorvalle::core {

class MatchLobby {
 public:
  virtual ~MatchLobby() = default;

  // A game button was pressed during a live match, before its round scene loads. On player
  // one's device the pick goes to the match node under the game's name (and, for a round, its
  // selection is reset to "none"); on either device the lobby's pairing listeners are done and
  // detached.
  virtual void gamePicked(Game game) = 0;
  // A link reached the game (the menu's received-link subscription): an invitation is accepted,
  // or the player is asked for a name first.
  virtual void linkReceived(const std::string& link) = 0;
  // A scene's name prompt accepted a name: a received invitation is accepted now.
  virtual void nameAccepted() = 0;
};

}  // namespace quorvalle::core
