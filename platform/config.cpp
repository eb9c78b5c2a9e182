/*
 * Turns configuration text into a Config or a single error message. parseConfig parses the TOML,
 * looks up each key in tables of rows that pair a setting's name with its check and its target
 * field, then lets environment variables replace the secrets and checks the one rule that spans
 * two settings. The first problem found ends the load, so no partly filled Config is returned.
 * loadConfig wraps this with reading the file, a warning about secrets that others can read, and a
 * log line for each feature left without its settings.
 */
#include "platform/config.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include <toml++/toml.h>

namespace quorvalle {

namespace {

// ---- value checks: each returns an error text (without the value), empty when fine ----

bool hasControl(std::string_view v) {
  // The unsigned type matters: where char is signed, the bytes of UTF-8 letters would be negative,
  // compare below 0x20 and be refused.
  for (unsigned char c : v)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

// Tabs and line breaks are control characters too, so a value written with the TOML escape \n is
// refused, while accented letters pass.
std::string plainText(std::string_view v) {
  return hasControl(v) ? "must not contain control characters" : "";
}

std::string urlWith(std::string_view v, std::initializer_list<std::string_view> schemes) {
  if (v.size() > 2048) return "is longer than 2048 characters";
  for (unsigned char c : v)
    if (c <= 0x20 || c == 0x7f) return "must not contain blanks or control characters";
  for (auto scheme : schemes) {
    if (v.substr(0, scheme.size()) != scheme || v.size() == scheme.size()) continue;
    const auto authority = v.substr(scheme.size(), v.find_first_of("/?#", scheme.size()) - scheme.size());
    if (authority.find('@') != std::string_view::npos) return "must not carry a user name or password";
    return "";
  }
  std::string names;
  for (auto scheme : schemes) names += (names.empty() ? "" : " or ") + std::string(scheme);
  return "must start with " + names;
}

std::string httpsUrl(std::string_view v) { return urlWith(v, {"https://"}); }
// Plain http is allowed as well, which parseConfig uses for the upload and dictionary addresses;
// pages and invitation links take httpsUrl.
std::string httpUrl(std::string_view v) { return urlWith(v, {"https://", "http://"}); }

// Checks the shape only: one "@" with text on both sides. "a@b" passes; "mailto:a@b" is refused
// for its colon.
std::string emailAddress(std::string_view v) {
  const auto at = v.find('@');
  if (at == 0 || at == std::string_view::npos || at + 1 == v.size() || v.find('@', at + 1) != v.npos)
    return "must be one address like name@example.org";
  for (unsigned char c : v)
    if (c <= 0x20 || c == 0x7f || std::string_view("?&#/\\:<>\"").find(char(c)) != std::string_view::npos)
      return "must be a bare address, without blanks, \"mailto:\" or parameters";
  return "";
}

std::string invitationMarker(std::string_view v) {
  // The receiver reads the inviter's key from character 21 of the link on.
  if (v.size() != 21) return "must be exactly 21 characters long";
  // Keeping to ASCII also makes the size check above count characters, since size() counts bytes.
  for (unsigned char c : v)
    if (c <= 0x20 || c >= 0x7f) return "must be printable ASCII without blanks";
  if (v.find("acceptinvite") == v.npos) return "must contain \"acceptinvite\"";
  return "";
}

// Capitals only, so "DE" passes and "de" does not.
std::string regionCode(std::string_view v) {
  if (v.size() != 2 || v[0] < 'A' || v[0] > 'Z' || v[1] < 'A' || v[1] > 'Z')
    return "must be two capital letters";
  return "";
}

// Without a slash in the permitted characters the value stays a single path segment. An empty name
// would pass here, but parseConfig skips empty texts before it runs a check.
std::string folderName(std::string_view v) {
  if (v == "." || v == "..") return "must be a folder name";
  for (char c : v)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'))
      return "may hold only letters, digits, '-', '_' and '.'";
  return "";
}

std::string hostAndPort(std::string_view v) {
  // Splits at the last colon, so colons inside the host stay with the host: "::1:6379" gives host
  // "::1" and port 6379.
  const auto colon = v.rfind(':');
  if (colon == 0 || colon == v.npos || colon + 1 == v.size()) return "must be host:port";
  int port = 0;
  for (char c : v.substr(colon + 1)) {
    if (c < '0' || c > '9') return "must be host:port";
    port = port * 10 + (c - '0');
    // Testing after each digit keeps the int from overflowing however long the text is:
    // "99999999999" stops at its fifth digit, with 99999.
    if (port > 65535) return "has a port beyond 65535";
  }
  if (port == 0) return "has port 0";
  for (unsigned char c : v.substr(0, colon))
    if (c <= 0x20 || c >= 0x7f || c == '/') return "has an invalid host";
  return "";
}

// Checks the characters only; whether the system has such a locale is not looked up.
std::string localeName(std::string_view v) {
  for (char c : v)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '@'))
      return "must be a locale name like de_DE";
  return "";
}

// The path is judged by its form alone, so a file or folder that does not exist still passes.
std::string absolutePath(std::string_view v) {
  if (hasControl(v)) return "must not contain control characters";
  return std::filesystem::path(v).is_absolute() ? "" : "must be an absolute path";
}

using Check = std::string (*)(std::string_view);

// One row per text setting. `target` points into the Config being filled, and `check` returns the
// end of a sentence that parseConfig puts after the setting's name, such as "must be host:port".
struct TextSetting {
  const char* table;
  const char* key;
  std::optional<std::string>* target;
  Check check;
  // Marks a value that an environment variable may replace after the file has been read.
  bool secret = false;
};

struct FlagSetting {
  const char* table;
  const char* key;
  bool* target;
};

// Durations share one range, tested in parseConfig, so the row carries no check of its own.
struct SecondsSetting {
  const char* table;
  const char* key;
  double* target;
};

// The rows hold pointers into `c`, which must stay in place while they are used. A row here is
// enough for a text key to be accepted in the file; a secret one also needs its name in
// faultMayBeInASecret and its variable in parseConfig.
std::vector<TextSetting> textSettings(Config& c) {
  return {
      {"game", "version", &c.game.version, plainText},
      {"game", "administratorName", &c.game.administratorName, plainText},
      {"ads", "rewardedUnit", &c.ads.rewardedUnit, plainText},
      {"invitation", "marker", &c.invitation.marker, invitationMarker},
      {"invitation", "linkDomain", &c.invitation.linkDomain, httpsUrl},
      {"invitation", "androidPackage", &c.invitation.androidPackage, plainText},
      {"invitation", "iosBundle", &c.invitation.iosBundle, plainText},
      {"invitation", "appStoreId", &c.invitation.appStoreId, plainText},
      {"invitation", "previewImage", &c.invitation.previewImage, httpsUrl},
      {"pages", "feedbackEmail", &c.pages.feedbackEmail, emailAddress},
      {"pages", "privacyPolicy", &c.pages.privacyPolicy, httpsUrl},
      {"pages", "licenceAgreement", &c.pages.licenceAgreement, httpsUrl},
      {"pages", "aboutGame", &c.pages.aboutGame, httpsUrl},
      {"pages", "playingTips", &c.pages.playingTips, httpsUrl},
      {"pages", "bestLettersPlayers", &c.pages.bestLettersPlayers, httpsUrl},
      {"pages", "bestNumbersPlayers", &c.pages.bestNumbersPlayers, httpsUrl},
      {"pages", "gameStore", &c.pages.gameStore, httpsUrl},
      {"pages", "vocabularyAppStore", &c.pages.vocabularyAppStore, httpsUrl},
      {"pages", "algebraGameStore", &c.pages.algebraGameStore, httpsUrl},
      {"pages", "hexagonPuzzleStore", &c.pages.hexagonPuzzleStore, httpsUrl},
      {"pages", "numberSelectionChanges", &c.pages.numberSelectionChanges, httpsUrl},
      {"pages", "orderOfOperations", &c.pages.orderOfOperations, httpsUrl},
      {"pages", "socialPage", &c.pages.socialPage, httpsUrl},
      {"pages", "shareLink", &c.pages.shareLink, httpsUrl},
      {"storage", "bucket", &c.storage.bucket, folderName},
      {"storage", "uploadUrl", &c.storage.uploadUrl, httpUrl},
      {"dictionary", "address", &c.dictionary.address, httpUrl},
      {"dictionary", "appId", &c.dictionary.appId, plainText},
      {"dictionary", "appKey", &c.dictionary.appKey, plainText, true},
      {"database", "address", &c.database.address, hostAndPort},
      {"database", "user", &c.database.user, plainText},
      {"database", "password", &c.database.password, plainText, true},
      {"database", "tlsCaFile", &c.database.tlsCaFile, absolutePath},
      {"culture", "locale", &c.culture.locale, localeName},
      {"culture", "fallbackRegion", &c.culture.fallbackRegion, regionCode},
      {"culture", "flagFolder", &c.culture.flagFolder, absolutePath},
  };
}

// A flag that is absent from the file keeps the default that Config gives it.
std::vector<FlagSetting> flagSettings(Config& c) {
  return {{"ads", "loadFails", &c.ads.loadFails},
          {"ads", "showFails", &c.ads.showFails},
          {"online", "offline", &c.online.offline},
          {"database", "tls", &c.database.tls}};
}

std::vector<SecondsSetting> secondsSettings(Config& c) {
  return {{"ads", "loadSeconds", &c.ads.loadSeconds}, {"ads", "showSeconds", &c.ads.showSeconds}};
}

// Gives "name:line:column", for example "game.toml:12:3", as the start of an error message.
std::string where(std::string_view sourceName, const toml::source_region& region) {
  std::ostringstream out;
  out << sourceName << ':' << region.begin.line << ':' << region.begin.column;
  return out.str();
}

// True when the malformed text at `errorLine` (1-based) may lie in a secret's value: the key
// and value line it belongs to (the nearest line at or above it that starts a key or a table)
// names a secret, or some line from there to the error does. The parser's own description of the
// fault quotes the characters it choked on, so for a secret only the line is given.
bool faultMayBeInASecret(std::string_view text, size_t errorLine) {
  std::vector<std::string_view> lines;
  // The condition is <= so that an empty text, or one ending in a line break, still yields a last
  // empty line, because a fault may be reported there.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // Matches in any letter case and anywhere in the line, comments and values included. A false
  // match merely hides some detail of the error.
  auto namesSecret = [](std::string_view line) {
    std::string lower;
    for (unsigned char c : line) lower += char(std::tolower(c));
    return lower.find("password") != std::string::npos || lower.find("appkey") != std::string::npos;
  };
  // Tells a line that opens a setting from one that continues a value. `address = "x` counts as a
  // start; `# a = b` does not, because "#" is not among the characters accepted before the "=".
  auto startsKeyOrTable = [](std::string_view line) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    if (line[first] == '[') return true;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == first) return false;
    for (size_t i = first; i < eq; ++i) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == '"' || c == '\'' || c == ' ' || c == '\t'))
        return false;
    }
    return true;
  };
  for (size_t i = std::min(errorLine, lines.size()); i-- > 0;) {
    if (namesSecret(lines[i])) return true;
    if (startsKeyOrTable(lines[i])) return false;
  }
  return false;
}

}  // namespace

// Works on text and a lookup function alone, touching neither the disk nor the real environment,
// so loadConfig can run it twice on the same contents.
ConfigLoad parseConfig(std::string_view text, std::string_view sourceName, const Environment& environment) {
  toml::table root;
  try {
    root = toml::parse(text, sourceName);
  } catch (const toml::parse_error& e) {
    std::ostringstream out;
    if (faultMayBeInASecret(text, e.source().begin.line))
      out << sourceName << ':' << e.source().begin.line << ": malformed configuration in a secret's value"
          << " (not shown; check its quotes and escapes)";
    else
      out << sourceName << ':' << e.source().begin.line << ':' << e.source().begin.column
          << ": malformed configuration: " << e.description();
    return {std::nullopt, out.str()};
  }

  Config config;
  // These lists point into `config`, so it is not moved until the return at the end, after their
  // last use.
  const auto texts = textSettings(config);
  const auto flags = flagSettings(config);
  const auto seconds = secondsSettings(config);
  std::string backend = "embedded";

  for (auto&& [tableKey, tableNode] : root) {
    const std::string table(tableKey.str());
    const toml::table* values = tableNode.as_table();
    // A key written above the first table header, such as `version = "1"`, ends up here and is
    // refused.
    if (!values) return {std::nullopt, where(sourceName, tableKey.source()) + ": \"" + table + "\" must be a [table]"};
    for (auto&& [key, node] : *values) {
      const std::string name = table + "." + std::string(key.str());
      // Messages are built from the position and the setting's name, not from its value, since the
      // value may be a secret.
      const std::string at = where(sourceName, key.source()) + ": " + name;
      bool known = false;
      for (const auto& s : texts) {
        if (table != s.table || key.str() != s.key) continue;
        known = true;
        const auto* v = node.as_string();
        if (!v) return {std::nullopt, at + " must be a text"};
        // Leaving after `known` is set means an empty text is neither an unknown setting nor seen
        // by a check, so an empty marker does not fail the 21-character rule.
        if (v->get().empty()) break;  // an empty text counts as unset
        if (auto problem = s.check(v->get()); !problem.empty()) return {std::nullopt, at + " " + problem};
        *s.target = v->get();
      }
      for (const auto& s : flags) {
        if (table != s.table || key.str() != s.key) continue;
        known = true;
        const auto* v = node.as_boolean();
        if (!v) return {std::nullopt, at + " must be true or false"};
        *s.target = v->get();
      }
      for (const auto& s : seconds) {
        if (table != s.table || key.str() != s.key) continue;
        known = true;
        // Whole numbers count as well: 2 is read as 2.0. Other types give no value and are refused
        // on the next line.
        const auto v = node.is_number() ? node.value<double>() : std::nullopt;
        if (!v) return {std::nullopt, at + " must be a number of seconds"};
        // Written as a negated range so that NaN, which TOML can express, fails too. 0 is refused
        // and 60 is accepted.
        if (!(*v > 0 && *v <= 60)) return {std::nullopt, at + " must lie between 0 and 60 seconds"};
        *s.target = *v;
      }
      // The backend has its own branch because its text becomes an enum. Unlike the text settings,
      // an empty value is an error here.
      if (table == "database" && key.str() == "backend") {
        known = true;
        const auto* v = node.as_string();
        if (!v || (v->get() != "embedded" && v->get() != "redis"))
          return {std::nullopt, at + " must be \"embedded\" or \"redis\""};
        backend = v->get();
      }
      if (table == "database" && key.str() == "waitReplicas") {
        known = true;
        const auto* v = node.as_integer();
        // The range is tested on the 64-bit value, before it is narrowed to int.
        if (!v || v->get() < 0 || v->get() > 5) return {std::nullopt, at + " must be a whole number from 0 to 5"};
        config.database.waitReplicas = int(v->get());
      }
      // Refusing unknown names makes a misspelt key an error rather than a setting that silently
      // keeps its default.
      if (!known) return {std::nullopt, at + " is not a known setting"};
    }
  }

  for (const auto& s : texts) {
    if (!s.secret) continue;
    // Any secret other than the dictionary key gets the password's variable, so a third secret
    // needs its own case here.
    const std::string_view variable =
        s.target == &config.dictionary.appKey ? kDictionaryKeyVariable : kDatabasePasswordVariable;
    // A variable that is set and not empty wins over the file; an empty one leaves the file's
    // value in place.
    if (auto v = environment(variable); v && !v->empty()) {
      if (hasControl(*v)) return {std::nullopt, std::string(variable) + " must not contain control characters"};
      *s.target = *v;
    }
  }

  config.database.backend = backend == "redis" ? DatabaseBackend::kRedis : DatabaseBackend::kEmbedded;
  // This waits until all tables are read, because the backend and the address may come in either
  // order.
  if (config.database.backend == DatabaseBackend::kRedis && !config.database.address)
    return {std::nullopt, std::string(sourceName) + ": database.backend is \"redis\" but database.address is not set"};
  return {std::move(config), ""};
}

ConfigLoad loadConfig(const std::filesystem::path& file, Log& log) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {std::nullopt, "cannot read configuration file " + file.string()};
  std::ostringstream text;
  text << in.rdbuf();
  const std::string contents = text.str();
  auto environment = processEnvironment();
  ConfigLoad load = parseConfig(contents, file.string(), environment);
  // On failure the caller gets the error, and nothing has been logged.
  if (!load.config) return load;

  // A secret in a file that others may read is readable by them too: say so, never refuse.
  Config fileOnly = *parseConfig(contents, file.string(), [](std::string_view) { return std::nullopt; }).config;
  struct stat info {};
  // Mode 0640 or 0644 counts as readable by others and 0600 does not. If stat fails, no warning is
  // given.
  const bool othersRead = ::stat(file.c_str(), &info) == 0 && (info.st_mode & (S_IRGRP | S_IROTH));
  // `fileOnly` was parsed with an environment that supplies nothing, so a secret that comes only
  // from a variable does not raise the warning.
  if (othersRead && (fileOnly.dictionary.appKey || fileOnly.database.password))
    log.warning("configuration: " + file.string() +
                " holds a secret and other users may read it; make it private (chmod 600) or set " +
                std::string(kDictionaryKeyVariable) + " / " + std::string(kDatabasePasswordVariable) +
                " instead");
  logDisabledFeatures(*load.config, log);
  return load;
}

// Missing settings are normal, so they are logged as information and the load still succeeds. A
// setting given as an empty text is listed too, since parseConfig leaves it unset.
void logDisabledFeatures(const Config& c, Log& log) {
  struct Need {
    bool missing;
    const char* what;
  };
  // The dictionary needs all three values and a link needs both of its own; lacking one turns the
  // whole feature off, and a single message covers the group.
  const bool noDictionary = !c.dictionary.address || !c.dictionary.appId || !c.dictionary.appKey;
  const bool noLink = !c.invitation.marker || !c.invitation.linkDomain;
  const Need needs[] = {
      {!c.game.version, "game.version is not set: the settings scene shows no version"},
      {!c.game.administratorName,
       "game.administratorName is not set: no player is the administrator"},
      {!c.ads.rewardedUnit, "ads.rewardedUnit is not set: rewarded advertisements are off"},
      {noLink,
       "invitation.marker or invitation.linkDomain is not set: invitations by link are off"},
      {!c.pages.feedbackEmail, "pages.feedbackEmail is not set: the feedback buttons do nothing"},
      {!c.pages.privacyPolicy, "pages.privacyPolicy is not set: its button does nothing"},
      {!c.pages.licenceAgreement, "pages.licenceAgreement is not set: its button does nothing"},
      {!c.pages.aboutGame, "pages.aboutGame is not set: its button does nothing"},
      {!c.pages.playingTips, "pages.playingTips is not set: its button does nothing"},
      {!c.pages.bestLettersPlayers, "pages.bestLettersPlayers is not set: its button does nothing"},
      {!c.pages.bestNumbersPlayers, "pages.bestNumbersPlayers is not set: its button does nothing"},
      {!c.pages.gameStore, "pages.gameStore is not set: the rating button does nothing"},
      {!c.pages.vocabularyAppStore, "pages.vocabularyAppStore is not set: its button does nothing"},
      {!c.pages.algebraGameStore, "pages.algebraGameStore is not set: its button does nothing"},
      {!c.pages.hexagonPuzzleStore, "pages.hexagonPuzzleStore is not set: its button does nothing"},
      {!c.pages.numberSelectionChanges,
       "pages.numberSelectionChanges is not set: its button does nothing"},
      {!c.pages.orderOfOperations, "pages.orderOfOperations is not set: its button does nothing"},
      {!c.pages.socialPage, "pages.socialPage is not set: its button does nothing"},
      {!c.pages.shareLink, "pages.shareLink is not set: the invite-others message is off"},
      {!c.storage.bucket, "storage.bucket is not set: result pictures are not uploaded"},
      {noDictionary,
       "dictionary.address, appId or appKey is not set: the dictionary challenge is off"},
  };
  for (const auto& n : needs)
    if (n.missing) log.info(std::string("configuration: ") + n.what);
}

}  // namespace quorvalle
