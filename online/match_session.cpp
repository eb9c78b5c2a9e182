#include "online/match_session.h"

#include "engine/device.h"

namespace quorvalle::online {

// FIXME(online play): every step below is still to be written.

MatchSession::MatchSession(engine::Device& device) : device_(device) {}
MatchSession::~MatchSession() = default;

void MatchSession::openLobby() {}
FindResult MatchSession::findPlayer() { return FindResult::alreadyQueued; }
void MatchSession::removeMeFromQueue() {}
bool MatchSession::invite(InviteBy) { return false; }
void MatchSession::linkReceived(const std::string&) {}
void MatchSession::acceptInvite() {}
void MatchSession::nameAccepted() {}
Role MatchSession::setupMatch(SetupCopy) { return Role::none; }
void MatchSession::gamePicked(std::string_view) {
  matchedGameListener_.detach();
  invitedGameListener_.detach();
}
void MatchSession::awaitGamePick() {}
void MatchSession::exitMultiplayer() {}
void MatchSession::exitMultiplayerInLobby() {}
void MatchSession::exitLobby(bool) {}
void MatchSession::cleanUp() {}
void MatchSession::quit(QuitStep) {}
void MatchSession::liveRoundStart(rounds::GameType, rounds::LiveRoundListener&) {}
void MatchSession::sendSelection(const rounds::LiveSelection&) {}
void MatchSession::sendAnswer(const rounds::LiveAnswer&) {}
void MatchSession::signal(rounds::GameType, rounds::LiveSignal) {}
void MatchSession::answerShown(rounds::GameType) {}
void MatchSession::sendChat(const std::string&) {}
void MatchSession::switchChat(bool) {}
void MatchSession::leaveLiveMatch() {}
void MatchSession::liveRoundEnd(rounds::GameType) {}

}  // namespace quorvalle::online
