// Whose a player key is, as the game asks the online service when a player enters a name: the
// first device identity to claim a key owns it, on every process of the service. Needs the Redis
// test environment like every Redis test.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/treedb/embedded_tree_database.h"
#include "platform/treedb/service_test_fixtures.h"
#include "platform/treedb/service_tree_database.h"
#include "platform/treedb/tree_test_support.h"

namespace quorvalle {
namespace {

using testing::TestDevice;

// A game with a device identity of its own (kept in memory), not the tests' administrator.
std::unique_ptr<TestDevice> deviceOn(const ServiceEndpoint& service, ServiceTreeOptions options = {}) {
  auto d = std::make_unique<TestDevice>();
  const auto timeout = options.commandTimeout;
  options = testing::serviceTestOptions(service);
  options.commandTimeout = timeout;
  options.identityFile.clear();
  d->db = std::make_unique<ServiceTreeDatabase>(options, d->queue, d->log, d->clock);
  return d;
}

std::optional<KeyClaim> claim(TestDevice& d, const std::string& key) {
  std::optional<KeyClaim> answer;
  d.db->claimPlayerKey(key, [&](KeyClaim c) { answer = c; });
  if (!testing::drainUntil(d.queue, [&] { return answer.has_value(); })) return std::nullopt;
  return answer;
}

// A name of 12 characters no earlier run used, with a region code.
std::string freshPlayerKey(const char* region = "GB") { return testing::uniqueKey("Q") + region; }

using ServicePlayerKeys = testing::OwnServiceTest;

TEST_F(ServicePlayerKeys, TheFirstIdentityToClaimAKeyOwnsItAndANameChangeClaimsTheNewKey) {
  auto first = deviceOn(service_->endpoint());
  auto second = deviceOn(service_->endpoint());
  const std::string key = freshPlayerKey();
  const std::string sameNameElsewhere = key.substr(0, key.size() - 2) + "FR";
  const std::string otherName = freshPlayerKey();

  EXPECT_EQ(claim(*first, key), KeyClaim::kYours);
  EXPECT_EQ(claim(*second, key), KeyClaim::kTaken);
  EXPECT_EQ(claim(*first, key), KeyClaim::kYours) << "the owner asking again";
  // The same name in another region is another key.
  EXPECT_EQ(claim(*second, sameNameElsewhere), KeyClaim::kYours);
  // The first player changes name: the new key is theirs, the old one stays theirs too.
  EXPECT_EQ(claim(*first, otherName), KeyClaim::kYours);
  EXPECT_EQ(claim(*second, otherName), KeyClaim::kTaken);
  EXPECT_EQ(claim(*second, key), KeyClaim::kTaken);
  EXPECT_EQ(claim(*first, key), KeyClaim::kYours);
}

TEST_F(ServicePlayerKeys, ClaimsRacingOnTwoServiceProcessesGiveTheKeyOneOwner) {
  std::string why;
  auto otherProcess = testing::ServiceProcess::launch(redis_->endpoint, redis_->game, why);
  ASSERT_TRUE(otherProcess) << why;
  std::vector<std::unique_ptr<TestDevice>> devices;
  for (int i = 0; i < 8; ++i) devices.push_back(deviceOn(i % 2 ? otherProcess->endpoint() : service_->endpoint()));
  // Every device connected first, so the claims go out together.
  for (auto& d : devices) ASSERT_TRUE(d->settle());
  const std::string key = freshPlayerKey();
  std::vector<std::optional<KeyClaim>> answers(devices.size());
  for (size_t i = 0; i < devices.size(); ++i)
    devices[i]->db->claimPlayerKey(key, [&answers, i](KeyClaim c) { answers[i] = c; });
  int yours = 0;
  for (size_t i = 0; i < devices.size(); ++i) {
    ASSERT_TRUE(testing::drainUntil(devices[i]->queue, [&] { return answers[i].has_value(); }));
    EXPECT_NE(*answers[i], KeyClaim::kCannotAsk);
    yours += *answers[i] == KeyClaim::kYours;
  }
  EXPECT_EQ(yours, 1);
  // Each process answers later claims from what the store holds, not what it saw itself.
  for (size_t i = 0; i < devices.size(); ++i) EXPECT_EQ(claim(*devices[i], key), answers[i]);
}

// Whenever the service can't say, the game hears so (and accepts the name), never a guess.
TEST_F(ServicePlayerKeys, WhenTheServiceCannotSayTheAnswerIsCannotAsk) {
  auto d = deviceOn(service_->endpoint());
  EXPECT_EQ(claim(*d, "Quinn"), KeyClaim::kCannotAsk) << "no region code: no player key";
  EXPECT_EQ(claim(*d, freshPlayerKey("gb")), KeyClaim::kCannotAsk);
  EXPECT_EQ(claim(*d, freshPlayerKey()), KeyClaim::kYours) << "still connected after a refused claim";

  ASSERT_TRUE(service_->kill());
  ASSERT_TRUE(testing::drainUntil(d->queue, [&] { return !static_cast<ServiceTreeDatabase&>(*d->db).online(); }));
  EXPECT_EQ(claim(*d, freshPlayerKey()), KeyClaim::kCannotAsk) << "offline";

  // The embedded backend has no identities: it answers before the call returns.
  MainThreadQueue queue;
  RecordingLog log;
  SystemClock clock;
  EmbeddedTreeStore store;
  EmbeddedTreeDatabase embedded(store, queue, log, clock);
  std::optional<KeyClaim> answer;
  embedded.claimPlayerKey(freshPlayerKey(), [&](KeyClaim c) { answer = c; });
  EXPECT_EQ(answer, KeyClaim::kCannotAsk);
}

// The service's store stops answering: the game gives up on the claim within its command
// time-out instead of keeping the player waiting.
TEST(ServicePlayerKeysStoreAway, AClaimTheStoreDoesNotAnswerEndsInCannotAsk) {
  std::string why;
  if (!testing::redisTestServer(why)) GTEST_SKIP() << why;
  auto redis = testing::RedisServerProcess::launch(why);
  ASSERT_TRUE(redis) << why;
  auto user = redis->setUpGameUser("quorvalle", why);
  ASSERT_TRUE(user) << why;
  auto service = testing::ServiceProcess::launch(redis->endpoint(), *user, why);
  ASSERT_TRUE(service) << why;
  ServiceTreeOptions options;
  options.commandTimeout = std::chrono::milliseconds(600);
  auto d = deviceOn(service->endpoint(), options);
  ASSERT_EQ(claim(*d, freshPlayerKey()), KeyClaim::kYours);
  ASSERT_TRUE(redis->pause());
  EXPECT_EQ(claim(*d, freshPlayerKey()), KeyClaim::kCannotAsk);
  ASSERT_TRUE(redis->resume());
}

}  // namespace
}  // namespace quorvalle
