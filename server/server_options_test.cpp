// The server's settings: the Redis password never comes from the command line, and no address
// off this machine is served without TLS.
#include "server/server_options.h"

#include <gtest/gtest.h>

#include <map>

namespace quorvalle::server {
namespace {

struct Env {
  std::map<std::string, std::string> values;
  GetEnv fn() const {
    return [this](const char* name) -> const char* {
      auto it = values.find(name);
      return it == values.end() ? nullptr : it->second.c_str();
    };
  }
};

TEST(ServerOptions, OffLoopbackTheServerListensOnlyWithTls) {
  const Env env{{{"QUORVALLE_SERVICE_REDIS", "redis://127.0.0.1:6379"}}};
  struct Case {
    std::vector<std::string> args;
    bool accepted;
  };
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
      {{"--redis-password", "secret"}, false},  // not an option: passwords come from the environment
      {{"--waiting-grace", "0.5"}, true},
      {{"--waiting-grace", "0"}, false},  // a game that reconnects at once would still lose its place
      {{"--waiting-grace", "5s"}, false},
      {{"--waiting-grace", "nan"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto parsed = parseServerOptions(c.args, env.fn());
    EXPECT_EQ(std::holds_alternative<ServerOptions>(parsed), c.accepted)
        << (std::holds_alternative<std::string>(parsed) ? std::get<std::string>(parsed) : "accepted");
  }
}

TEST(ServerOptions, RedisServerAndCredentialsComeFromTheEnvironmentAndTheFlagWins) {
  Env env{{{"QUORVALLE_SERVICE_REDIS", "rediss://redis.internal:6380"},
           {"QUORVALLE_SERVICE_REDIS_USER", "quorvalle"},
           {"QUORVALLE_SERVICE_REDIS_PASSWORD", "pw"}}};
  auto fromEnv = std::get<ServerOptions>(parseServerOptions({"--redis-ca", "ca.pem"}, env.fn()));
  EXPECT_EQ(fromEnv.redis.host, "redis.internal");
  EXPECT_EQ(fromEnv.redis.port, 6380);
  EXPECT_TRUE(fromEnv.redis.tls);
  EXPECT_EQ(fromEnv.redis.caFile, "ca.pem");
  EXPECT_EQ(fromEnv.credentials.user, "quorvalle");
  EXPECT_EQ(fromEnv.credentials.password, "pw");
  auto flagged = std::get<ServerOptions>(parseServerOptions({"--redis", "redis://10.0.0.5:7000"}, env.fn()));
  EXPECT_EQ(flagged.redis.host, "10.0.0.5");
  EXPECT_FALSE(flagged.redis.tls);

  env.values.erase("QUORVALLE_SERVICE_REDIS");
  const auto none = parseServerOptions({}, env.fn());
  ASSERT_TRUE(std::holds_alternative<std::string>(none));
  EXPECT_NE(std::get<std::string>(none).find("no Redis server"), std::string::npos);
}

}  // namespace
}  // namespace quorvalle::server
