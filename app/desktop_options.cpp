/*
 * Turns the command line and a few environment variables into either a complete set of options or
 * one message for the user. Parsing starts from defaults, lets each argument overwrite them in
 * turn, so a repeated option keeps its last value, and checks rules that span several options only
 * at the end. The environment is reached through a passed-in function, so callers can substitute
 * their own.
 */
#include "app/desktop_options.h"

#include <algorithm>
#include <cctype>

#include "platform/option_number.h"
#include "platform/treedb/service_tree_database.h"

namespace quorvalle::app {

namespace {

// Scene names become file names under assets/scenes: plain names only.
bool sceneName(std::string_view s) {
  // The unsigned char parameter matters: isalnum is undefined for negative values. Slashes and
  // dots are refused, so a name cannot point outside its folder.
  return !s.empty() && s.size() <= 64 && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-';
  });
}

}  // namespace

// An empty or relative XDG_DATA_HOME is ignored in favour of HOME. With neither usable the path is
// empty, which parseDesktopOptions reports.
std::filesystem::path defaultDataDir(const GetEnv& env) {
  const char* xdg = env("XDG_DATA_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
    return std::filesystem::path(xdg) / "quorvalle";
  const char* home = env("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "quorvalle";
  return {};
}

std::optional<DatabaseChoice> parseDatabase(std::string_view text) {
  if (text == "embedded") return DatabaseChoice{};
  if (parseServiceUrl(text)) {
    DatabaseChoice service;
    service.service = std::string(text);
    return service;
  }
  constexpr std::string_view kScheme = "redis://";
  constexpr std::string_view kTlsScheme = "rediss://";
  // The two schemes differ at the sixth character, so neither can be mistaken for the other.
  const bool tls = text.substr(0, kTlsScheme.size()) == kTlsScheme;
  if (!tls && text.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  const auto rest = text.substr(tls ? kTlsScheme.size() : kScheme.size());
  const auto colon = rest.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto host = rest.substr(0, colon);
  const auto port = optionNumber(rest.substr(colon + 1), 1, 65535);
  const bool hostOk = !host.empty() && host.size() <= 253 &&
                      std::all_of(host.begin(), host.end(), [](unsigned char c) {
                        return std::isalnum(c) || c == '.' || c == '-';
                      });
  if (!hostOk || !port) return std::nullopt;
  return DatabaseChoice{true, std::string(host), *port, tls, {}};
}

std::variant<DesktopOptions, std::string> parseDesktopOptions(
    const std::vector<std::string>& args, const GetEnv& env,
    const std::filesystem::path& defaultAssets) {
  DesktopOptions o;
  o.assetsDir = defaultAssets;
  o.dataDir = defaultDataDir(env);
  bool framesGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      // Parsing goes on, so a bad option after --help is still an error.
      o.help = true;
      continue;
    }
    const bool takesValue = a == "--scene" || a == "--assets" || a == "--data-dir" ||
                            a == "--config" || a == "--db" || a == "--screenshot" ||
                            a == "--frames" || a == "--open-link";
    if (!takesValue) return "unknown option " + a;
    // The next argument is taken as the value even if it begins with a dash; an empty one counts
    // as missing.
    if (i + 1 >= args.size() || args[i + 1].empty()) return a + " needs a value";
    const std::string& v = args[++i];
    if (a == "--scene") {
      if (!sceneName(v)) return "--scene wants a scene's name (letters, digits, _ and -), not " + v;
      o.scene = v;
    } else if (a == "--assets") {
      o.assetsDir = v;
    } else if (a == "--data-dir") {
      o.dataDir = v;
    } else if (a == "--config") {
      o.configFile = v;
    } else if (a == "--db") {
      auto db = parseDatabase(v);
      if (!db) return "--db wants embedded, redis://HOST:PORT or qvs://HOST:PORT[,HOST:PORT...], not " + v;
      o.database = *db;
    } else if (a == "--screenshot") {
      o.screenshot = v;
    } else if (a == "--open-link") {
      o.openLink = v;  // checked by the deep-link service when it takes the link
    } else if (a == "--frames") {
      auto n = optionNumber(v, 1, 100000);
      if (!n) return "--frames wants a whole number from 1 to 100000, not " + v;
      o.frames = *n;
      framesGiven = true;
    }
  }
  // Checked after the loop, so --frames may come before or after --screenshot.
  if (framesGiven && !o.screenshot) return "--frames goes with --screenshot";
  // Help is exempt, so it can be shown even where no home folder is set.
  if (o.dataDir.empty() && !o.help)
    return "no data folder: set HOME or XDG_DATA_HOME, or give --data-dir";
  return o;
}

}  // namespace quorvalle::app
