// RecordingMatchLobby: the match lobby of a test device without online play: it records what the
// menu's layer handed to it ("gamePicked letters", "linkReceived LINK", "nameAccepted") and
// plays no match. Main thread.
#pragma once

#include <string>
#include <vector>

#include "core/match_lobby.h"

namespace quorvalle::core::testing {

class RecordingMatchLobby : public MatchLobby {
 public:
  void gamePicked(Game game) override { calls.push_back("gamePicked " + std::string(gameName(game))); }
  void linkReceived(const std::string& link) override { calls.push_back("linkReceived " + link); }
  void nameAccepted() override { calls.push_back("nameAccepted"); }

  std::vector<std::string> calls;
};

}  // namespace quorvalle::core::testing
