// The lobby's waiting place when the game that queued there loses its connection. Needs the Redis
// test environment like every Redis test; each test runs a Redis server and a quorvalle-server of
// its own, since the waiting place is one node for all players.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/treedb/service_test_fixtures.h"
#include "platform/treedb/service_tree_database.h"
#include "platform/treedb/tree_test_support.h"

namespace quorvalle {
namespace {

namespace fs = std::filesystem;
using testing::TestDevice;

constexpr const char* kGrace = "0.4";
// Long enough for the grace period to have ended, with room for a slow (sanitizer) build.
constexpr std::chrono::milliseconds kWellAfterGrace{2500};

class WaitingPlaceAfterDisconnect : public testing::OwnStoreServiceTest {
 protected:
  WaitingPlaceAfterDisconnect() : OwnStoreServiceTest({"--waiting-grace", kGrace}) {}

  void SetUp() override {
    OwnStoreServiceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    folder_ = fs::temp_directory_path() / testing::uniqueKey("quorvalle-waiting");    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
  }

  // A game on the service; `player` names its data folder, so a second one of the same player is
  // the same device connecting again. The observer, who clears the waiting place and stands for
  // another player, is the tests' administrator.
  std::unique_ptr<TestDevice> game(const std::string& player) {
    auto d = std::make_unique<TestDevice>();
    ServiceTreeOptions options = testing::serviceTestOptions(service_->endpoint());
    if (!player.starts_with("observer")) options.identityFile = folder_ / (player + ".identity");
    d->db = std::make_unique<ServiceTreeDatabase>(options, d->queue, d->log, d->clock);
    return d;
  }

  static std::string waiting(TestDevice& d) {
    ReadResult read;
    d.db->reference("waitingPlayers/player1").read([&](const ReadResult& r) { read = r; });
    EXPECT_TRUE(d.settle());
    EXPECT_TRUE(read.has_value());
    return read ? read->text() : "(unread)";
  }

  fs::path folder_;
};

// A game that queued and was then closed or lost its connection stayed in the waiting place for
// good: the next player to look for a match paired with someone who was gone.
TEST_F(WaitingPlaceAfterDisconnect, TheEntryOfAGameThatIsGoneIsRemovedOnlyWhileItHoldsItsKey) {
  struct Case {
    const char* name;
    const char* waitingBefore;  // another player queued first and stays ("" for nobody)
    const char* annWrites;      // the key Annabel's game puts there
    bool anotherQueuesAfter;    // another player's key replaced it before its writer went
    bool writerReturns;         // the writer connected again within the grace period
    const char* left;           // the waiting place once the grace period has ended
  };
  const std::vector<Case> cases = {
      {"its writer is gone", "", "AnnabelGB", false, false, ""},
      {"another player waits there now", "", "AnnabelGB", true, false, "BertrandFR"},
      {"its writer came back in time", "", "AnnabelGB", false, true, "AnnabelGB"},
      // The service refuses another player's key; the game that tried it leaves that key be.
      {"it tried another player's key", "CarolDE", "CarolDE", false, false, "CarolDE"},
  };
  // One Annabel throughout: her key is her device's, as the service keeps it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto observer = game(std::string("observer-") + c.name);
    observer->db->reference("waitingPlayers").removeValue();
    ASSERT_TRUE(observer->settle());
    std::unique_ptr<TestDevice> carol;
    if (*c.waitingBefore) {
      carol = game("carol");
      carol->db->reference("waitingPlayers/player1").setValue(c.waitingBefore);
      ASSERT_TRUE(carol->settle());
    }
    {
      auto ann = game("ann");
      bool stored = false;
      ann->db->reference("waitingPlayers/player1").setValue(c.annWrites, [&](bool s) { stored = s; });
      ann->db->settle(testing::kPatience);
      ann->queue.drain();
      ASSERT_EQ(stored, std::string(c.annWrites) == "AnnabelGB");
      if (c.anotherQueuesAfter) {
        observer->db->reference("waitingPlayers/player1").setValue("BertrandFR");
        ASSERT_TRUE(observer->settle());
      }
    }  // Annabel's game is closed: its connection ends.
    std::unique_ptr<TestDevice> back;
    if (c.writerReturns) {
      back = game("ann");
      waiting(*back);  // connected again
    }
    if (*c.left == '\0') {
      const auto until = std::chrono::steady_clock::now() + testing::kPatience;
      while (waiting(*observer) != "" && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } else {
      std::this_thread::sleep_for(kWellAfterGrace);
    }
    EXPECT_EQ(waiting(*observer), c.left);
  }
}

}  // namespace
}  // namespace quorvalle
