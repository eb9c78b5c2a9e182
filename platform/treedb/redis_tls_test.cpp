// The tree database over a Redis TLS port, on loopback with a throwaway CA and server certificate
// made by the openssl tool. Runs a redis-server of its own (with a plain port for the setup and a
// TLS port for the game); needs the Redis test environment like every Redis test.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/treedb/redis_tree_database.h"
#include "platform/treedb/tree_test_support.h"

namespace quorvalle {
namespace {

using testing::TestCertificates;
using testing::TestDevice;

// Traffic to a server off this machine went in clear, the game's password too.
TEST(RedisTls, TheGamePlaysOverATlsPortAndRefusesAServerItCanNotVerify) {
  std::string why;
  if (!testing::redisTestServer(why)) GTEST_SKIP() << why;
  TestCertificates certificates;
  ASSERT_TRUE(certificates.make()) << "the openssl tool could not make the test certificates";
  const uint16_t tlsPort = testing::freeLoopbackPort();
  auto server = testing::RedisServerProcess::launch(
      why, "tls-port " + std::to_string(tlsPort) + "\ntls-cert-file " + certificates.path("server.crt") +
               "\ntls-key-file " + certificates.path("server.key") + "\ntls-ca-cert-file " +
               certificates.path("ca.crt") + "\ntls-auth-clients no\n");
  ASSERT_TRUE(server) << why;
  const auto user = server->setUpGameUser("quorvalle", why);
  ASSERT_TRUE(user) << why;

  auto deviceAt = [&](const std::string& host, const std::string& caFile) {
    auto d = std::make_unique<TestDevice>();
    RedisEndpoint endpoint = *parseRedisUrl("rediss://" + host + ":" + std::to_string(tlsPort));
    endpoint.caFile = caFile;
    RedisTreeOptions options = testing::redisTestOptions(endpoint, *user);
    d->db = std::make_unique<RedisTreeDatabase>(options, d->queue, d->log, d->clock);
    return d;
  };

  auto a = deviceAt("127.0.0.1", certificates.path("ca.crt"));
  std::vector<std::string> seen;
  ListenerHandle listener = a->db->reference("secure/turn").onValueChanged([&](const TreeSnapshot& s) { seen.push_back(s.text()); });
  a->db->reference("secure/turn").setValue(std::string(kMaxTextBytes, 'x'));  // more than one TLS record
  a->db->reference("secure/turn").setValue("mine");
  ASSERT_TRUE(a->settle());
  EXPECT_TRUE(static_cast<RedisTreeDatabase&>(*a->db).online());
  EXPECT_EQ(seen, (std::vector<std::string>{"", std::string(kMaxTextBytes, 'x'), "mine"}));

  // The same tree, seen through the plain port.
  auto plain = std::make_unique<TestDevice>();
  plain->db = std::make_unique<RedisTreeDatabase>(testing::redisTestOptions(server->endpoint(), *user), plain->queue,
                                                  plain->log, plain->clock);
  plain->db->reference("secure/turn").setValue("theirs");
  ASSERT_TRUE(plain->settle());
  ASSERT_TRUE(testing::drainUntil(a->queue, [&] { return seen.back() == "theirs"; }));

  // A certificate from a CA the game was not told to trust, and a certificate that names another
  // host, are refused: the game stays offline and says why.
  const struct {
    const char* what;
    std::string host, caFile, because;
  } refused[] = {
      {"unknown CA", "127.0.0.1", certificates.path("other.crt"), "certificate is refused"},
      {"other host", "localhost", certificates.path("ca.crt"), "certificate is refused"},
      {"no CA file", "127.0.0.1", certificates.path("missing.crt"), "can't read the CA file"},
  };
  for (const auto& c : refused) {
    auto d = deviceAt(c.host, c.caFile);
    d->db->reference("secure/turn").setValue("intruder");
    EXPECT_FALSE(d->db->settle(std::chrono::milliseconds(500))) << c.what;
    EXPECT_FALSE(static_cast<RedisTreeDatabase&>(*d->db).online()) << c.what;
    EXPECT_TRUE(d->log.contains(c.because, LogLevel::kWarning)) << c.what;
  }
  ASSERT_TRUE(a->settle());
  EXPECT_EQ(seen.back(), "theirs");
}

}  // namespace
}  // namespace quorvalle
