#include "online/match_session.h"

namespace quorvalle::online {

void MatchSession::gamePicked() {
  matchedGameListener.detach();
  invitedGameListener.detach();
}

}  // namespace quorvalle::online
