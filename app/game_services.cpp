/*
 * Fills a device with its services, choosing each implementation from the options and the
 * configuration. The device owns what it is given, and later services are built from references to
 * earlier ones, so the order of the steps matters: configuration and shared state come first, then
 * profile, culture and region, then the tree database, and after it the community layer that reads
 * from its root. The choice of database also yields the probe that the reachability service uses.
 * Where the profile, the locale's culture or the database address cannot be used, a simpler
 * implementation takes its place and the game still starts.
 */
#include "app/game_services.h"

#include <cstdlib>

#include "app/desktop_url_opener.h"
#include "community/caches.h"
#include "community/community.h"
#include "community/round_poster.h"
#include "boards/board_screens.h"
#include "core/game_start.h"
#include "core/profile.h"
#include "core/shared_state.h"
#include "platform/analytics.h"
#include "platform/cloud_storage.h"
#include "platform/culture.h"
#include "platform/data_folder.h"
#include "platform/deep_links.h"
#include "platform/http_client.h"
#include "platform/online_services.h"
#include "platform/region.h"
#include "platform/rewarded_ads.h"
#include "platform/sqlite_preference_store.h"
#include "platform/treedb/embedded_tree_database.h"
#include "platform/treedb/redis_connection.h"
#include "platform/treedb/redis_tree_database.h"
#include "platform/treedb/service_tree_database.h"
#include "platform/url_opener.h"
#include "online/match_session.h"
#include "rounds/common/live_link.h"

namespace quorvalle::app {

std::filesystem::path defaultConfigFile() {
  if (const char* env = std::getenv("QUORVALLE_CONFIG")) return env;
  return std::filesystem::path(QUORVALLE_SOURCE_DIR) / "config" / "quorvalle.toml";
}

Config loadConfigOrEmpty(const std::filesystem::path& file, Log& log) {
  auto loaded = loadConfig(file, log);
  if (loaded.config) return *loaded.config;
  log.error("configuration not used, every optional feature is off: " + loaded.error);
  return Config{};
}

std::shared_ptr<EmbeddedTreeStore> openEmbeddedStore(const std::filesystem::path& folder, Log& log) {
  // A problem here is a warning and no more; the store is opened all the same.
  if (auto problem = preparePrivateDatabase(folder / EmbeddedTreeStore::kFileName); !problem.empty())
    log.warning("tree database: " + problem);
  return std::make_shared<EmbeddedTreeStore>(folder, log);
}

void warnWhenDataFolderIsOpen(const std::filesystem::path& folder, Log& log) {
  if (!isPrivateFolder(folder))
    log.warning("the data folder " + folder.string() +
                " can be entered by other users; the game's own files in it are private");
}

community::RoundPoster& provideRoundPosts(engine::Device& device) {
  auto& state = device.get<core::SharedState>();
  auto& screens = device.provide<community::PostScreens>(std::make_unique<boards::BoardScreens>(device));
  // The readiness test is a function rather than a value, so the poster can see the state at the
  // time it asks, not as it was when the device was set up. The captured state belongs to the
  // device.
  auto poster = std::make_unique<community::RoundPoster>(
      device.get<community::Community>(), device.get<community::Caches>(), screens, device.log(),
      [&state] { return core::isOn(state.onlineServicesReady); });
  // Taken before the move below, which hands the poster to the device; the object itself does not
  // move, so the reference can be returned.
  community::RoundPoster& posts = *poster;
  device.provide<community::RoundPosts>(std::move(poster));
  return posts;
}

void provideGameServices(engine::Device& device, GameServiceOptions o) {
  auto& queue = device.mainThread();
  auto& log = device.log();
  const auto& data = device.dataDir();
  // The options' configuration is moved into the device, so everything below, including the
  // lambdas, reads it through this reference and not through `o`.
  const Config& config = device.provide(std::make_unique<Config>(std::move(o.config)));

  device.provide(std::make_unique<core::SharedState>());
  // The match session is the menu's lobby and the rounds' side of a live match.
  auto& session = device.provide(std::make_unique<online::MatchSession>(device));
  // The same session is registered again under two interfaces, by reference; the device owns it
  // through the entry above.
  device.provide<core::MatchLobby>(session);
  device.provide<rounds::LiveLink>(session);

  std::unique_ptr<PreferenceStore> prefs = SqlitePreferenceStore::open(data / "profile.sqlite3", log);
  // Null means the profile file could not be opened. The in-memory store keeps the session
  // playable, but its preferences are gone afterwards.
  if (!prefs) {
    log.error("the profile cannot be stored on disk; this session keeps it in memory only");
    prefs = std::make_unique<MemoryPreferenceStore>();
  }
  device.provide<PreferenceStore>(std::move(prefs));
  core::addGameStart(device);

  // One locale name serves both the culture and, when no region is forced, the region.
  const std::string locale = gameLocaleName(config.culture.locale, processEnvironment());
  std::unique_ptr<Culture> culture = IcuCulture::create(locale, log);
  if (!culture) culture = std::make_unique<ByteOrderCulture>();
  device.provide<Culture>(std::move(culture));
  if (o.region)
    device.provide<Region>(std::make_unique<FixedRegion>(*o.region));
  else
    device.provide<Region>(std::make_unique<LocaleRegion>(
        locale, config.culture.fallbackRegion, config.culture.flagFolder.value_or((device.assetsDir() / kFlagFolder).string()), log));

  // The tree database: embedded unless the service or a Redis server is named.
  std::string db = o.db.empty() ? (config.database.backend == DatabaseBackend::kRedis
                                       ? (config.database.tls ? "rediss://" : "redis://") +
                                             config.database.address.value_or("")
                                       : std::string("embedded"))
                                : o.db;
  // A Redis server or cluster node, with the CA file and the game's user from the configuration.
  const auto redisOptions = [&config](RedisEndpoint endpoint) {
    RedisTreeOptions options;
    options.endpoint = std::move(endpoint);
    // The certificate file and login come from the configuration even when the address came from
    // `o.db`.
    options.endpoint.caFile = config.database.tlsCaFile.value_or("");
    options.credentials = {config.database.user.value_or(""), config.database.password.value_or("")};
    options.waitReplicas = config.database.waitReplicas;
    return options;
  };
  // Stays empty for the embedded database, which has no server to ask.
  std::function<bool()> probe;
  if (auto service = parseServiceUrl(db)) {
    ServiceTreeOptions options;
    options.endpoints = *service;
    for (auto& endpoint : options.endpoints) endpoint.caFile = config.database.tlsCaFile.value_or("");
    options.identityFile = data / "service-identity";
    auto& tree = device.provide<TreeDatabase>(
        std::make_unique<ServiceTreeDatabase>(options, queue, log, device.clock()));
    // The device hands back the interface, while the probe needs awaitAnswers and online from the
    // concrete class. The cast holds because that very object was created in the statement above.
    auto* serviceTree = static_cast<ServiceTreeDatabase*>(&tree);
    const auto patience = options.connectTimeout + options.commandTimeout;
    // Waits up to the connect and command timeouts together, and asks online() only once the
    // answers have come. The patience is copied because `options` ends with this block.
    probe = [serviceTree, patience] { return serviceTree->awaitAnswers(patience) && serviceTree->online(); };
  } else if (auto node = parseRedisClusterUrl(db)) {
    const RedisTreeOptions options = redisOptions(*node);
    auto& tree = device.provide<TreeDatabase>(
        std::make_unique<RedisClusterTreeDatabase>(options, queue, log, device.clock()));
    auto* clusterTree = static_cast<RedisClusterTreeDatabase*>(&tree);
    const auto patience = options.connectTimeout + options.commandTimeout;
    probe = [clusterTree, patience] { return clusterTree->awaitAnswers(patience) && clusterTree->online(); };
  } else if (db != "embedded" && parseRedisUrl(db)) {
    const RedisTreeOptions options = redisOptions(*parseRedisUrl(db));
    auto& tree = device.provide<TreeDatabase>(
        std::make_unique<RedisTreeDatabase>(options, queue, log, device.clock()));
    auto* redisTree = static_cast<RedisTreeDatabase*>(&tree);
    // The server answers when the client is online once what it sent before the check has its
    // answer: at start that is the first connection attempt, not a guess made before it.
    const auto patience = options.connectTimeout + options.commandTimeout;
    probe = [redisTree, patience] { return redisTree->awaitAnswers(patience) && redisTree->online(); };
  } else {
    // An address no parser accepts is logged, and play goes on with the local tree.
    if (db != "embedded") log.error("unknown database '" + db + "'; using the embedded one");
    // A store passed in is kept, so several devices can share one tree; otherwise this device
    // opens its own in its data folder.
    if (!o.embeddedStore) o.embeddedStore = openEmbeddedStore(data, log);
    auto store = o.embeddedStore;
    // The database below is built from the bare store, so the device also holds a share of its
    // ownership.
    device.provide(std::make_unique<std::shared_ptr<EmbeddedTreeStore>>(store));
    device.provide<TreeDatabase>(std::make_unique<EmbeddedTreeDatabase>(*store, queue, log, device.clock()));
  }
  // The community data (daily challenges, posted games, boards, halls of fame): one cache and the
  // layer that fills it and posts, for every scene of the device.
  auto& state = device.get<core::SharedState>();
  // Caches, then Community, then the poster: each step takes the ones before it from the device.
  auto& caches = device.provide(std::make_unique<community::Caches>());
  device.provide(std::make_unique<community::Community>(
      community::CommunityServices{device.get<TreeDatabase>().root(), device.get<Culture>(), device.clock(), log,
                                   queue, config.game.administratorName,
                                   [&device] { device.events().raise(community::kCachesFilled); }},
      caches, [&state] {
        // Built anew at each call, so a changed name or locale shows up in later posts; a player
        // without a name is "Anon".
        return community::Player{state.displayname.value_or("Anon"), state.localeVal.value_or(""), state.dayOfYear,
                                 state.postedGamePlayed()};
      }));
  provideRoundPosts(device);

  auto services = std::make_shared<ServiceProbe>(queue, log, probe, config.online.offline);
  // Both interfaces lead to one probe and are registered by reference. The shared pointer provided
  // after them keeps it alive once this function returns.
  device.provide<Reachability>(*services);
  device.provide<ReadinessCheck>(*services);
  device.provide(std::make_unique<std::shared_ptr<ServiceProbe>>(services));

  auto& ads = device.provide<RewardedAds>(std::make_unique<SimulatedRewardedAds>(queue, log, config.ads));
  // The simulated ads get their time from the frames, so they advance only while the device runs
  // its frame hooks.
  device.addFrameHook([&ads](double dt) { ads.advance(dt); });

  device.provide<Analytics>(std::make_unique<FileAnalytics>(data / "analytics.jsonl", device.clock(), log));
  device.provide<DeepLinks>(std::make_unique<LocalDeepLinks>(queue, log, config.invitation));
  if (o.openUrlsForReal)
    device.provide<UrlOpener>(std::make_unique<DesktopUrlOpener>(device, std::move(o.clipboard), std::move(o.opener)));
  else
    device.provide<UrlOpener>(std::make_unique<RecordingUrlOpener>());
  auto& http = device.provide<HttpClient>(std::make_unique<CurlHttpClient>(queue, log));
  const std::string bucket = config.storage.bucket.value_or("");
  // A configured upload address selects HTTP storage over the client made above; without one,
  // uploads go to a folder beside the player's other data.
  if (config.storage.uploadUrl)
    device.provide<CloudStorage>(std::make_unique<HttpStorage>(http, *config.storage.uploadUrl, bucket, queue, log));
  else
    device.provide<CloudStorage>(std::make_unique<LocalFolderStorage>(data / "uploads", bucket, queue, log));
}

}  // namespace quorvalle::app
