// Config: every setting of one installation, read from one TOML file when the game starts
// (config/quorvalle.toml in the source tree is the default for a local install, with the layout
// explained). The app loads it once before the device exists; afterwards it is read-only and any
// thread may read it. An absent or empty value disables the feature that needs it, and
// loadConfig() logs which. Secrets (the dictionary key, the database password) are never written
// to a log; each may instead come from the environment, which overrides the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/log.h"

namespace quorvalle {

enum class DatabaseBackend { kEmbedded, kRedis };

struct Config {
  struct Game {
    std::optional<std::string> version;            // shown in the settings scene
    std::optional<std::string> administratorName;  // `administratorName`; unset: no administrator
  } game;

  struct Ads {
    std::optional<std::string> rewardedUnit;  // unset: no rewarded advertisements
    double loadSeconds = 1.0;                 // how long the simulated provider takes to load one
    double showSeconds = 5.0;                 // how long its full-screen panel stays up
    bool loadFails = false;
    bool showFails = false;
  } ads;

  // The invitation link: marker + player key, wrapped in a long link of the link domain.
  struct Invitation {
    std::optional<std::string> marker;  // exactly 21 characters, containing "acceptinvite"
    std::optional<std::string> linkDomain;
    std::optional<std::string> androidPackage;
    std::optional<std::string> iosBundle;
    std::optional<std::string> appStoreId;
    std::optional<std::string> previewImage;
  } invitation;

  // Pages and addresses the game's buttons open.
  struct Pages {
    std::optional<std::string> feedbackEmail;  // a bare address, no "mailto:"
    std::optional<std::string> privacyPolicy;
    std::optional<std::string> licenceAgreement;
    std::optional<std::string> aboutGame;
    std::optional<std::string> playingTips;
    std::optional<std::string> bestLettersPlayers;
    std::optional<std::string> bestNumbersPlayers;
    std::optional<std::string> gameStore;
    std::optional<std::string> vocabularyAppStore;
    std::optional<std::string> algebraGameStore;
    std::optional<std::string> hexagonPuzzleStore;
    std::optional<std::string> numberSelectionChanges;  // the numbers round's page on swaps
    std::optional<std::string> orderOfOperations;       // ... on the order of operations
    std::optional<std::string> socialPage;
    std::optional<std::string> shareLink;
  } pages;

  struct Storage {
    std::optional<std::string> bucket;     // unset: result pictures are not uploaded
    std::optional<std::string> uploadUrl;  // unset: uploads go to a folder in the data folder
  } storage;

  struct Dictionary {
    std::optional<std::string> address;  // base address, without "/api/..."
    std::optional<std::string> appId;
    std::optional<std::string> appKey;  // secret; QUORVALLE_DICTIONARY_APP_KEY overrides
  } dictionary;

  struct Database {
    DatabaseBackend backend = DatabaseBackend::kEmbedded;
    std::optional<std::string> address;  // "host:port" of the Redis server
    std::optional<std::string> user;
    std::optional<std::string> password;  // secret; QUORVALLE_DATABASE_PASSWORD overrides
    bool tls = false;                       // address is the server's TLS port
    std::optional<std::string> tlsCaFile;   // the CA of its certificate; unset: the system's CAs
    int waitReplicas = 0;  // a write counts as stored once this many replicas hold it (0: the primary)
  } database;

  struct Online {
    bool offline = false;  // every online service counts as unreachable
  } online;

  struct Culture {
    std::optional<std::string> locale;          // e.g. "de_DE"; unset: the device's locale
    std::optional<std::string> fallbackRegion;  // two capital letters, when the locale has none
    std::optional<std::string> flagFolder;      // folder of <region>.png flag pictures
  } culture;
};

// Names of the environment variables that override the secrets.
inline constexpr std::string_view kDictionaryKeyVariable = "QUORVALLE_DICTIONARY_APP_KEY";
inline constexpr std::string_view kDatabasePasswordVariable = "QUORVALLE_DATABASE_PASSWORD";

struct ConfigLoad {
  std::optional<Config> config;  // empty when the file is unusable
  std::string error;             // why: file, line and column, key; never a value
};

// Parses the text of a configuration file. Unknown keys, wrong types and invalid values are
// errors, so a misspelt key never silently turns a feature off. `sourceName` names the file in
// errors.
ConfigLoad parseConfig(std::string_view text, std::string_view sourceName, const Environment& environment);

// Reads and parses `file` with the process environment, then logs every feature an absent value
// turns off, and warns when the file holds a secret while other users may read it.
ConfigLoad loadConfig(const std::filesystem::path& file, Log& log);

// One info line per feature that an absent value turns off.
void logDisabledFeatures(const Config& config, Log& log);

}  // namespace quorvalle
