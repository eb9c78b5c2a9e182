/*
 * Turns the command line and environment into one ServerOptions, or the first reason to refuse
 * them. The arguments are read in one pass, each flag but help taking the next argument as its
 * value; checks that need several settings wait until the pass is over. The environment then
 * supplies the Redis address if no flag did, and is the sole source of the credentials and
 * administrators.
 */
#include "server/server_options.h"

#include "platform/option_number.h"
#include "platform/treedb/service_wire.h"

#include <charconv>
#include <optional>

namespace quorvalle::server {

std::variant<ServerOptions, std::string> parseServerOptions(const std::vector<std::string>& args, const GetEnv& env) {
  ServerOptions o;
  std::string redis;
  std::string redisCa;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Help returns before the checks below, so it works with no Redis server named.
    if (a == "--help" || a == "-h") {
      o.help = true;
      return o;
    }
    const bool takesValue = a == "--listen" || a == "--tls-cert" || a == "--tls-key" || a == "--redis" ||
                            a == "--redis-ca" || a == "--redis-clients" || a == "--redis-wait-replicas" ||
                            a == "--waiting-grace" || isQuotaFlag(a);
    if (!takesValue) return "unknown option " + a;
    if (i + 1 >= args.size() || args[i + 1].empty()) return a + " needs a value";
    const std::string& v = args[++i];
    // No value means the flag is not a quota's and the chain below handles it; an empty string
    // means it was taken, and other text is the refusal.
    if (auto problem = parseQuotaOption(a, v, o.quotas)) {
      if (!problem->empty()) return *problem;
      continue;
    }
    if (a == "--listen") {
      // The last colon splits host from port, since an IPv6 host has colons of its own: [::1]:9000
      // gives port 9000 and, once the brackets are off, host ::1.
      const auto colon = v.rfind(':');
      const auto port = colon == std::string::npos ? std::nullopt : optionNumber(std::string_view(v).substr(colon + 1), 0, 65535);
      if (!port || colon == 0) return "--listen wants HOST:PORT, not " + v;
      o.listenHost = v.substr(0, colon);
      if (o.listenHost.size() > 2 && o.listenHost.front() == '[' && o.listenHost.back() == ']')
        o.listenHost = o.listenHost.substr(1, o.listenHost.size() - 2);
      o.listenPort = uint16_t(*port);
    } else if (a == "--tls-cert") {
      o.tlsCert = v;
    } else if (a == "--tls-key") {
      o.tlsKey = v;
    } else if (a == "--redis") {
      redis = v;
    } else if (a == "--redis-ca") {
      redisCa = v;
    } else if (a == "--redis-clients") {
      auto n = optionNumber(v, 1, 64);
      if (!n) return "--redis-clients wants a whole number from 1 to 64, not " + v;
      o.redisClients = *n;
    } else if (a == "--redis-wait-replicas") {
      auto n = optionNumber(v, 0, 16);
      if (!n) return "--redis-wait-replicas wants a whole number from 0 to 16, not " + v;
      o.redisWaitReplicas = *n;
    } else if (a == "--waiting-grace") {
      double seconds = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds);
      // The whole value must parse, so 5s is refused at the s. The range test is a negated
      // "inside", because nan fails both comparisons and would slip through a test for "outside".
      if (ec != std::errc() || p != v.data() + v.size() || !(seconds >= 0.1 && seconds <= 600))
        return "--waiting-grace wants seconds from 0.1 to 600, not " + v;
      o.waitingGrace = std::chrono::milliseconds(int64_t(seconds * 1000));
    }
  }
  if (o.tlsCert.empty() != o.tlsKey.empty()) return "--tls-cert and --tls-key go together";
  // Checked after the pass, as the TLS flags may come after --listen.
  if (o.tlsCert.empty() && !isLoopbackHost(o.listenHost))
    return "refusing to listen on " + o.listenHost + " without TLS: give --tls-cert and --tls-key";
  if (redis.empty()) {
    const char* fromEnv = env("QUORVALLE_SERVICE_REDIS");
    redis = fromEnv ? fromEnv : "";
  }
  if (redis.empty()) return "no Redis server: give --redis or set QUORVALLE_SERVICE_REDIS";
  // A Redis Cluster is named by any one of its nodes; the service learns the rest from it.
  auto endpoint = parseRedisClusterUrl(redis);
  // Recorded before the fallback below, after which endpoint may hold a plain server's address
  // too.
  o.redisCluster = endpoint.has_value();
  if (!endpoint) endpoint = parseRedisUrl(redis);
  if (!endpoint)
    return "--redis wants redis://HOST:PORT, rediss://HOST:PORT, redis+cluster://HOST:PORT or rediss+cluster://HOST:PORT, "
           "not " + redis;
  o.redis = *endpoint;
  // Set after the assignment above, which replaces the whole endpoint and would drop it.
  o.redis.caFile = redisCa;
  const char* user = env("QUORVALLE_SERVICE_REDIS_USER");
  const char* password = env("QUORVALLE_SERVICE_REDIS_PASSWORD");
  o.credentials = {user ? user : "", password ? password : ""};
  if (const char* admins = env("QUORVALLE_SERVICE_ADMINISTRATORS")) {
    std::string_view rest = admins;
    while (!rest.empty()) {
      const size_t end = rest.find_first_of(" ,\t\n");
      const std::string_view entry = rest.substr(0, end);
      // At the last entry end can be npos, and npos + 1 would wrap to 0 and read the same entry
      // forever.
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      if (entry.empty()) continue;
      const size_t colon = entry.find(':');
      ServerOptions::Administrator admin{std::string(entry.substr(0, colon)), ""};
      if (colon != std::string_view::npos) admin.secretHash = std::string(entry.substr(colon + 1));
      // A colon makes the hash required: an ID and colon with nothing after them are refused, so
      // an empty secretHash means that no colon was given.
      const bool hashOk = colon == std::string_view::npos ||
                          (admin.secretHash.size() == 64 &&
                           admin.secretHash.find_first_not_of("0123456789abcdef") == std::string::npos);
      // The entry is no secret, but a malformed one is said without its text all the same.
      if (!isDeviceIdText(admin.device) || !hashOk)
        return "QUORVALLE_SERVICE_ADMINISTRATORS holds an entry that is not ID or ID:HASH (32 and 64 lowercase hex digits)";
      o.administrators.push_back(std::move(admin));
    }
  }
  return o;
}

}  // namespace quorvalle::server
