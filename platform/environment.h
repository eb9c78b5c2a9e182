// Environment: how services read environment variables (locale, XDG folders, secrets), injected so
// tests choose their own. processEnvironment() reads this process's; callable from any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvalle {

// Looks up a variable; empty when unset.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

Environment processEnvironment();

}  // namespace quorvalle
