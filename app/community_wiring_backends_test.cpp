// Two players on game devices sharing one database, on the embedded backend and on a Redis server
// (skipped unless QUORVALLE_TEST_REDIS names one): a posted game and a day's challenges travel
// from one player's round to the other's menu and back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "community/round_poster.h"
#include "rounds/testing/letters_play.h"
#include "app/testing/test_game.h"
#include "community/caches.h"
#include "community/community.h"
#include "platform/treedb/embedded_tree_database.h"
#include "platform/treedb/redis_tree_database.h"
#include "platform/treedb/tree_test_support.h"
#include "rounds/letters/letters_scene.h"
#include "words/word_lists.h"

namespace quorvalle::app {
namespace {

using testing::TestGame;
using testing::TestGameOptions;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Hands out an empty std::function, so the options carry no database factory; what the two games
// share on this backend is the store that the fixture passes to both.
struct Embedded {
  static bool available(std::string&) { return true; }
  static std::function<std::unique_ptr<TreeDatabase>(MainThreadQueue&, Log&, const Clock&)> database() {
    return {};
  }
};
// available() has to be asked before database(): the latter dereferences the server's optional
// without looking, and SetUp skips the test when there is no server.
struct Redis {
  static bool available(std::string& why) { return quorvalle::testing::redisTestServer(why).has_value(); }
  static std::function<std::unique_ptr<TreeDatabase>(MainThreadQueue&, Log&, const Clock&)> database() {
    std::string why;
    const auto server = quorvalle::testing::redisTestServer(why);
    // The server is captured by value because the factory is called after this function has
    // returned.
    return [server = *server](MainThreadQueue& queue, Log& log, const Clock& clock) -> std::unique_ptr<TreeDatabase> {
      return std::make_unique<RedisTreeDatabase>(quorvalle::testing::redisTestOptions(server.endpoint, server.game),
                                                 queue, log, clock);
    };
  }
};

// Each test gets two booted games, a and b, under one base path. A test drives one player's
// buttons, calls deliver() so that the writes have landed, and only then lets the other player
// read.
template <typename Backend>
class TwoPlayersOn : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // GTEST_SKIP returns from SetUp, so a and b stay null, and the test body does not run.
    if (!Backend::available(why)) GTEST_SKIP() << why;
    // A fresh base path keeps a run apart from what earlier or parallel runs left on the same
    // server.
    base = quorvalle::testing::uniqueKey("wiring");
    a = player("Annabel", "GB");
    b = player("Bertrand", "FR");
  }

  std::unique_ptr<TestGame> player(const std::string& name, const std::string& region) {
    TestGameOptions o;
    o.region = region;
    o.communityPosts = true;
    o.database = Backend::database();
    o.communityBase = base;
    auto g = std::make_unique<TestGame>(o, store);
    // The name goes into the preferences before boot(), so it is already there when the game
    // starts.
    g->prefs->setString("displayname", name);
    // EXPECT rather than ASSERT, as a fatal assertion can only be used in a function returning
    // void.
    EXPECT_TRUE(g->boot());
    g->press("okLevelButton");
    deliver(*g);
    return g;
  }

  // Frames until every write has landed and every read has delivered (a server answers in real
  // time, so the frames wait for it).
  static void deliver(TestGame& g) {
    auto& db = g.device().get<TreeDatabase>();
    auto& community = g.device().get<community::Community>();
    // Real time, not the game's clock, limits the wait, since a server's answer does not depend on
    // how far the game has advanced.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      g.driver().frames(1);
      if (db.settle(std::chrono::milliseconds(1)) && community.pendingReads() == 0) {
        // A callback run in these frames may start another read, so the count is checked once more
        // before the wait ends.
        g.driver().frames(2);
        if (community.pendingReads() == 0) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // This records a failure but does not stop the test; the expectations after it still run.
    ADD_FAILURE() << "the database did not deliver";
  }

  // Reads one path under the base as text. An absent node, a failed read and a node with children
  // all give an empty string; "(no answer)" means the callback did not run within ten seconds.
  std::string db(TestGame& g, const std::string& path) {
    std::optional<std::string> value;
    g.device().get<TreeDatabase>().reference(base + "/" + path).read([&](const ReadResult& r) {
      value = r && r->exists() && !r->hasChildren() ? r->text() : "";
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!value && std::chrono::steady_clock::now() < until) {
      g.driver().frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return value.value_or("(no answer)");
  }

  // Submits a word found from the tiles on the screen, so no test depends on a particular deal.
  static void playWord(TestGame& g) {
    g.driver().advance(4.1);
    rounds::testing::typeOnTiles(g, rounds::testing::wordOnTheTiles(g));
    g.press("submit");
    g.driver().frames(2);
  }

  // Declared before the games, so it is destroyed after them. A new fixture object per test means
  // a new store per test.
  std::shared_ptr<EmbeddedTreeStore> store = std::make_shared<EmbeddedTreeStore>();
  std::string base;
  std::unique_ptr<TestGame> a, b;
};

using Backends = ::testing::Types<Embedded, Redis>;
class BackendNames {
 public:
  // The index is ignored; the returned text replaces the number that would otherwise stand in the
  // test's name, as in TwoPlayersOn/Redis.
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, Embedded> ? "Embedded" : "Redis";
  }
};
TYPED_TEST_SUITE(TwoPlayersOn, Backends, BackendNames);

TYPED_TEST(TwoPlayersOn, APostedLettersGameIsReplayedAndThePosterSeesBothLinesInOrder) {
  TestGame& a = *this->a;
  TestGame& b = *this->b;
  a.press("lettersButton");
  a.driver().frames(2);
  a.press("fourfive");
  this->playWord(a);
  // Posts directly and returns the new id, without the fresh read of the posted games that
  // postGame() does first.
  const std::string id = a.poster->postOfferedGame();
  ASSERT_FALSE(id.empty());
  this->deliver(a);

  b.press("postedGamesButton");
  b.press("postedLettersButton");
  this->deliver(b);
  auto& listed = b.device().get<community::Caches>().letterData;
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().gameid, id);
  // With a chosen game set, the hand-off takes the id from it and does not fall back to the list
  // and index.
  b.state().postedLettersGame = listed->front();
  b.state().gameNumber = 0;
  b.device().scenes().load("letters");
  b.driver().frames(2);
  b.driver().advance(4.1 + 31);  // no word
  this->deliver(b);

  // The poster's cache predates the reply, so the list is read again before it is checked.
  a.device().get<community::Community>().getCurrentLetterGames();
  this->deliver(a);
  const auto& game = a.device().get<community::Caches>().letterData->front();
  EXPECT_THAT(game.players, ElementsAre("Annabel", "Bertrand"));
  ASSERT_EQ(game.words.size(), 2u);
  EXPECT_THAT(game.words[0], HasSubstr("  Annabel GB"));
  // The score 0, two spaces, an empty word, two spaces, then name and region: hence four spaces in
  // a row.
  EXPECT_EQ(game.words[1], "0    Bertrand FR");
}

TYPED_TEST(TwoPlayersOn, BothPlayersOfTheDaysLettersChallengeAreRecordedWithTheirWeeklyTotals) {
  for (TestGame* g : {this->a.get(), this->b.get()}) {
    g->press("challengeGamesButton");
    // The second player starts only after the first one's result has landed, so the two results
    // are written one after the other.
    this->deliver(*g);
    g->press("challengeLettersButton");
    g->driver().frames(2);
    ASSERT_TRUE(g->device().scenes().isLoaded("letters"));
    if (g == this->a.get()) {
      this->playWord(*g);
    } else {
      g->driver().advance(4.1 + 31);
    }
    this->deliver(*g);
    g->device().scenes().load("menu");
    g->driver().frames(3);
  }
  EXPECT_THAT(this->db(*this->a, "LettersChallengeNew/100/players/Annabel GB"), HasSubstr("  Annabel GB"));
  EXPECT_EQ(this->db(*this->a, "LettersChallengeNew/100/players/Bertrand FR"), "0    Bertrand FR");
  // The word template is required because this->a depends on the type parameter; the test above
  // avoids it with plain TestGame references.
  this->a->device().template get<community::Community>().getCurrentLetterChallengeGames();
  this->deliver(*this->a);
  const auto& today = (*this->a->device().template get<community::Caches>().letterChallengeData)[0];
  EXPECT_THAT(today.players, ElementsAre("Annabel GB", "Bertrand FR"));
  EXPECT_THAT(today.words[0], HasSubstr("Annabel GB"));  // the word above no word
  EXPECT_GT(this->a->prefs->getInt("totalWeeklyLetterChallengeScore", 0), 0);
  // The default of -1 tells a stored total of 0 from one that was never written: a round without a
  // word must still record its total.
  EXPECT_EQ(this->b->prefs->getInt("totalWeeklyLetterChallengeScore", -1), 0);
  // Both players are turned away on a second try, including the one who scored nothing.
  for (TestGame* g : {this->a.get(), this->b.get()}) {
    g->press("challengeGamesButton");
    this->deliver(*g);
    g->press("challengeLettersButton");
    EXPECT_EQ(g->text("challengeText"),
              "You have already played today's letters challenge. Game resets at 00:00 GMT.");
  }
}

}  // namespace
}  // namespace quorvalle::app
