// What a game may write through the service, and where it may read. Three top-level nodes are the
// service's own: serviceIdentities, servicePlayerKeys and serviceMatches (device identities,
// player-key owners, the pairings it saw); no game reads, writes or listens to them.
#pragma once

#include <string_view>

#include "platform/treedb/tree_keys.h"

namespace quorvalle::server {

inline constexpr std::string_view kServiceMatchesKey = "serviceMatches";

bool isServiceOwnNode(const TreePath& path);

}  // namespace quorvalle::server
