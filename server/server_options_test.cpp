// The server's settings: the Redis password never comes from the command line, and no address
// off this machine is served without TLS.
#include "server/server_options.h"

#include <gtest/gtest.h>

#include <map>

namespace quorvalle::server {
namespace {

// Stands in for the process environment, so the cases neither read nor change the real one.
struct Env {
  std::map<std::string, std::string> values;
  GetEnv fn() const {
    // Captures this and returns pointers into the map, so the Env must outlive the parse; an unset
    // name gives null, as std::getenv does.
    return [this](const char* name) -> const char* {
      auto it = values.find(name);
      return it == values.end() ? nullptr : it->second.c_str();
    };
  }
};

TEST(ServerOptions, OffLoopbackTheServerListensOnlyWithTls) {
  // Names a Redis server so that a refusal below is about the arguments; without one every case
  // would be refused.
  const Env env{{{"QUORVALLE_SERVICE_REDIS", "redis://127.0.0.1:6379"}}};
  struct Case {
    std::vector<std::string> args;
    bool accepted;
  };
  // Several values sit just past a bound: port 65536, 0 Redis clients, 17 replicas.
  // 127.0.0.1.example.com is a name that only begins like a loopback address, and nan parses as a
  // number yet lies in no range.
  const std::vector<Case> cases = {
      {{}, true},  // 127.0.0.1 by default
      {{"--listen", "127.0.0.1:9000"}, true},
      {{"--listen", "127.8.9.10:9000"}, true},
      {{"--listen", "[::1]:9000"}, true},
      {{"--listen", "localhost:0"}, true},
      {{"--listen", "0.0.0.0:9000"}, false},
      {{"--listen", "[::]:9000"}, false},
      {{"--listen", "192.168.1.20:9000"}, false},
      {{"--listen", "127.0.0.1.example.com:9000"}, false},
      {{"--listen", "0.0.0.0:9000", "--tls-cert", "c.pem", "--tls-key", "k.pem"}, true},
      {{"--listen", "0.0.0.0:9000", "--tls-cert", "c.pem"}, false},  // a certificate without its key
      {{"--listen", "127.0.0.1:65536"}, false},
      {{"--listen", ":9000"}, false},
      {{"--redis-clients", "0"}, false},
      {{"--redis-wait-replicas", "1"}, true},
      {{"--redis-wait-replicas", "-1"}, false},
      {{"--redis-wait-replicas", "17"}, false},
      {{"--redis-password", "secret"}, false},  // not an option: passwords come from the environment
      {{"--waiting-grace", "0.5"}, true},
      {{"--waiting-grace", "0"}, false},  // a game that reconnects at once would still lose its place
      {{"--waiting-grace", "5s"}, false},
      {{"--waiting-grace", "nan"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto parsed = parseServerOptions(c.args, env.fn());
    // EXPECT lets the remaining cases run after a mismatch.
    EXPECT_EQ(std::holds_alternative<ServerOptions>(parsed), c.accepted)
        << (std::holds_alternative<std::string>(parsed) ? std::get<std::string>(parsed) : "accepted");
  }
}

TEST(ServerOptions, RedisServerAndCredentialsComeFromTheEnvironmentAndTheFlagWins) {
  Env env{{{"QUORVALLE_SERVICE_REDIS", "rediss://redis.internal:6380"},
           {"QUORVALLE_SERVICE_REDIS_USER", "quorvalle"},
           {"QUORVALLE_SERVICE_REDIS_PASSWORD", "pw"}}};
  // With --redis absent the address is the environment's, and its rediss scheme turns TLS on.
  // std::get throws if the settings were refused, which fails the test.
  auto fromEnv = std::get<ServerOptions>(parseServerOptions({"--redis-ca", "ca.pem"}, env.fn()));
  EXPECT_EQ(fromEnv.redis.host, "redis.internal");
  EXPECT_EQ(fromEnv.redis.port, 6380);
  EXPECT_TRUE(fromEnv.redis.tls);
  EXPECT_EQ(fromEnv.redis.caFile, "ca.pem");
  EXPECT_EQ(fromEnv.credentials.user, "quorvalle");
  EXPECT_EQ(fromEnv.credentials.password, "pw");
  // The environment still says rediss, so tls being false shows that the flag replaces the whole
  // address, not just host and port.
  auto flagged = std::get<ServerOptions>(parseServerOptions({"--redis", "redis://10.0.0.5:7000"}, env.fn()));
  EXPECT_EQ(flagged.redis.host, "10.0.0.5");
  EXPECT_FALSE(flagged.redis.tls);

  // The default loopback address passes the listen check, so the missing Redis server is the
  // refusal reached.
  env.values.erase("QUORVALLE_SERVICE_REDIS");
  const auto none = parseServerOptions({}, env.fn());
  ASSERT_TRUE(std::holds_alternative<std::string>(none));
  EXPECT_NE(std::get<std::string>(none).find("no Redis server"), std::string::npos);
}

TEST(ServerOptions, TheRedisAddressNamesOneServerOrANodeOfACluster) {
  struct Case {
    std::string url;
    bool accepted;
    bool cluster = false;
    bool tls = false;
    std::string host = {};
    uint16_t port = 0;
  };
  const Case cases[] = {
      {"redis://10.0.0.5:7000", true, false, false, "10.0.0.5", 7000},
      {"rediss://redis.internal:6380", true, false, true, "redis.internal", 6380},
      {"redis+cluster://10.0.0.7:7001", true, true, false, "10.0.0.7", 7001},
      {"rediss+cluster://node1.internal:7002", true, true, true, "node1.internal", 7002},
      {"redis+cluster://", false},
      {"redis+clusters://10.0.0.7:7001", false},
      {"cluster://10.0.0.7:7001", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // The temporary Env lives to the end of this statement, long enough for the parse to call into
    // it.
    const auto parsed = parseServerOptions({"--redis", c.url}, Env{}.fn());
    ASSERT_EQ(std::holds_alternative<ServerOptions>(parsed), c.accepted);
    if (!c.accepted) continue;
    const auto& o = std::get<ServerOptions>(parsed);
    EXPECT_EQ(o.redisCluster, c.cluster);
    EXPECT_EQ(o.redis.tls, c.tls);
    EXPECT_EQ(o.redis.host, c.host);
    EXPECT_EQ(o.redis.port, c.port);
  }
}

TEST(ServerOptions, AdministratorsComeFromTheEnvironment) {
  // An ID of 32 digits and a hash of 64; the refused cases drop one digit or use capitals.
  const std::string id(32, 'a'), hash(64, 'b');
  struct Case {
    std::string value;
    size_t administrators;  // 0 with `accepted` false: refused
    bool accepted;
  };
  // In the second row the comma ends the first entry, the blank after it makes an empty one that
  // is skipped, and the bare ID is the second administrator. Blanks alone name nobody and are
  // accepted.
  const Case cases[] = {
      {id, 1, true},
      {id + ":" + hash + ", " + std::string(32, 'c'), 2, true},
      {"  ", 0, true},
      {id.substr(1), 0, false},
      {id + ":" + hash.substr(1), 0, false},
      {id + ":" + std::string(64, 'B'), 0, false},  // the hash in lowercase hex
  };
  for (const Case& c : cases) {
    Env env{{{"QUORVALLE_SERVICE_REDIS", "redis://127.0.0.1:6379"}, {"QUORVALLE_SERVICE_ADMINISTRATORS", c.value}}};
    const auto parsed = parseServerOptions({}, env.fn());
    ASSERT_EQ(std::holds_alternative<ServerOptions>(parsed), c.accepted) << c.value;
    if (c.accepted) {
      EXPECT_EQ(std::get<ServerOptions>(parsed).administrators.size(), c.administrators) << c.value;
    }
  }
  // A count does not show where an entry was split, so this one checks both sides of the colon.
  Env env{{{"QUORVALLE_SERVICE_REDIS", "redis://127.0.0.1:6379"}, {"QUORVALLE_SERVICE_ADMINISTRATORS", id + ":" + hash}}};
  // The list is taken by value, because the parsed result is a temporary gone after this
  // statement.
  const auto admins = std::get<ServerOptions>(parseServerOptions({}, env.fn())).administrators;
  ASSERT_EQ(admins.size(), 1u);
  EXPECT_EQ(admins[0].device, id);
  EXPECT_EQ(admins[0].secretHash, hash);
}

}  // namespace
}  // namespace quorvalle::server
