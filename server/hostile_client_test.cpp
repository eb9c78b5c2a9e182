// Any player holding the game's database password could empty a board, a hall of fame or every
// posted game, overwrite others' entries, end or score someone else's match and fill the server.
// Through the service a hostile game with a valid device identity of its own tries each of those:
// every attempt is refused, nothing of the other players changes, and their match plays on.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/treedb/redis_tree_database.h"
#include "platform/treedb/service_test_fixtures.h"
#include "platform/treedb/service_tree_database.h"
#include "platform/treedb/service_wire.h"
#include "platform/treedb/tree_keys.h"
#include "platform/treedb/tree_test_support.h"
#include "server/device_identity.h"

namespace quorvalle::server {
namespace {

using testing::TestDevice;
namespace fs = std::filesystem;

// A store of this test's own: the player keys it claims are new each run.
class HostileClient : public testing::OwnStoreServiceTest {
 protected:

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
      // Last: from here on Mallory's writes are refused for her rate.
      {"exceed the write rate: her own entry written 300 times at once",
       [&] {
         int stored = 0;
         for (int i = 0; i < 300; ++i)
           mallory->db->reference("BadgesNew/100/MalloryGB").setValue(text("00003 "), [&](bool s) { stored += s; });
         mallory->settle();
         return stored == 300;
       }},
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

// The finder's player two was written after the service had read player one for the pairing it
// recorded, with nothing to stop another finder's player one landing in between: matchedGame then
// held a pair the service never recorded, and its two players could write nothing of their match.
TEST_F(HostileClient, APairWhosePlayerOneChangesUnderTheFinderIsThePairTheServiceRecords) {
  auto admin = game(true);
  // Every value the pair takes, in the order the writes land.
  std::vector<std::pair<std::string, std::string>> pairs;
  ListenerHandle watching = admin->db->reference("matchedGame").onValueChanged([&](const TreeSnapshot& s) {
    pairs.emplace_back(s.child("player1").text(), s.child("player2").text());
  });
  for (char round = 'A'; round < 'F'; ++round) {
    SCOPED_TRACE(std::string("round ") + round);
    const std::string first = std::string("Wait") + round + "GB", second = std::string("Late") + round + "FR";
    const std::string own = std::string("Find") + round + "NZ";
    auto finder = game();
    auto rival = game();
    // Player one is an earlier waiting player's; the one waiting now is another.
    ASSERT_TRUE(write(*admin, "matchedGame", TreeValue().with("player1", text(first))));
    ASSERT_TRUE(write(*admin, "waitingPlayers/player1", text(second)));
    ASSERT_TRUE(write(*finder, "BadgesNew/100/" + own, text("00001 ")));  // the finder's key is its own
    pairs.clear();
    // The finder writes its player two while a rival finder pairs with the player waiting now.
    bool finderStored = false, rivalStored = false;
    finder->db->reference("matchedGame/player2").setValue(own, [&](bool s) { finderStored = s; });
    rival->db->reference("matchedGame/player1").setValue(second, [&](bool s) { rivalStored = s; });
    finder->settle();
    rival->settle();
    admin->settle();
    EXPECT_TRUE(rivalStored);
    EXPECT_TRUE(finderStored);
    // The pair as the finder's write made it (the rival's player one may land after it, which
    // leaves a half-made pair until the rival writes its player two) is the finder's match.
    const auto made = std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.second == own; });
    ASSERT_NE(made, pairs.end());
    EXPECT_TRUE(write(*finder, made->first + own + "/exitGame", text("No"))) << made->first << " and " << own;
  }
}

// An acceptance was stored under any player's invitation node, sent or not: a stranger planted
// one under the key of every player on the boards, and the next invitation any of them sent found
// its second child at once and started a match with the stranger instead of the friend.
TEST_F(HostileClient, AnAcceptanceAnswersOnlyAnInvitationThatWasSent) {
  auto admin = game(true);
  auto wren = game();
  auto ben = game();
  auto mallory = game();
  const std::string node = "invitedGamesWrenNZ";
  ASSERT_TRUE(write(*wren, "BadgesNew/100/WrenNZ", text("00012 ")));  // Wren's key is hers
  ASSERT_TRUE(write(*mallory, "BadgesNew/100/MalloryGB", text("00003 ")));

  struct Step {
    const char* what;
    std::function<bool()> write;
    bool stored;
    NodePtr after;  // the invitation node then
  };
  const NodePtr invited = TreeValue().with("player1", text("WrenNZ")).toNode();
  const std::vector<Step> steps = {
      {"an acceptance planted before any invitation", [&] { return write(*mallory, node + "/player2", text("MalloryGB")); },
       false, nullptr},
      {"Wren invites", [&] { return write(*wren, node + "/player1", text("WrenNZ")); }, true, invited},
      {"her friend accepts", [&] { return write(*ben, node + "/player2", text("BertrandFR")); }, true,
       TreeValue().with("player1", text("WrenNZ")).with("player2", text("BertrandFR")).toNode()},
      {"Wren takes the invitation back after the set-up", [&] { return write(*wren, node, TreeValue()); }, true, nullptr},
      {"an acceptance of the invitation taken back", [&] { return write(*mallory, node + "/player2", text("MalloryGB")); },
       false, nullptr},
      {"Wren invites again and finds no acceptance waiting", [&] { return write(*wren, node + "/player1", text("WrenNZ")); },
       true, invited},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(step.write(), step.stored);
    EXPECT_TRUE(sameTree(read(*admin, node), step.after)) << nodeToJson(read(*admin, node)).dump();
  }
}

// ---- the quotas -------------------------------------------------------------------------------
// The hostile game with a valid identity also tries to take the service for itself: to fill Redis
// with big writes, to write faster than anyone plays, to hold listeners, connections and
// identities without end, and to fill the server's memory with answers it never reads. Each
// attempt is limited or refused, the other players' data is unchanged, and another pair plays on
// through the same service. A Redis server of the test's own (the counters start empty) with two
// service processes in front of it; the hostile games come from addresses of their own
// (127.0.0.2 and up), the honest players from 127.0.0.1.

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

// The limits of the test's service: low enough that a few hundred messages reach them.
constexpr int kBurst = 40;
constexpr int kListeners = 16;
constexpr int kBytesPerDay = 1 << 20;
const std::vector<std::string> kLimits = {
    "--writes-per-second", "10", "--write-burst", std::to_string(kBurst), "--reads-per-second", "10", "--read-burst",
    std::to_string(kBurst), "--bytes-per-day", std::to_string(kBytesPerDay),
    "--listeners-per-device", std::to_string(kListeners), "--connections-per-device", "2", "--connections-per-address",
    "6", "--new-devices-per-address-hour", "3"};
// What waits for games: the kernel's buffers hold some megabytes of it too (up to 6 MB measured
// on loopback), so each case asks for several times its limit. The first process sheds past
// its total, the second past one identity's allowance.
const std::array<std::vector<std::string>, 2> kOutputLimits = {
    std::vector<std::string>{"--waiting-output-per-device", "16m", "--waiting-output-total", "5m"},
    std::vector<std::string>{"--waiting-output-per-device", "4m", "--waiting-output-total", "1g"}};

// A game of nobody's making: it speaks the protocol by hand, from the loopback address `from`,
// and reads only when told to.
class RawGame {
 public:
  RawGame(uint16_t port, const std::string& from) : ws_(io_) {
    auto& socket = beast::get_lowest_layer(ws_).socket();
    socket.open(asio::ip::tcp::v4());
    socket.bind(asio::ip::tcp::endpoint(asio::ip::make_address(from), 0));
    // A small receive buffer: what the game does not read waits in the server, not in the kernel.
    const int small = 16 << 10;
    setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    beast::error_code ec;
    socket.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
    if (!ec) ws_.handshake("127.0.0.1", "/", ec);
    open_ = !ec;
    ws_.read_message_max(64u << 20);
  }

  bool open() const { return open_; }

  // The welcome's device and secret; empty when the service refused (`reason` says why).
  std::pair<std::string, std::string> hello(const std::string& device = "", const std::string& secret = "",
                                            const std::string& run = "") {
    ServiceJson h = {{"op", "hello"}, {"version", kServiceProtocolVersion}};
    if (!device.empty()) h["device"] = device, h["secret"] = secret;
    if (!run.empty()) h["run"] = run;
    send(h);
    const auto answer = read();
    if (!answer || (*answer)["op"] != "welcome") {
      reason = answer && answer->contains("reason") ? (*answer)["reason"].get<std::string>() : "closed";
      return {};
    }
    return {(*answer)["device"].get<std::string>(), device.empty() ? (*answer)["secret"].get<std::string>() : secret};
  }

  bool send(const ServiceJson& message) {
    beast::error_code ec;
    ws_.write(asio::buffer(dumpServiceMessage(message)), ec);
    if (ec) open_ = false;
    return !ec;
  }
  uint64_t set(const std::string& path, const ServiceJson& value) {
    send({{"op", "set"}, {"id", ++next_}, {"path", path}, {"value", value}});
    return next_;
  }

  // The next message; empty once the connection is closed, or when none came in `patience`
  // (the connection is closed then, and `timedOut` set).
  std::optional<ServiceJson> read(std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    if (!open_) return std::nullopt;
    beast::flat_buffer buffer;
    std::optional<beast::error_code> result;
    ws_.async_read(buffer, [&](beast::error_code ec, size_t) { result = ec; });
    io_.restart();
    io_.run_for(patience);
    if (!result) {
      timedOut = true;
      beast::error_code ignored;
      beast::get_lowest_layer(ws_).socket().close(ignored);
      io_.restart();
      io_.run();
    }
    if (!result || *result) {
      open_ = false;
      return std::nullopt;
    }
    return ServiceJson::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
  }

  // Reads the answers of `count` requests: how many were stored, and the reasons of the others.
  std::pair<int, std::set<std::string>> answers(int count) {
    int stored = 0;
    std::set<std::string> reasons;
    for (int i = 0; i < count; ++i) {
      const auto a = read();
      if (!a) break;
      if (a->value("stored", false) || a->value("op", "") == "listening") ++stored;
      else reasons.insert(a->value("reason", a->value("op", "?")));
    }
    return {stored, reasons};
  }

  std::string reason;
  bool timedOut = false;

 private:
  asio::io_context io_;
  websocket::stream<beast::tcp_stream> ws_;
  bool open_ = false;
  uint64_t next_ = 0;
};

bool anyHolds(const std::set<std::string>& reasons, const std::string& part) {
  for (const auto& r : reasons)
    if (r.find(part) != std::string::npos) return true;
  return false;
}

class QuotaHostile : public ::testing::Test {
 public:
  void SetUp() override {
    std::string why;
    redis_ = testing::RedisServerProcess::launch(why);
    if (!redis_) GTEST_SKIP() << why;
    const auto game = redis_->setUpGameUser("quorvalle", why);
    ASSERT_TRUE(game) << why;
    for (size_t i = 0; i < services_.size(); ++i) {
      auto limits = kLimits;
      limits.insert(limits.end(), kOutputLimits[i].begin(), kOutputLimits[i].end());
      services_[i] = testing::ServiceProcess::launch(redis_->endpoint(), *game, why, limits);
      ASSERT_TRUE(services_[i]) << why;
    }
    top_ = testing::uniqueKey("quotahostile");
    // The honest pair: one on each process, as a match across the fleet plays. They write as the
    // tests' administrator, who stands for the other players here, so their nodes need no
    // pairing and are no quota's; what matters is that the service still serves them.
    for (size_t i = 0; i < players_.size(); ++i) {
      players_[i] = std::make_unique<TestDevice>();
      players_[i]->db = std::make_unique<ServiceTreeDatabase>(
          testing::serviceTestOptions(services_[i]->endpoint()), players_[i]->queue, players_[i]->log, players_[i]->clock);
    }
    heard_ = players_[1]->db->reference(top_ + "/match/signal").onValueChanged([this](const TreeSnapshot& s) {
      heardText_ = s.text();
    });
    players_[0]->db->reference(top_ + "/board/honest").setValue("12345 ");
    // A node of 200 KB that the hostile games read without reading the answers.
    TreeValue big;
    for (int i = 0; i < 20; ++i) big.with("k" + std::to_string(i), TreeValue::text(std::string(10000, 'y')));
    players_[0]->db->reference(top_ + "/big").setValue(big);
    ASSERT_TRUE(players_[0]->settle());
  }

  // A few signals of the honest pair's match land and are heard, and the board is as it was.
  void playOn(const std::string& after) {
    SCOPED_TRACE("after " + after);
    for (int i = 0; i < 3; ++i) {
      const std::string signal = after + " " + std::to_string(i);
      players_[0]->db->reference(top_ + "/match/signal").setValue(signal);
      EXPECT_TRUE(players_[0]->settle());
      EXPECT_TRUE(testing::drainUntil(players_[1]->queue, [&] { return heardText_ == signal; }));
    }
    std::optional<std::string> board;
    players_[1]->db->reference(top_ + "/board/honest").read([&](const ReadResult& r) {
      board = r ? r->text() : "unread";
    });
    EXPECT_TRUE(testing::drainUntil(players_[1]->queue, [&] { return board.has_value(); }));
    EXPECT_EQ(board, "12345 ");
    for (auto& p : players_) EXPECT_FALSE(p->log.contains("refused", LogLevel::kError));
  }

  uint16_t port(int service) const { return services_[size_t(service)]->port(); }

  std::unique_ptr<testing::RedisServerProcess> redis_;
  std::array<std::unique_ptr<testing::ServiceProcess>, 2> services_;
  std::array<std::unique_ptr<TestDevice>, 2> players_;
  ListenerHandle heard_;
  std::string heardText_;
  std::string top_;
};

// Each attempt on a fresh hostile identity from an address of its own; `attempt` says what the
// service must have done.
TEST_F(QuotaHostile, EachAttemptIsLimitedAndTheOtherPlayersPlayOn) {
  struct Attempt {
    const char* name;
    std::function<void(QuotaHostile&, const std::string& from, const std::string& top)> attempt;
  };
  const std::vector<Attempt> attempts = {
      {"big writes, half through each process: the day's bytes are counted across them",
       [](QuotaHostile& t, const std::string& from, const std::string& top) {
         RawGame first(t.port(0), from);
         const auto [device, secret] = first.hello();
         ASSERT_FALSE(device.empty()) << first.reason;
         RawGame second(t.port(1), from);
         ASSERT_FALSE(second.hello(device, secret).first.empty()) << second.reason;
         const std::string blob(16000, 'x');
         int admitted = 0;
         std::set<std::string> reasons;
         // 48 KB a write, one a tenth of a second: within the write rate, past the day's bytes
         // after some 21 writes. (The rules refuse these paths too, after the quotas: a write
         // the quotas let through counts, stored or not.)
         for (int i = 0; i < 40; ++i) {
           RawGame& game = i % 2 ? second : first;
           game.set(top + "/blob/" + std::to_string(i), ServiceJson{{"a", blob}, {"b", blob}, {"c", blob}});
           const auto [stored, r] = game.answers(1);
           if (stored || !anyHolds(r, "bytes a day")) ++admitted;
           reasons.insert(r.begin(), r.end());
           std::this_thread::sleep_for(std::chrono::milliseconds(100));
         }
         EXPECT_TRUE(anyHolds(reasons, "bytes a day")) << ::testing::PrintToString(reasons);
         // Each process sends its count past 64 KiB, so it hears the other's within two writes.
         EXPECT_LE(admitted * 48'000, kBytesPerDay + 4 * 48'000) << admitted << " writes let through";
         EXPECT_GE(admitted * 48'000, kBytesPerDay - 48'100);
       }},
      {"writes faster than the rate", [](QuotaHostile& t, const std::string& from, const std::string& top) {
         RawGame game(t.port(0), from);
         ASSERT_FALSE(game.hello().first.empty()) << game.reason;
         for (int i = 0; i < 300; ++i) game.set(top + "/spam/" + std::to_string(i % 7), i);
         int limited = 0;
         for (int i = 0; i < 300; ++i) {
           const auto a = game.read();
           ASSERT_TRUE(a);
           if (a->value("reason", "").find("faster than 10 writes a second") != std::string::npos) ++limited;
         }
         EXPECT_GE(300 - limited, kBurst);
         EXPECT_LT(300 - limited, kBurst + 30) << "a few refilled while the writes came";
       }},
      {"reads faster than the rate", [](QuotaHostile& t, const std::string& from, const std::string&) {
         RawGame game(t.port(0), from);
         ASSERT_FALSE(game.hello().first.empty()) << game.reason;
         for (int i = 0; i < 300; ++i) game.send({{"op", "read"}, {"id", i + 1}, {"path", t.top_ + "/board"}});
         int limited = 0;
         for (int i = 0; i < 300; ++i) {
           const auto a = game.read();
           ASSERT_TRUE(a);
           if (a->value("reason", "").find("faster than 10 reads a second") != std::string::npos) ++limited;
         }
         EXPECT_GE(300 - limited, kBurst);
         EXPECT_LT(300 - limited, kBurst + 30) << "a few refilled while the reads came";
       }},
      {"the game's own client past the rate: the refusals reach the game",
       [](QuotaHostile& t, const std::string&, const std::string&) {
         TestDevice greedy;
         ServiceTreeOptions options = testing::serviceTestOptions(t.services_[0]->endpoint());
         options.identityFile.clear();  // an ordinary game's identity
         greedy.db = std::make_unique<ServiceTreeDatabase>(options, greedy.queue, greedy.log, greedy.clock);
         int stored = 0, refused = 0;
         // Words to add: anyone may push one, so what is refused is refused for the rate.
         for (int i = 0; i < 2 * kBurst; ++i)
           greedy.db->reference("wordsToAdd").push().setValue("QUOTA", [&](bool s) { ++(s ? stored : refused); });
         EXPECT_FALSE(greedy.db->settle(testing::kPatience)) << "a refused write is no settled write";
         ASSERT_TRUE(testing::drainUntil(greedy.queue, [&] { return stored + refused == 2 * kBurst; }));
         EXPECT_GT(refused, 0);
         EXPECT_TRUE(greedy.log.contains("faster than 10 writes a second", LogLevel::kError));
       }},
      {"listeners on two connections of one identity", [](QuotaHostile& t, const std::string& from, const std::string& top) {
         RawGame first(t.port(0), from);
         const auto [device, secret] = first.hello();
         ASSERT_FALSE(device.empty()) << first.reason;
         RawGame second(t.port(0), from);
         ASSERT_FALSE(second.hello(device, secret).first.empty()) << second.reason;
         int listening = 0;
         std::set<std::string> reasons;
         for (int i = 0; i < 3 * kListeners; ++i) {
           RawGame& game = i % 2 ? second : first;
           game.send({{"op", "listen"}, {"id", i + 1}, {"path", t.top_ + "/board"}});
           // "listening", then the node's value (or "failed")
           const auto a = game.read();
           ASSERT_TRUE(a);
           if ((*a)["op"] == "listening") {
             ++listening;
             ASSERT_TRUE(game.read());
           } else {
             reasons.insert(a->value("reason", "?"));
           }
         }
         EXPECT_EQ(listening, kListeners);
         EXPECT_TRUE(anyHolds(reasons, "listeners it may")) << ::testing::PrintToString(reasons);
         (void)top;
       }},
      {"connections of one identity", [](QuotaHostile& t, const std::string& from, const std::string&) {
         RawGame first(t.port(0), from), second(t.port(0), from), third(t.port(0), from);
         const auto [device, secret] = first.hello();
         ASSERT_FALSE(device.empty()) << first.reason;
         EXPECT_FALSE(second.hello(device, secret).first.empty()) << second.reason;
         EXPECT_TRUE(third.hello(device, secret).first.empty()) << "a third connection of the identity";
         EXPECT_NE(third.reason.find("all the connections"), std::string::npos) << third.reason;
         // The other process counts its own.
         RawGame elsewhere(t.port(1), from);
         EXPECT_FALSE(elsewhere.hello(device, secret).first.empty()) << elsewhere.reason;
       }},
      {"connections of one address", [](QuotaHostile& t, const std::string& from, const std::string&) {
         std::vector<std::unique_ptr<RawGame>> games;
         for (int i = 0; i < 6; ++i) {
           games.push_back(std::make_unique<RawGame>(t.port(0), from));
           EXPECT_TRUE(games.back()->open());
         }
         RawGame seventh(t.port(0), from);
         EXPECT_FALSE(seventh.open()) << "closed before its handshake";
         EXPECT_FALSE(games[0]->hello().first.empty()) << "the six play on: " << games[0]->reason;
       }},
      {"new identities from one address", [](QuotaHostile& t, const std::string& from, const std::string&) {
         int made = 0;
         std::string refusal;
         for (int i = 0; i < 6; ++i) {
           RawGame game(t.port(i % 2), from);  // counted in Redis: both processes alike
           if (!game.hello().first.empty()) ++made;
           else refusal = game.reason;
         }
         EXPECT_EQ(made, 3);
         EXPECT_NE(refusal.find("new device identities an hour"), std::string::npos) << refusal;
       }},
      {"answers it never reads", [](QuotaHostile& t, const std::string& from, const std::string&) {
         RawGame game(t.port(1), from);
         ASSERT_FALSE(game.hello().first.empty()) << game.reason;
         // 40 MB of reads of a node of 200 KB that it does not read: 4 MiB may wait for it in the
         // server.
         for (int i = 0; i < 200 && game.open(); ++i) game.send({{"op", "read"}, {"id", 1000 + i}, {"path", t.top_ + "/big"}});
         // What waited when the server gave up on it comes, then the end.
         int answers = 0;
         while (game.read()) ++answers;
         EXPECT_FALSE(game.timedOut) << "the server kept the connection";
         EXPECT_LT(answers, 200) << "disconnected before all its answers were sent";
       }},
      {"two identities that read too slowly, past the server's total",
       [](QuotaHostile& t, const std::string& from, const std::string&) {
         RawGame small(t.port(0), from), large(t.port(0), from);
         ASSERT_FALSE(small.hello().first.empty()) << small.reason;
         ASSERT_FALSE(large.hello().first.empty()) << large.reason;
         // 15 MB for one (under its own 16 MiB), 2.4 MB for the other: past the 5 MiB in all,
         // however much the kernel holds, and whichever the server answers first, the first holds
         // the most by then.
         const auto reads = [&](RawGame& game, int count) {
           for (int i = 0; i < count; ++i) game.send({{"op", "read"}, {"id", 1 + i}, {"path", t.top_ + "/big"}});
           game.send({{"op", "barrier"}, {"id", count + 1}});
         };
         reads(large, 75);
         reads(small, 12);
         int largeAnswers = 0, smallAnswers = 0;
         while (large.read()) ++largeAnswers;
         EXPECT_FALSE(large.timedOut) << "the identity holding the most kept its connection";
         EXPECT_LT(largeAnswers, 76);
         while (smallAnswers < 13 && small.read()) ++smallAnswers;
         EXPECT_EQ(smallAnswers, 13) << "the other one gets every answer";
       }},
  };
  int address = 2;
  for (const auto& a : attempts) {
    SCOPED_TRACE(a.name);
    const std::string from = "127.0.0." + std::to_string(address++);
    a.attempt(*this, from, top_ + "_" + std::to_string(address));
    playOn(a.name);
  }
}

// The service kept every device identity under one top-level node, which holds 100,000 values:
// once it was full no new device could get an identity, and nobody new could play online.
TEST_F(HostileClient, NewIdentitiesGoOnPastAFullPlainNodeAndAnIdentityStoredThereStillAuthenticates) {
  TestDevice direct;
  direct.db = std::make_unique<RedisTreeDatabase>(testing::redisTestOptions(redis_->endpoint(), game_), direct.queue,
                                                  direct.log, direct.clock);
  // A device the service knew before its identities went to shards, then the plain node filled
  // to what a top-level node holds.
  const std::string id = randomHex(16), secret = randomHex(32);
  direct.db->reference(std::string(kServiceIdentitiesKey) + "/" + id).setValue(secretHash(secret));
  for (size_t w = 0; w * kMaxLeavesPerWrite < kMaxNodeLeaves - 1; ++w) {
    TreeValue batch;
    for (size_t i = 0; i < kMaxLeavesPerWrite && w * kMaxLeavesPerWrite + i < kMaxNodeLeaves - 1; ++i)
      batch.with("k" + std::to_string(i), TreeValue::text("x"));
    direct.db->reference(std::string(kServiceIdentitiesKey) + "/fill" + std::to_string(w)).setValue(batch);
  }
  ASSERT_TRUE(direct.settle());
  bool full = true;
  direct.db->reference(std::string(kServiceIdentitiesKey) + "/one-more").setValue("x", [&](bool s) { full = !s; });
  direct.settle();
  ASSERT_TRUE(full) << "the plain node holds all it may";

  auto plays = [](TestDevice& d) {
    d.db->reference("wordsToAdd").push().setValue("PLAYED");
    return d.settle();
  };
  for (int i = 0; i < 3; ++i) {
    auto newcomer = game();
    EXPECT_TRUE(plays(*newcomer)) << "new device " << i;
  }

  const fs::path folder = fs::temp_directory_path() / testing::uniqueKey("quorvalle-old-identity");
  fs::create_directories(folder);
  const fs::path file = folder / "service-identity";
  const std::string identity = "qvs://127.0.0.1:" + std::to_string(service_->port()) + "\n" + id + "\n" + secret + "\n";
  std::ofstream(file) << identity;
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  {
    TestDevice old;
    ServiceTreeOptions options = testing::serviceTestOptions(service_->endpoint());
    options.identityFile = file;
    old.db = std::make_unique<ServiceTreeDatabase>(options, old.queue, old.log, old.clock);
    EXPECT_TRUE(plays(old));
  }
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), identity) << "the device kept its identity";
  fs::remove_all(folder);
}

// The service kept a copy of the node for every listener a game attached, as big as the node: a
// game that listened to a big board 64 times (what its identity may keep) held 64 copies of it in
// the service's memory, and a few identities filled it. Listeners of one node now share one copy.
TEST_F(HostileClient, ManyListenersOfABigNodeHoldOneCopyOfItInTheService) {
  auto admin = game(true);
  // Some 3 MB of posted games.
  constexpr int kWrites = 15;
  for (int w = 0; w < kWrites; ++w) {
    TreeValue batch;
    for (int i = 0; i < 1000; ++i) batch.with("k" + std::to_string(i), TreeValue::text(std::string(200, char('a' + w))));
    admin->db->reference("LettersAndroid/-NbBbBbBbBbBbBbBbB" + std::to_string(10 + w)).setValue(batch);
  }
  ASSERT_TRUE(admin->settle());
  const auto residentBytes = [&] {
    std::ifstream status("/proc/" + std::to_string(service_->pid()) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0ull;
  };
  RawGame mallory(service_->port(), "127.0.0.1");
  ASSERT_FALSE(mallory.hello().first.empty()) << mallory.reason;
  const auto before = residentBytes();
  ASSERT_GT(before, 0u);
  constexpr int kListeners = 32;
  for (int i = 0; i < kListeners; ++i) {
    ASSERT_TRUE(mallory.send({{"op", "listen"}, {"id", i + 1}, {"path", "LettersAndroid"}}));
    const auto listening = mallory.read();
    ASSERT_TRUE(listening);
    ASSERT_EQ((*listening)["op"], "listening") << listening->dump();
    const auto value = mallory.read(std::chrono::seconds(60));
    ASSERT_TRUE(value);
    ASSERT_EQ(value->at("value").size(), size_t(kWrites)) << "listener " << i << " hears the whole node";
  }
// The sanitizers' figures are not the service's: AddressSanitizer keeps what was freed a while,
// ThreadSanitizer's shadow of the heap is resident too.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // Each copy takes twice the node's bytes or more; 32 copies took some 200 MB.
  const uint64_t nodeBytes = uint64_t(kWrites) * 1000 * 200;
  EXPECT_LT(residentBytes() - before, 16 * nodeBytes) << "the service holds a copy for each listener";
#endif

  // The listeners still hear each change, and a late one hears the node as it is.
  auto wren = game();
  ASSERT_TRUE(write(*wren, "LettersAndroid/-NcCcCcCcCcCcCcCcCcC",
                    postedLettersGame({"9  STREAMING  Wren NZ"}, {"Wren"})));
  std::set<uint64_t> heard;
  for (int i = 0; i < kListeners; ++i) {
    const auto event = mallory.read();
    ASSERT_TRUE(event);
    ASSERT_EQ((*event)["op"], "event");
    EXPECT_TRUE(event->contains("changes")) << "a change, not the whole node again";
    heard.insert((*event)["id"].get<uint64_t>());
  }
  EXPECT_EQ(heard.size(), size_t(kListeners));
  ASSERT_TRUE(mallory.send({{"op", "listen"}, {"id", 1000}, {"path", "LettersAndroid"}}));
  ASSERT_TRUE(mallory.read());
  const auto late = mallory.read(std::chrono::seconds(60));
  ASSERT_TRUE(late);
  EXPECT_EQ(late->at("value").size(), size_t(kWrites + 1));
}

// A set sent again after a reconnection to another process was judged by the rules anew: one
// the first process applied, whose answer was lost with the connection, was refused because of
// what it wrote itself (a weekly best is never above itself), though it was stored.
TEST_F(HostileClient, ASetSentAgainToAnotherProcessIsAnsweredAsTheStoreAppliedIt) {
  std::string why;
  auto other = testing::ServiceProcess::launch(redis_->endpoint(), game_, why);
  ASSERT_TRUE(other) << why;
  const std::string run = randomHex(16);
  const std::string week = "BestLettersChallengeAndroid/15";
  std::string device, secret;
  {
    RawGame first(service_->port(), "127.0.0.1");
    std::tie(device, secret) = first.hello("", "", run);
    ASSERT_FALSE(device.empty()) << first.reason;
    ASSERT_EQ(first.set(week, "40PloverGB"), 1u);
    const auto answer = first.read();
    ASSERT_TRUE(answer);
    ASSERT_TRUE(answer->value("stored", false)) << answer->dump();
  }  // the game never saw that answer: its connection broke first

  // The game comes back on the other process, and later on the first again.
  RawGame second(other->port(), "127.0.0.1");
  ASSERT_FALSE(second.hello(device, secret, run).first.empty()) << second.reason;
  RawGame back(service_->port(), "127.0.0.1");
  ASSERT_FALSE(back.hello(device, secret, run).first.empty()) << back.reason;
  struct Case {
    const char* what;
    RawGame& on;
    uint64_t id;
    const char* value;
    bool stored;
    const char* held;  // the week's best afterwards
  };
  const std::vector<Case> cases = {
      {"applied by the first process", second, 1, "40PloverGB", true, "40PloverGB"},
      {"never seen by the first process", second, 2, "41PloverGB", true, "41PloverGB"},
      {"never seen, and the rules refuse it", second, 3, "05PloverGB", false, "41PloverGB"},
      {"sent a third time, to the process that answered it", second, 2, "41PloverGB", true, "41PloverGB"},
      {"a later write of the run landed after it", second, 4, "42PloverGB", true, "42PloverGB"},
      // The record holds 4 now, which says nothing of 3: it was refused, and is again.
      {"refused before, sent to a process that never saw it", back, 3, "05PloverGB", false, "42PloverGB"},
  };
  auto admin = game(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.on.send({{"op", "set"}, {"id", c.id}, {"path", week}, {"value", c.value}, {"again", true}});
    const auto answer = c.on.read();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value("stored", !c.stored), c.stored) << answer->dump();
    const NodePtr held = read(*admin, week);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->text, c.held);
  }
}

// Redis makes each answer whole in its output buffer for the service, and the service sent Redis
// every read a game asked for at once: a game that asked for a big node a thousand times had
// Redis hold some of a thousand copies of it (gigabytes, in the memory every game shares) before
// the service read them; listening and unlistening a thousand times did the same, each new
// listener reading the node whole. Now only a few reads of each Redis client are at work at
// once, and a node nobody listens to any more stays listened a few seconds.
TEST_F(HostileClient, AThousandReadsOfABigNodeAtOnceDoNotFillRedis) {
  auto admin = game(true);
  constexpr int kWrites = 15;  // some 3 MB
  for (int w = 0; w < kWrites; ++w) {
    TreeValue batch;
    for (int i = 0; i < 1000; ++i) batch.with("k" + std::to_string(i), TreeValue::text(std::string(200, char('a' + w))));
    admin->db->reference("LettersAndroid/-NbBbBbBbBbBbBbBbB" + std::to_string(10 + w)).setValue(batch);
  }
  ASSERT_TRUE(admin->settle());
  const auto peak = [&] {
    std::string why;
    const auto info = redis_->admin({"INFO", "memory"}, why);
    if (!info) return uint64_t(0);
    const std::string& text = info->text;
    const auto at = text.find("used_memory_peak:");
    return at == std::string::npos ? uint64_t(0) : uint64_t(std::stoull(text.substr(at + 17)));
  };
  struct Attempt {
    const char* what;
    std::function<void(RawGame&, int)> send;
  };
  const std::vector<Attempt> attempts = {
      {"a thousand reads", [](RawGame& g, int i) { g.send({{"op", "read"}, {"id", i + 1}, {"path", "LettersAndroid"}}); }},
      {"a thousand listens, each unlistened at once",
       [](RawGame& g, int i) {
         g.send({{"op", "listen"}, {"id", i + 1}, {"path", "LettersAndroid"}});
         g.send({{"op", "unlisten"}, {"id", i + 1}});
       }},
  };
  int address = 2;
  for (const Attempt& attempt : attempts) {
    SCOPED_TRACE(attempt.what);
    const uint64_t before = peak();
    ASSERT_GT(before, 0u);
    {
      RawGame mallory(service_->port(), "127.0.0." + std::to_string(address++));
      ASSERT_FALSE(mallory.hello().first.empty()) << mallory.reason;
      for (int i = 0; i < 1000; ++i) attempt.send(mallory, i);
      // It reads a few answers, slowly; the service disconnects it once 256 MiB wait for it.
      for (int i = 0; i < 20 && mallory.read(std::chrono::seconds(60)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const uint64_t nodeBytes = uint64_t(kWrites) * 1000 * 200;
    EXPECT_LT(peak() - before, 16 * nodeBytes) << "Redis held the answers at once";

    // The others read on.
    auto wren = game();
    EXPECT_EQ(TreeSnapshot("", read(*wren, "LettersAndroid")).childCount(), size_t(kWrites));
  }
}

}  // namespace
}  // namespace quorvalle::server
