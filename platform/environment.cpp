/*
 * Reads variables afresh at each call, telling an unset one from an empty one.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace quorvalle {

Environment processEnvironment() {
  return [](std::string_view name) -> std::optional<std::string> {
    // getenv() needs a terminated string, which a string_view need not be.
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

}  // namespace quorvalle
