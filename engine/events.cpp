/*
 * Keeps the raised names in order, each at most once, by a linear search.
 */
#include "engine/events.h"

#include <algorithm>

namespace quorvalle::engine {

void Events::raise(std::string_view name) {
  if (!pending(name)) pending_.emplace_back(name);
}

// A name that is not pending is ignored.
void Events::withdraw(std::string_view name) {
  std::erase(pending_, name);
}

bool Events::pending(std::string_view name) const {
  return std::find(pending_.begin(), pending_.end(), name) != pending_.end();
}

}  // namespace quorvalle::engine
