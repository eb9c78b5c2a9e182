/*
 * Drives ServiceProbe and the fake services with a queue drained on the test's own thread,
 * checking that answers arrive only through drain() and that they update reachability. Without a
 * probe one drain is enough, because the answer is queued before the call returns; with one, the
 * answer comes from a worker and waitFor() has to sleep for it.
 */
#include "platform/online_services.h"
#include "platform/testing/fake_online_services.h"

#include <gtest/gtest.h>

#include <atomic>

namespace quorvalle {
namespace {

// Drains until `answer` is set.
template <typename T>
void waitFor(MainThreadQueue& queue, const std::optional<T>& answer) {
  // A failed ASSERT_TRUE returns from this helper only; the calling test goes on, and its own
  // expectation then fails on the unset answer.
  while (!answer) {
    ASSERT_TRUE(queue.waitForPending(std::chrono::seconds(60)));
    queue.drain();
  }
}

TEST(ServiceProbe, TheEmbeddedDatabaseIsReadyUnlessOffline) {
  MainThreadQueue queue;
  RecordingLog log;
  ServiceProbe embedded(queue, log, nullptr, false);
  EXPECT_TRUE(embedded.isReachable());
  std::optional<ReadinessStatus> status;
  embedded.checkReadiness([&](ReadinessStatus s) { status = s; });
  EXPECT_FALSE(status);  // never inside the call
  queue.drain();
  EXPECT_EQ(status, ReadinessStatus::kAvailable);

  // Affects checks started from here on; isReachable() turns false only once the drained answer
  // has been applied.
  embedded.setForcedOffline(true);
  std::optional<bool> reachable;
  embedded.checkReachability([&](bool r) { reachable = r; });
  queue.drain();
  EXPECT_EQ(reachable, false);
  EXPECT_FALSE(embedded.isReachable());

  ServiceProbe configuredOffline(queue, log, nullptr, true);
  EXPECT_FALSE(configuredOffline.isReachable());
  status.reset();
  configuredOffline.checkReadiness([&](ReadinessStatus s) { status = s; });
  queue.drain();
  EXPECT_EQ(status, ReadinessStatus::kOffline);
  // The line comes from the readiness check just above; the forced-offline checkReachability()
  // earlier logs nothing.
  EXPECT_TRUE(log.contains("online services not ready: offline", LogLevel::kError));
}

TEST(ServiceProbe, AServerIsReadyWhenItsProbeAnswers) {
  MainThreadQueue queue;
  RecordingLog log;
  // Atomic because the probe uses both on the worker thread while the test uses them here.
  std::atomic<bool> serverUp{false};
  std::atomic<int> probes{0};
  ServiceProbe redis(queue, log, [&] { ++probes; return serverUp.load(); }, false);
  EXPECT_FALSE(redis.isReachable());  // unknown until the first answer
  std::optional<ReadinessStatus> status;
  redis.checkReadiness([&](ReadinessStatus s) { status = s; });
  waitFor(queue, status);
  EXPECT_EQ(status, ReadinessStatus::kUnreachable);

  serverUp = true;
  std::optional<bool> reachable;
  redis.checkReachability([&](bool r) { reachable = r; });
  waitFor(queue, reachable);
  EXPECT_EQ(reachable, true);
  EXPECT_TRUE(redis.isReachable());
  // One probe per check: isReachable() reads the stored answer and never asks the server.
  EXPECT_EQ(probes.load(), 2);
}

TEST(FakeOnlineServices, AnswersAsToldOrNotAtAll) {
  MainThreadQueue queue;
  FakeOnlineServices services(queue);
  services.setStatus(ReadinessStatus::kUnreachable);
  services.holdAnswers(true);
  std::optional<ReadinessStatus> status;
  services.checkReadiness([&](ReadinessStatus s) { status = s; });
  queue.drain();
  EXPECT_FALSE(status);
  // The check began while the status was kUnreachable, so kAvailable below shows that a held
  // answer takes its status at release.
  services.setStatus(ReadinessStatus::kAvailable);
  services.releaseAnswers();
  queue.drain();
  EXPECT_EQ(status, ReadinessStatus::kAvailable);
  EXPECT_EQ(services.readinessChecks(), 1);
}

}  // namespace
}  // namespace quorvalle
