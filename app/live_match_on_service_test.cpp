// Live play through the online service run as two processes on one Redis server: the whole game on
// each device, the service's real quorvalle-server processes, and what happens to a match and to
// the lobby's queue when a process goes away. Needs the Redis test environment like every Redis
// test; each test runs a Redis server and its processes of its own, since the lobby's nodes are
// the same for every player.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <thread>

#include "app/testing/test_game.h"
#include "platform/treedb/redis_tree_database.h"
#include "platform/treedb/service_tree_database.h"
#include "platform/treedb/tree_test_support.h"
#include "rounds/testing/letters_play.h"

namespace quorvalle::app {
namespace {

using testing::TestGame;
using testing::TestGameOptions;

class LiveMatchOnService : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!quorvalle::testing::redisTestServer(why)) GTEST_SKIP() << why;
    redis_ = quorvalle::testing::RedisServerProcess::launch(why);
    ASSERT_TRUE(redis_) << why;
    auto user = redis_->setUpGameUser("quorvalle", why);
    ASSERT_TRUE(user) << why;
    user_ = *user;
    for (int i = 0; i < 2; ++i) {
      processes_.push_back(
          quorvalle::testing::ServiceProcess::launch(redis_->endpoint(), user_, why));
      ASSERT_TRUE(processes_.back()) << why;
    }
    store_.db = std::make_unique<RedisTreeDatabase>(
        quorvalle::testing::redisTestOptions(redis_->endpoint(), user_), store_.queue, store_.log,
        store_.clock);
  }

  // A named player in the menu, whose game is given the service's processes in this order.
  std::unique_ptr<TestGame> player(const char* name, const char* region,
                                   std::initializer_list<int> order) {
    std::vector<ServiceEndpoint> endpoints;
    for (int i : order) endpoints.push_back(processes_[i]->endpoint());
    TestGameOptions o;
    o.region = region;
    o.communityPosts = true;  // the rounds' live steps reach the match session, as in the game
    const std::filesystem::path identity = identities_.path / (std::string(name) + region);
    o.database = [endpoints, identity](MainThreadQueue& queue, Log& log,
                             const Clock& clock) -> std::unique_ptr<TreeDatabase> {
      // A device identity of its own, so the service's rules judge its writes; kept in a file by
      // the player's name, so a player's game started again is the same device, as in the game.
      ServiceTreeOptions options = quorvalle::testing::serviceTestOptions(endpoints);
      options.identityFile = identity;
      return std::make_unique<ServiceTreeDatabase>(options, queue, log, clock);
    };
    auto g = std::make_unique<TestGame>(std::move(o));
    g->prefs->setString("displayname", name);
    EXPECT_TRUE(g->boot());
    g->press("okLevelButton");
    return g;
  }

  static ServiceTreeDatabase& service(TestGame& g) {
    return static_cast<ServiceTreeDatabase&>(g.device().get<TreeDatabase>());
  }

  // One frame on each game, each first given the answers to what it sent, as the scenario runner
  // plays them. A game without its service answers nothing at once, so its frames also give the
  // client real time to connect again.
  void frames(std::initializer_list<TestGame*> games, int n) {
    for (int i = 0; i < n; ++i)
      for (TestGame* g : games) {
        EXPECT_TRUE(g->device().get<TreeDatabase>().awaitAnswers(quorvalle::testing::kPatience));
        if (!service(*g).online()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        g->driver().frames(1);
      }
  }
  // Frames until `done` holds; false after `seconds` of the games' time.
  bool until(std::initializer_list<TestGame*> games, const std::function<bool()>& done,
             double seconds = 10) {
    for (int i = 0; i < int(seconds * 60); ++i) {
      if (done()) return true;
      frames(games, 1);
    }
    return done();
  }

  // The node as the store holds it ("" when missing), read past the service.
  std::string stored(const std::string& path) {
    ReadResult read;
    store_.db->reference(path).read([&](const ReadResult& r) { read = r; });
    EXPECT_TRUE(store_.settle());
    return read ? read->text() : "(unread)";
  }
  void storeDirectly(const std::string& path, const TreeValue& value) {
    store_.db->reference(path).setValue(value);
    EXPECT_TRUE(store_.settle());
  }

  std::unique_ptr<quorvalle::testing::RedisServerProcess> redis_;
  RedisCredentials user_;
  std::vector<std::unique_ptr<quorvalle::testing::ServiceProcess>> processes_;
  quorvalle::testing::TestDevice
      store_;  // the store itself, as the service and the other players reach it
  // The players' device identities, one file each, removed with the test.
  struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / quorvalle::testing::uniqueKey("quorvalle-players");
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } identities_;
};

// The service takes a queued player's key out of the waiting place once the game has been away a
// few seconds; a game that came back still queued stayed out of the queue for good, waiting for a
// match nobody could make with it.
TEST_F(LiveMatchOnService, AGameStillQueuedWhenItIsBackWritesItsEntryAgain) {
  struct Case {
    const char* name;
    // What happened while the game was away, besides the service taking its entry out.
    std::function<void(TestGame&)> meanwhile;
    const char* waiting;  // the waiting place once the game is back
  };
  const std::vector<Case> cases = {
      {"still queued", [](TestGame&) {}, "Ann PlayerGB"},
      {"the player left the queue", [](TestGame& ann) { ann.press("removeMeButton"); }, ""},
      // (Stored past the service, the pair is none the service saw, so it refuses the set-up's
      // writes to the match node; this case looks at the waiting place only.)
      {"a finder paired with it",
       [this](TestGame&) {
         storeDirectly("matchedGame", TreeValue()
                                          .with("player1", TreeValue::text("Ann PlayerGB"))
                                          .with("player2", TreeValue::text("Ben PlayerAU")));
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    storeDirectly("waitingPlayers", TreeValue());
    storeDirectly("matchedGame", TreeValue());
    auto ann = player("Ann Player", "GB", {0});
    ann->press("multiPlayerButton");
    frames({ann.get()}, 2);
    ann->press("findPlayerButton");
    ASSERT_TRUE(
        until({ann.get()}, [&] { return stored("waitingPlayers/player1") == "Ann PlayerGB"; }));

    ASSERT_TRUE(processes_[0]->kill());
    ASSERT_TRUE(until({ann.get()}, [&] { return !service(*ann).online(); }));
    storeDirectly("waitingPlayers/player1", TreeValue());  // the service's removal
    c.meanwhile(*ann);
    frames({ann.get()}, 2);

    std::string why;
    ASSERT_TRUE(processes_[0]->start(why)) << why;
    ASSERT_TRUE(until({ann.get()}, [&] { return service(*ann).online(); }));
    frames({ann.get()}, 30);
    EXPECT_EQ(stored("waitingPlayers/player1"), c.waiting);
    EXPECT_EQ(ann->state().inMatchQueue, *c.waiting != '\0');
  }
}

// What running the service as several processes is for: two players on two processes, and the
// process of player one killed in the middle of a round. Player one's game moves to the other
// process, and the round and the match end on both games as on one.
TEST_F(LiveMatchOnService, AMatchPlaysOnWhenOnePlayersServiceProcessIsKilledMidRound) {
  auto ann = player("Ann Player", "GB", {0, 1});
  auto ben = player("Ben Player", "AU", {1, 0});
  TestGame* a = ann.get();
  TestGame* b = ben.get();
  ann->press("multiPlayerButton");
  frames({a, b}, 2);
  ann->press("findPlayerButton");
  ASSERT_TRUE(until({a, b}, [&] { return stored("waitingPlayers/player1") == "Ann PlayerGB"; }));
  ben->press("multiPlayerButton");
  frames({a, b}, 2);
  ben->press("findPlayerButton");
  ASSERT_TRUE(until({a, b}, [&] {
    return ann->visible("startMatchButton") && ben->state().playingMultiplayer();
  }));
  ann->press("startMatchButton");
  ann->press("pickLettersButton");
  // Player two waits behind the lobby panel for player one's letters, and starts from them.
  ASSERT_TRUE(until({a, b}, [&] {
    return ben->driver().loadedScenes() == std::vector<std::string>{"letters"} &&
           ben->visible("lobby");
  }));
  ann->press("fourfive");
  ASSERT_TRUE(until({a, b}, [&] { return !ben->visible("lobby"); }));
  const std::string letters = rounds::testing::selectedLetters(*ann);
  ASSERT_EQ(letters.size(), 9u);
  EXPECT_EQ(rounds::testing::selectedLetters(*ben), letters);

  // Mid round: the letters are out, nobody has answered.
  ASSERT_TRUE(processes_[0]->kill());
  frames({a, b}, int(4.5 * 60));
  const std::string annWord = rounds::testing::wordOnTheTiles(*ann);
  const std::string benWord = rounds::testing::wordOnTheTiles(*ben, 4);
  ASSERT_FALSE(annWord.empty() || benWord.empty());
  rounds::testing::typeOnTiles(*ann, annWord);
  ann->press("submit");
  rounds::testing::typeOnTiles(*ben, benWord);
  ben->press("submit");

  // Each sees the other's word and the same totals.
  ASSERT_TRUE(until({a, b},
                    [&] {
                      return ann->visible("playAgain") &&
                             ann->text("deviceWord").find(benWord) != std::string::npos &&
                             ben->text("deviceWord").find(annWord) != std::string::npos;
                    }))
      << ann->text("deviceWord") << " / " << ben->text("deviceWord");
  EXPECT_GT(ann->state().yourGameScore, 0);
  EXPECT_EQ(ann->state().yourGameScore, ben->state().opponentGameScore);
  EXPECT_EQ(ann->state().opponentGameScore, ben->state().yourGameScore);
  EXPECT_TRUE(service(*ann).online());
  EXPECT_TRUE(ann->log->contains(
      "connected to the service at 127.0.0.1:" + std::to_string(processes_[1]->port()) + " again"));

  // The match ends as a match does: player one goes back to the menu, player two leaves, and both
  // see the final totals.
  if (ann->visible("badgeOk")) ann->press("badgeOk");
  ann->press("menuButton");
  ASSERT_TRUE(until({a, b}, [&] { return ben->visible("leaveWaitingButton"); }));
  ben->press("leaveWaitingButton");
  ASSERT_TRUE(until(
      {a, b}, [&] { return ann->visible("exitLobbyButton") && ben->visible("exitLobbyButton"); }));
  EXPECT_EQ(ann->text("multiplayerInstructions"),
            "Your game has been disconnected\n Your Score : " +
                std::to_string(ann->state().yourGameScore) +
                "\n Opponents Score : " + std::to_string(ann->state().opponentGameScore));
  EXPECT_FALSE(ann->state().playingMultiplayer());
  EXPECT_FALSE(ben->state().playingMultiplayer());
}

}  // namespace
}  // namespace quorvalle::app
