// The fixtures of the tests that play through a quorvalle-server of their own (tests only: it
// includes the test framework). Both are skipped without the Redis test environment, like every
// Redis test; a server that does not start fails the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/treedb/tree_test_support.h"

namespace quorvalle::testing {

// The service serves the Redis test server as the game's user.
class OwnServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    redis_ = redisTestServer(why);
    if (!redis_) GTEST_SKIP() << why;
    service_ = ServiceProcess::launch(redis_->endpoint, redis_->game, why);
    ASSERT_TRUE(service_) << why;
  }

  std::optional<RedisTestServer> redis_;
  std::unique_ptr<ServiceProcess> service_;
};

// The service serves a Redis server of the test's own, launched afresh and set up with the game's
// user, so nothing another test or an earlier run wrote is in it; `serviceArgs` are the service's
// further options.
class OwnStoreServiceTest : public ::testing::Test {
 protected:
  explicit OwnStoreServiceTest(std::vector<std::string> serviceArgs = {})
      : serviceArgs_(std::move(serviceArgs)) {}

  void SetUp() override {
    std::string why;
    if (!redisTestServer(why)) GTEST_SKIP() << why;
    redis_ = RedisServerProcess::launch(why);
    ASSERT_TRUE(redis_) << why;
    const auto user = redis_->setUpGameUser("quorvalle", why);
    ASSERT_TRUE(user) << why;
    game_ = *user;
    service_ = ServiceProcess::launch(redis_->endpoint(), *user, why, serviceArgs_);
    ASSERT_TRUE(service_) << why;
  }

  std::unique_ptr<RedisServerProcess> redis_;
  RedisCredentials game_;  // the game's user, as the service holds it
  std::unique_ptr<ServiceProcess> service_;

 private:
  std::vector<std::string> serviceArgs_;
};

}  // namespace quorvalle::testing
