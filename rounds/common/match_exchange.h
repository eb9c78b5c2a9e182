// MatchExchange: a round scene's side of a live match — what it does with the opponent's answer,
// player one's selection, player one's signals and the chat lines the match session hands it.
// FIXME(online play): the exchange itself is still to be written; for now it hears nothing.
#pragma once

#include <string>

#include "rounds/common/round_hand_off.h"

namespace quorvalle::rounds {

class MatchExchange final : public LiveRoundListener {
 public:
  void opponentAnswered(const std::string&) override {}
  void selectionArrived(const LiveSelection&) override {}
  void signalRaised(LiveSignal) override {}
  void chatArrived(const std::string&) override {}
};

}  // namespace quorvalle::rounds
