// MatchSession: the owner of a live match on one device — for now only its database listeners
// (the lobby's waitingPlayers, matchedGame, the player's own invitation node, and the match's
// gamePicked and exitGame), kept here rather than in a scene so that they outlive scene changes.
// One per device (Device::get<online::MatchSession>()), provided by the app's composition.
// Main thread only.
//
// FIXME(online play): the lobby, invitations, match set-up, the match node and the rounds' live
// steps (rounds/common/round_hand_off.h) move here; see docs/architecture.md.
#pragma once

#include "platform/treedb/tree_database.h"

namespace quorvalle::online {

class MatchSession {
 public:
  MatchSession() = default;
  MatchSession(const MatchSession&) = delete;
  MatchSession& operator=(const MatchSession&) = delete;

  // A game was picked for the match: the lobby's match and invitation listeners have done their
  // work and are detached.
  void gamePicked();

  ListenerHandle waitingPlayersListener, matchedGameListener, invitedGameListener,
      gamePickedListener, exitGameListener;
};

}  // namespace quorvalle::online
