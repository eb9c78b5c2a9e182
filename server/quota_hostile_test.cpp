// A game with a valid device identity of its own tries to take the service for itself: to fill
// Redis with big writes, to write faster than anyone plays, to hold listeners, connections and
// identities without end, and to fill the server's memory with answers it never reads. Each
// attempt is limited or refused, the other players' data is unchanged, and another pair of
// players plays on through the same service. A Redis server of the test's own (the counters
// start empty) with two service processes in front of it; the hostile games come from addresses
// of their own (127.0.0.2 and up), the honest players from 127.0.0.1.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <thread>

#include <sys/socket.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/treedb/service_tree_database.h"
#include "platform/treedb/service_wire.h"
#include "platform/treedb/tree_test_support.h"

namespace quorvalle::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using testing::TestDevice;

// The limits of the test's service: low enough that a few hundred messages reach them.
constexpr int kBurst = 40;
constexpr int kListeners = 16;
constexpr int kBytesPerDay = 1 << 20;
const std::vector<std::string> kLimits = {
    "--writes-per-second", "10", "--write-burst", std::to_string(kBurst), "--bytes-per-day", std::to_string(kBytesPerDay),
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
  std::pair<std::string, std::string> hello(const std::string& device = "", const std::string& secret = "") {
    ServiceJson h = {{"op", "hello"}, {"version", kServiceProtocolVersion}};
    if (!device.empty()) h["device"] = device, h["secret"] = secret;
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

// A node of 200 KB: twenty texts of 10,000 letters.
ServiceJson bigNode(char letter) {
  ServiceJson big = ServiceJson::object();
  for (int i = 0; i < 20; ++i) big["k" + std::to_string(i)] = std::string(10000, letter);
  return big;
}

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
    // The honest pair: one on each process, as a match across the fleet plays.
    for (size_t i = 0; i < players_.size(); ++i) {
      players_[i] = std::make_unique<TestDevice>();
      players_[i]->db = std::make_unique<ServiceTreeDatabase>(
          testing::serviceTestOptions(services_[i]->endpoint()), players_[i]->queue, players_[i]->log, players_[i]->clock);
    }
    heard_ = players_[1]->db->reference(top_ + "/match/signal").onValueChanged([this](const TreeSnapshot& s) {
      heardText_ = s.text();
    });
    players_[0]->db->reference(top_ + "/board/honest").setValue("12345 ");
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
         int stored = 0;
         std::set<std::string> reasons;
         // 48 KB a write, one a tenth of a second: within the write rate, past the day's bytes
         // after some 21 writes.
         for (int i = 0; i < 40; ++i) {
           RawGame& game = i % 2 ? second : first;
           game.set(top + "/blob/" + std::to_string(i), ServiceJson{{"a", blob}, {"b", blob}, {"c", blob}});
           const auto [s, r] = game.answers(1);
           stored += s;
           reasons.insert(r.begin(), r.end());
           std::this_thread::sleep_for(std::chrono::milliseconds(100));
         }
         EXPECT_TRUE(anyHolds(reasons, "bytes a day")) << ::testing::PrintToString(reasons);
         // Each process sends its count past 64 KiB, so it hears the other's within two writes.
         EXPECT_LE(stored * 48'000, kBytesPerDay + 4 * 48'000) << stored << " writes stored";
         EXPECT_GE(stored * 48'000, kBytesPerDay - 48'100);
       }},
      {"writes faster than the rate", [](QuotaHostile& t, const std::string& from, const std::string& top) {
         RawGame game(t.port(0), from);
         ASSERT_FALSE(game.hello().first.empty()) << game.reason;
         for (int i = 0; i < 300; ++i) game.set(top + "/spam/" + std::to_string(i % 7), i);
         const auto [stored, reasons] = game.answers(300);
         EXPECT_GE(stored, kBurst);
         EXPECT_LT(stored, kBurst + 30) << "a few refilled while the writes came";
         EXPECT_TRUE(anyHolds(reasons, "faster than 10 writes a second")) << ::testing::PrintToString(reasons);
       }},
      {"the game's own client past the rate: the refusals reach the game",
       [](QuotaHostile& t, const std::string&, const std::string& top) {
         TestDevice greedy;
         greedy.db = std::make_unique<ServiceTreeDatabase>(testing::serviceTestOptions(t.services_[0]->endpoint()),
                                                           greedy.queue, greedy.log, greedy.clock);
         int stored = 0, refused = 0;
         for (int i = 0; i < 2 * kBurst; ++i)
           greedy.db->reference(top + "/own/" + std::to_string(i)).setValue(int64_t{i}, [&](bool s) { ++(s ? stored : refused); });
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
      {"answers it never reads", [](QuotaHostile& t, const std::string& from, const std::string& top) {
         RawGame game(t.port(1), from);
         ASSERT_FALSE(game.hello().first.empty()) << game.reason;
         // A node of 200 KB of its own, then 40 MB of reads of it it does not read: 4 MiB may
         // wait for it in the server.
         game.set(top + "/big", bigNode('y'));
         ASSERT_EQ(game.answers(1).first, 1);
         for (int i = 0; i < 200 && game.open(); ++i) game.send({{"op", "read"}, {"id", 1000 + i}, {"path", top + "/big"}});
         // What waited when the server gave up on it comes, then the end.
         int answers = 0;
         while (game.read()) ++answers;
         EXPECT_FALSE(game.timedOut) << "the server kept the connection";
         EXPECT_LT(answers, 200) << "disconnected before all its answers were sent";
       }},
      {"two identities that read too slowly, past the server's total",
       [](QuotaHostile& t, const std::string& from, const std::string& top) {
         RawGame writer(t.port(1), from);
         ASSERT_FALSE(writer.hello().first.empty()) << writer.reason;
         writer.set(top + "/big", bigNode('z'));
         ASSERT_EQ(writer.answers(1).first, 1);
         RawGame small(t.port(0), from), large(t.port(0), from);
         ASSERT_FALSE(small.hello().first.empty()) << small.reason;
         ASSERT_FALSE(large.hello().first.empty()) << large.reason;
         // 15 MB for one (under its own 16 MiB), 2.4 MB for the other: past the 5 MiB in all,
         // however much the kernel holds, and whichever the server answers first, the first holds
         // the most by then.
         const auto reads = [&](RawGame& game, int count) {
           for (int i = 0; i < count; ++i) game.send({{"op", "read"}, {"id", 1 + i}, {"path", top + "/big"}});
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

}  // namespace
}  // namespace quorvalle::server
