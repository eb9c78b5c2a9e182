#include "server/write_rules.h"

#include "platform/treedb/service_wire.h"
#include "server/player_keys.h"

namespace quorvalle::server {

bool isServiceOwnNode(const TreePath& path) {
  return !path.empty() && (path.front() == kServiceIdentitiesKey || path.front() == kServicePlayerKeysKey ||
                           path.front() == kServiceMatchesKey);
}

}  // namespace quorvalle::server
