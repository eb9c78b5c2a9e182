// Any player holding the game's database password could empty a board, a hall of fame or every
// posted game, overwrite others' entries, end or score someone else's match and fill the server.
// Through the service a hostile game with a valid device identity of its own tries each of those:
// every attempt is refused, nothing of the other players changes, and their match plays on.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/treedb/service_tree_database.h"
#include "platform/treedb/tree_test_support.h"

namespace quorvalle::server {
namespace {

using testing::TestDevice;

class HostileClient : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!testing::redisTestServer(why)) GTEST_SKIP() << why;
    // A store of this test's own: the player keys it claims are new each run.
    redis_ = testing::RedisServerProcess::launch(why);
    ASSERT_TRUE(redis_) << why;
    const auto user = redis_->setUpGameUser("quorvalle", why);
    ASSERT_TRUE(user) << why;
    service_ = testing::ServiceProcess::launch(redis_->endpoint(), *user, why);
    ASSERT_TRUE(service_) << why;
  }

  // A game with a device identity of its own; `administrator`: the tests' administrator, who
  // stands for the server and for what other players left.
  std::unique_ptr<TestDevice> game(bool administrator = false) {
    auto d = std::make_unique<TestDevice>();
    ServiceTreeOptions options = testing::serviceTestOptions(service_->endpoint());
    if (!administrator) options.identityFile.clear();
    d->db = std::make_unique<ServiceTreeDatabase>(options, d->queue, d->log, d->clock);
    return d;
  }

  // Whether the service stored the write.
  static bool write(TestDevice& d, const std::string& path, const TreeValue& value) {
    bool stored = false;
    d.db->reference(path).setValue(value, [&](bool s) { stored = s; });
    d.settle();
    return stored;
  }
  static bool update(TestDevice& d, const std::string& path, UpdateFn change) {
    bool stored = false;
    d.db->reference(path).update(std::move(change), [&](const UpdateResult& r) { stored = r.stored; });
    d.settle();
    return stored;
  }
  static NodePtr read(TestDevice& d, const std::string& path) {
    NodePtr node;
    d.db->reference(path).read([&](const ReadResult& r) { node = r ? r->node() : nullptr; });
    d.settle();
    return node;
  }

  std::unique_ptr<testing::RedisServerProcess> redis_;
  std::unique_ptr<testing::ServiceProcess> service_;
};

TreeValue text(const std::string& t) { return TreeValue::text(t); }

TreeValue postedLettersGame(const std::vector<std::string>& lines, const std::vector<std::string>& players) {
  return TreeValue()
      .with("playercountryandwords", TreeValue::textList(lines))
      .with("LettersToSubmit", TreeValue::textList({"S", "T", "R", "E", "A", "M", "I", "N", "G"}))
      .with("players", TreeValue::textList(players));
}

TEST_F(HostileClient, EveryAttemptIsRefusedAndTheOtherPlayersPlayOn) {
  auto admin = game(true);
  auto wren = game();
  auto ann = game();
  auto ben = game();
  auto mallory = game();

  // What the other players left: Wren's board entries and posted game, the hall of fame.
  ASSERT_TRUE(write(*wren, "BadgesNew/100/WrenNZ", text("00012 ")));
  ASSERT_TRUE(write(*wren, "ComboChallengeNew/100/WrenNZ", text("087 ")));
  ASSERT_TRUE(write(*wren, "halloffamenewest/letters/WrenNZ", text("")));
  const std::string posted = "LettersAndroid/-NaAaAaAaAaAaAaAaAaA";
  ASSERT_TRUE(write(*wren, posted, postedLettersGame({"9  STREAMING  Wren NZ"}, {"Wren"})));
  ASSERT_TRUE(write(*wren, "BestLettersChallengeAndroid/15", text("40WrenNZ")));
  // Ann waits, Ben pairs with her: their match node is AnnabelGBBertrandFR.
  ASSERT_TRUE(write(*ann, "waitingPlayers/player1", text("AnnabelGB")));
  ASSERT_TRUE(write(*ben, "matchedGame/player1", text("AnnabelGB")));
  ASSERT_TRUE(write(*ben, "matchedGame/player2", text("BertrandFR")));
  ASSERT_TRUE(write(*ben, "waitingPlayers/player1", TreeValue()));
  const std::string match = "AnnabelGBBertrandFR";
  ASSERT_TRUE(write(*ann, match + "/player1", text("AnnabelGB")));
  ASSERT_TRUE(write(*ann, match + "/player2", text("BertrandFR")));
  ASSERT_TRUE(write(*ann, match + "/exitGame", text("No")));
  ASSERT_TRUE(write(*ann, match + "/gamePicked", text("letters")));
  // Mallory is a player too: a key of her own on the board.
  ASSERT_TRUE(write(*mallory, "BadgesNew/100/MalloryGB", text("00003 ")));

  const std::vector<std::string> watched = {"BadgesNew", "ComboChallengeNew", "halloffamenewest", "LettersAndroid",
                                            "BestLettersChallengeAndroid", match, "matchedGame"};
  std::vector<NodePtr> before;
  for (const auto& path : watched) before.push_back(read(*admin, path));

  struct Attempt {
    const char* what;
    std::function<bool()> stored;
  };
  const std::vector<Attempt> attempts = {
      {"remove a board", [&] { return write(*mallory, "BadgesNew/100", TreeValue()); }},
      {"remove every board day", [&] { return write(*mallory, "BadgesNew", TreeValue()); }},
      {"remove a hall of fame", [&] { return write(*mallory, "halloffamenewest/letters", TreeValue()); }},
      {"remove the halls of fame", [&] { return write(*mallory, "halloffamenewest", TreeValue()); }},
      {"remove the posted games", [&] { return write(*mallory, "LettersAndroid", TreeValue()); }},
      {"remove a posted game", [&] { return write(*mallory, posted, TreeValue()); }},
      {"overwrite another player's entry", [&] { return write(*mallory, "BadgesNew/100/WrenNZ", text("00000 ")); }},
      {"overwrite another player's combo score", [&] { return write(*mallory, "ComboChallengeNew/100/WrenNZ", text("000 ")); }},
      {"replace a board day with her entry alone",
       [&] { return write(*mallory, "BadgesNew/100", TreeValue().with("MalloryGB", text("00003 "))); }},
      {"take the week's best with a lower total", [&] { return write(*mallory, "BestLettersChallengeAndroid/15", text("05MalloryGB")); }},
      {"overwrite another's posted-game result",
       [&] {
         return update(*mallory, posted, [](const TreeSnapshot&) -> std::optional<TreeValue> {
           return postedLettersGame({"0    Wren NZ"}, {"Wren"});
         });
       }},
      {"post a result in another player's name",
       [&] {
         return update(*mallory, posted, [](const TreeSnapshot&) -> std::optional<TreeValue> {
           return postedLettersGame({"9  STREAMING  Wren NZ", "1  A  Bertrand FR"}, {"Wren", "Bertrand"});
         });
       }},
      {"post over an existing game", [&] { return write(*mallory, posted, postedLettersGame({"9  MASTERING  Mallory GB"}, {"Mallory"})); }},
      {"end another match", [&] { return write(*mallory, match + "/exitGame", text("yes")); }},
      {"score in another match", [&] { return write(*mallory, match + "/wordSubmitted/playerOneWord", text("STREAMING")); }},
      {"remove another match", [&] { return write(*mallory, match, TreeValue()); }},
      {"pair with a player who is not waiting", [&] { return write(*mallory, "matchedGame/player1", text("AnnabelGB")); }},
      {"remove another pair", [&] { return write(*mallory, "matchedGame/player1", TreeValue()); }},
      {"a phantom waiting entry of another player", [&] { return write(*mallory, "waitingPlayers/player1", text("WrenNZ")); }},
      {"a waiting entry that is no player's key", [&] { return write(*mallory, "waitingPlayers/player1", text("nobody")); }},
      {"a 26-digit badge total", [&] { return write(*mallory, "BadgesNew/100/MalloryGB", text("00000000000000000000000001 ")); }},
      {"a 26-digit percentage", [&] { return write(*mallory, "PercentageNew/100/0/0/MalloryGB", text("10000000000000000000000000%")); }},
      {"a 26-digit weekly total", [&] { return write(*mallory, "BestLettersChallengeAndroid/15", text("10000000000000000000000000MalloryGB")); }},
      {"a node no game writes", [&] { return write(*mallory, "junk/1", text("x")); }},
      {"the service's own owners of player keys", [&] { return write(*mallory, "servicePlayerKeys/WrenNZ", text("mine")); }},
      {"the service's own pairings", [&] { return write(*mallory, "serviceMatches/" + match, TreeValue()); }},
  };
  for (const Attempt& attempt : attempts) EXPECT_FALSE(attempt.stored()) << attempt.what;

  // Nothing of the others changed, and the service's own nodes read as nothing to a game.
  for (size_t i = 0; i < watched.size(); ++i) EXPECT_TRUE(sameTree(read(*admin, watched[i]), before[i])) << watched[i];
  EXPECT_EQ(read(*mallory, "servicePlayerKeys"), nullptr);

  // Ann and Ben's round goes on.
  EXPECT_TRUE(write(*ann, match + "/letterSelection/letters", text("STREAMING")));
  EXPECT_TRUE(write(*ben, match + "/wordSubmitted/playerTwoWord", text("MASTER")));
  EXPECT_TRUE(write(*ann, match + "/wordSubmitted/playerOneWord", text("STREAMING")));
  EXPECT_TRUE(write(*ann, match + "/playAgain/playAgain", text("yes")));
  EXPECT_TRUE(write(*ben, match + "/exitGame", text("yes")));
  EXPECT_EQ(nodeText(read(*admin, match + "/wordSubmitted/playerTwoWord")), "MASTER");
}

}  // namespace
}  // namespace quorvalle::server
