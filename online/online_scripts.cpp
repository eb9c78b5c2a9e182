/*
 * Binds the name "lobbyOverlay" to the LobbyOverlay script in the given registry.
 */
#include "online/online_scripts.h"

#include "online/lobby_overlay.h"

namespace quorvalle::online {

void registerOnlineScripts(engine::ScriptRegistry& registry) {
  registry.add<LobbyOverlay>("lobbyOverlay");
}

}  // namespace quorvalle::online
