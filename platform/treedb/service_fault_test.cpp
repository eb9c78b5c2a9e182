// The service backend when the service goes away and comes back, and the service when a game
// sends what no game of ours would. Needs the Redis test environment like every Redis test; each
// test runs a quorvalle-server of its own.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <fstream>
#include <regex>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/treedb/redis_tree_database.h"
#include "platform/treedb/service_test_fixtures.h"
#include "platform/treedb/service_tree_database.h"
#include "platform/treedb/service_wire.h"
#include "platform/treedb/tree_test_support.h"

namespace quorvalle {
namespace {

using testing::TestDevice;

class ServiceFault : public testing::OwnServiceTest {
 protected:
  void SetUp() override {
    OwnServiceTest::SetUp();
    top_ = testing::uniqueKey("servicefault");
  }

  std::unique_ptr<TestDevice> device() {
    auto d = std::make_unique<TestDevice>();
    d->db = std::make_unique<ServiceTreeDatabase>(testing::serviceTestOptions(service_->endpoint()), d->queue, d->log,
                                                  d->clock);
    return d;
  }

  std::string top_;
};

// The service restarted mid-match: the moves made meanwhile must land and the listener must hear
// what the other player did while this device was cut off.
TEST_F(ServiceFault, WritesWaitForTheServiceAndListenersCatchUpWhenItIsBack) {
  auto mine = device();
  auto other = device();
  std::vector<std::string> seen;
  ListenerHandle handle =
      mine->db->reference(top_ + "/chat").onChildAdded([&](const TreeSnapshot& s) { seen.push_back(s.key() + "=" + s.text()); });
  mine->db->reference(top_ + "/chat/1").setValue("hello");
  ASSERT_TRUE(mine->settle());
  EXPECT_EQ(seen, std::vector<std::string>{"1=hello"});

  ASSERT_TRUE(service_->kill());
  // Offline: a read fails at once, a write waits.
  bool readFailed = false;
  ASSERT_TRUE(testing::drainUntil(mine->queue, [&] { return !static_cast<ServiceTreeDatabase&>(*mine->db).online(); }));
  mine->db->reference(top_ + "/chat").read([&](const ReadResult& r) { readFailed = !r; });
  bool stored = false;
  mine->db->reference(top_ + "/chat/2").setValue("still here?", [&](bool s) { stored = s; });
  EXPECT_TRUE(testing::drainUntil(mine->queue, [&] { return readFailed; }));
  EXPECT_FALSE(mine->db->settle(std::chrono::milliseconds(300))) << "a write waiting for the service is not settled";

  std::string why;
  ASSERT_TRUE(service_->start(why)) << why;
  other->db->reference(top_ + "/chat/3").setValue("back");
  ASSERT_TRUE(other->settle());
  ASSERT_TRUE(mine->settle());
  EXPECT_TRUE(stored);
  EXPECT_EQ(seen, (std::vector<std::string>{"1=hello", "2=still here?", "3=back"}));
  EXPECT_TRUE(mine->log.contains("lost the connection to the service", LogLevel::kWarning));
}

namespace fs = std::filesystem;

std::vector<std::string> fileLines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The service runs as two processes on one Redis. The process a game played through goes away
// mid-match: the game must go on through the other one with the moves it made meanwhile, hear
// what the other player did while it was cut off, and keep its device identity; and again when
// the second goes away and the first is back.
TEST_F(ServiceFault, AGameWhoseServiceProcessGoesAwayGoesOnThroughTheNextOne) {
  std::string why;
  auto second = testing::ServiceProcess::launch(redis_->endpoint, redis_->game, why);
  ASSERT_TRUE(second) << why;
  const fs::path folder = fs::temp_directory_path() / testing::uniqueKey("quorvalle-processes");
  fs::create_directories(folder);
  auto deviceOn = [&](std::vector<ServiceEndpoint> processes, std::chrono::milliseconds reconnectDelay, fs::path identity) {
    auto d = std::make_unique<TestDevice>();
    ServiceTreeOptions options = testing::serviceTestOptions(std::move(processes));
    options.reconnectDelay = reconnectDelay;
    if (!identity.empty()) options.identityFile = std::move(identity);
    d->db = std::make_unique<ServiceTreeDatabase>(options, d->queue, d->log, d->clock);
    return d;
  };
  // The game plays as the administrator, on test nodes no game writes.
  testing::writeAdministratorIdentity(folder / "mine", service_->endpoint());
  // This game tries again after a second, long enough to see it offline in between.
  auto mine = deviceOn({service_->endpoint(), second->endpoint()}, std::chrono::milliseconds(1000), folder / "mine");
  auto other = deviceOn({second->endpoint(), service_->endpoint()}, std::chrono::milliseconds(50), {});
  auto& mineDb = static_cast<ServiceTreeDatabase&>(*mine->db);
  std::vector<std::string> seen;
  ListenerHandle handle =
      mine->db->reference(top_ + "/chat").onChildAdded([&](const TreeSnapshot& s) { seen.push_back(s.key() + "=" + s.text()); });
  mine->db->reference(top_ + "/chat/1").setValue("hello");
  ASSERT_TRUE(mine->settle());
  const std::vector<std::string> identity = fileLines(folder / "mine");
  ASSERT_EQ(identity.size(), 3u);
  EXPECT_EQ(identity[0], "qvs://127.0.0.1:" + std::to_string(service_->port())) << "the file names the first process";

  ASSERT_TRUE(service_->kill());
  ASSERT_TRUE(testing::drainUntil(mine->queue, [&] { return !mineDb.online(); }));
  bool stored = false;
  mine->db->reference(top_ + "/chat/2").setValue("still here?", [&](bool s) { stored = s; });
  EXPECT_FALSE(mine->db->settle(std::chrono::milliseconds(300))) << "a write waiting for the service is not settled";
  other->db->reference(top_ + "/chat/3").setValue("meanwhile");
  ASSERT_TRUE(other->settle());
  // A game started now, whose first process can't be reached, plays through the second.
  {
    auto late = deviceOn({service_->endpoint(), second->endpoint()}, std::chrono::milliseconds(50), {});
    late->db->reference(top_ + "/late").setValue("through the second");
    EXPECT_TRUE(late->settle());
    EXPECT_TRUE(late->log.contains("can't reach the service at 127.0.0.1:" + std::to_string(service_->port()),
                                   LogLevel::kWarning));
  }
  ASSERT_TRUE(mine->settle());
  EXPECT_TRUE(stored);
  EXPECT_TRUE(mineDb.online());
  EXPECT_EQ(seen, (std::vector<std::string>{"1=hello", "2=still here?", "3=meanwhile"}));

  // Round the list: the first process is back, the second goes away.
  ASSERT_TRUE(service_->start(why)) << why;
  ASSERT_TRUE(second->kill());
  ASSERT_TRUE(testing::drainUntil(mine->queue, [&] { return !mineDb.online(); }));
  mine->db->reference(top_ + "/chat/4").setValue("and back");
  other->db->reference(top_ + "/chat/5").setValue("me too");
  ASSERT_TRUE(other->settle());
  ASSERT_TRUE(mine->settle());
  EXPECT_EQ(seen, (std::vector<std::string>{"1=hello", "2=still here?", "3=meanwhile", "4=and back", "5=me too"}));
  EXPECT_EQ(fileLines(folder / "mine"), identity) << "every process knows the game's identity";
  EXPECT_FALSE(mine->log.contains("does not know this game's device identity", LogLevel::kWarning));
  EXPECT_TRUE(mine->log.contains("lost the connection to the service at 127.0.0.1:" + std::to_string(second->port()),
                                 LogLevel::kWarning));
  // The identity is the service's: a game given the processes in another order keeps it.
  {
    auto reordered = deviceOn({second->endpoint(), service_->endpoint()}, std::chrono::milliseconds(50), folder / "mine");
    reordered->db->reference(top_ + "/reordered").setValue("same device");
    EXPECT_TRUE(reordered->settle());
  }
  EXPECT_EQ(fileLines(folder / "mine"), identity);
  fs::remove_all(folder);
}

// A process that takes WebSocket connections and never answers a message, as a process whose
// store stalls looks to a game waiting for its welcome.
class SilentProcess {
 public:
  SilentProcess() : acceptor_(io_, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {
    acceptNext();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~SilentProcess() {
    io_.stop();
    thread_.join();
  }
  ServiceEndpoint endpoint() const { return ServiceEndpoint{"127.0.0.1", acceptor_.local_endpoint().port(), false, {}}; }
  int connections() const { return connections_.load(); }

 private:
  using Ws = boost::beast::websocket::stream<boost::beast::tcp_stream>;
  void acceptNext() {
    acceptor_.async_accept([this](boost::system::error_code ec, boost::asio::ip::tcp::socket socket) {
      if (ec) return;
      ++connections_;
      auto ws = std::make_shared<Ws>(std::move(socket));
      ws->async_accept([this, ws](boost::system::error_code ec) {
        if (!ec) readOn(ws);
      });
      acceptNext();
    });
  }
  // Reads and drops every message; the reading answers the game's pings.
  void readOn(const std::shared_ptr<Ws>& ws) {
    auto buffer = std::make_shared<boost::beast::flat_buffer>();
    ws->async_read(*buffer, [this, ws, buffer](boost::system::error_code ec, size_t) {
      if (!ec) readOn(ws);
    });
  }

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// The game waited for ever for the welcome of a process that took its connection and said
// nothing: now it leaves it after the command time-out, for the next process.
TEST_F(ServiceFault, AGameNeverWelcomedByAProcessPlaysThroughTheNext) {
  SilentProcess silent;
  TestDevice d;
  ServiceTreeOptions options = testing::serviceTestOptions({silent.endpoint(), service_->endpoint()});
  options.commandTimeout = std::chrono::milliseconds(1000);
  d.db = std::make_unique<ServiceTreeDatabase>(options, d.queue, d.log, d.clock);
  bool stored = false;
  d.db->reference(top_ + "/welcomed").setValue("at last", [&](bool s) { stored = s; });
  EXPECT_TRUE(d.settle());
  EXPECT_TRUE(stored);
  EXPECT_EQ(silent.connections(), 1);
  EXPECT_TRUE(d.log.contains("no welcome for 1000 ms", LogLevel::kWarning));
}

// Every game held the database password; now each game is a device the service knows by an id
// and a secret that only the game keeps.
TEST_F(ServiceFault, AGameGetsAnIdentityOnFirstContactKeepsItPrivateAndTheServiceOnlyItsHash) {
  const fs::path folder = fs::temp_directory_path() / testing::uniqueKey("quorvalle-identity");
  fs::create_directories(folder);
  const fs::path file = folder / "service-identity";
  auto deviceWith = [&] {
    auto d = std::make_unique<TestDevice>();
    ServiceTreeOptions options = testing::serviceTestOptions(service_->endpoint());
    options.identityFile = file;
    d->db = std::make_unique<ServiceTreeDatabase>(options, d->queue, d->log, d->clock);
    // A write any device may make: a word for the dictionary.
    d->db->reference("wordsToAdd").push().setValue("PLAYED");
    EXPECT_TRUE(d->settle());
    return d;
  };
  deviceWith();
  const std::vector<std::string> first = fileLines(file);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0], "qvs://127.0.0.1:" + std::to_string(service_->port()));
  EXPECT_TRUE(isDeviceIdText(first[1]) && isDeviceSecretText(first[2]));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // The store holds a hash of the secret, never the secret; games can't reach it through the
  // service at all.
  TestDevice direct;
  direct.db = std::make_unique<RedisTreeDatabase>(testing::redisTestOptions(redis_->endpoint, redis_->game), direct.queue,
                                                  direct.log, direct.clock);
  ReadResult stored;
  direct.db->reference(serviceEntryPath(kServiceIdentitiesKey, first[1])).read([&](const ReadResult& r) { stored = r; });
  ASSERT_TRUE(direct.settle());
  ASSERT_TRUE(stored && stored->exists());
  EXPECT_EQ(stored->text().size(), 64u);
  EXPECT_EQ(stored->text().find(first[2]), std::string::npos);
  {
    auto game = deviceWith();
    ReadResult read = TreeSnapshot();
    bool written = true;
    game->db->reference(serviceEntryPath(kServiceIdentitiesKey, first[1])).read([&](const ReadResult& r) { read = r; });
    game->db->reference(serviceEntryPath(kServiceIdentitiesKey, first[1])).setValue("mine", [&](bool s) { written = s; });
    game->db->settle(testing::kPatience);
    game->queue.drain();
    EXPECT_FALSE(read);
    EXPECT_FALSE(written);
  }

  struct Case {
    const char* name;
    std::string text;
    bool kept;
  };
  const std::string keep = first[0] + "\n" + first[1] + "\n" + first[2] + "\n";
  std::string otherSecret = first[2];
  otherSecret[0] = otherSecret[0] == 'a' ? 'b' : 'a';
  const std::vector<Case> cases = {
      {"its own, left readable by others", keep, true},
      {"a secret that is not the identity's", first[0] + "\n" + first[1] + "\n" + otherSecret + "\n", false},
      {"not in the game's form", first[0] + "\n" + first[1] + "\nshort\n", false},
      {"another service's", "qvs://play.example.org:443\n" + first[1] + "\n" + first[2] + "\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(file) << c.text;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    auto game = deviceWith();
    const std::vector<std::string> now = fileLines(file);
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[1] == first[1], c.kept);
    EXPECT_EQ(now[2] == first[2], c.kept);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
  // The refused secret changed nothing the service keeps.
  ReadResult after;
  direct.db->reference(serviceEntryPath(kServiceIdentitiesKey, first[1])).read([&](const ReadResult& r) { after = r; });
  ASSERT_TRUE(direct.settle());
  ASSERT_TRUE(after);
  EXPECT_EQ(after->text(), stored->text());
  fs::remove_all(folder);
}

// One game's connection spoken by hand, to send exactly what a game sends after a broken
// connection. Every read gives up after 5 s, so a silent server fails the test instead of
// holding it up.
class HandSpokenGame {
 public:
  explicit HandSpokenGame(uint16_t port) : ws_(io_) {
    namespace asio = boost::asio;
    boost::beast::get_lowest_layer(ws_).connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    const timeval patience{5, 0};
    setsockopt(boost::beast::get_lowest_layer(ws_).socket().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &patience,
               sizeof patience);
    ws_.handshake("127.0.0.1", "/");
  }
  void send(const ServiceJson& message) { ws_.write(boost::asio::buffer(dumpServiceMessage(message))); }
  ServiceJson next() {
    boost::beast::flat_buffer buffer;
    boost::beast::error_code ec;
    ws_.read(buffer, ec);
    if (ec) return ServiceJson();
    return ServiceJson::parse(boost::beast::buffers_to_string(buffer.data()), nullptr, false);
  }
  // The answer to request `id`, or null.
  ServiceJson answerTo(uint64_t id) {
    for (int i = 0; i < 16; ++i) {
      ServiceJson message = next();
      if (message.is_null()) return message;
      if (messageId(message) == id) return message;
    }
    return ServiceJson();
  }

 private:
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
};

// A write the service applied whose answer was lost with the connection was applied a second
// time when the game sent it again, over the newer value another player had written meanwhile;
// and still when the game sent it again to the service's other process after the first one was
// killed (each process kept what it had answered to itself).
TEST_F(ServiceFault, AWriteSentAgainThatTheServiceAnsweredIsNotAppliedAgain) {
  std::string why;
  auto second = testing::ServiceProcess::launch(redis_->endpoint, redis_->game, why);
  ASSERT_TRUE(second) << why;
  const std::string node = top_ + "/chat/last";
  // The hand-spoken game is the tests' administrator, so its writes to this test's own node pass
  // the service's rules.
  const std::string identity = testing::testAdministrator().id;
  const std::string secret = testing::testAdministrator().secret;
  auto hello = [&](HandSpokenGame& game, const std::string& run) {
    game.send({{"op", "hello"}, {"version", kServiceProtocolVersion}, {"device", identity}, {"secret", secret}, {"run", run}});
    const ServiceJson welcome = game.next();
    return messageOp(welcome) == "welcome" ? std::string() : welcome.dump();
  };
  // The other player, straight on the store, so it plays on whichever process is gone.
  TestDevice other;
  other.db = std::make_unique<RedisTreeDatabase>(testing::redisTestOptions(redis_->endpoint, redis_->game), other.queue,
                                                 other.log, other.clock);
  auto now = [&] {
    ReadResult read;
    other.db->reference(node).read([&](const ReadResult& r) { read = r; });
    EXPECT_TRUE(other.settle());
    return read ? read->text() : std::string("(unread)");
  };
  struct Case {
    const char* name;
    char run;  // the run's 32 hex digits are all this one
    uint64_t id;
    std::string value;
    std::string after;  // the node once it is answered
  };
  struct Where {
    const char* name;
    char run;  // the run whose write 7 the first process answered
    bool killFirst;
  };
  for (const Where where : {Where{"sent again to the process that answered it", 'a', false},
                            Where{"sent again to the other process once the first was killed", 'c', true}}) {
    SCOPED_TRACE(where.name);
    {
      HandSpokenGame game(service_->port());
      ASSERT_EQ(hello(game, std::string(32, where.run)), "");
      game.send({{"op", "set"}, {"id", 7}, {"path", node}, {"value", "A leaves"}});
      EXPECT_EQ(game.answerTo(7).dump(), R"({"id":7,"op":"done","stored":true})");
    }  // the connection breaks; say the game never read that answer
    other.db->reference(node).setValue("B leaves");
    ASSERT_TRUE(other.settle());
    if (where.killFirst) {
      ASSERT_TRUE(service_->kill());
    }
    const uint16_t port = where.killFirst ? second->port() : service_->port();
    const std::vector<Case> cases = {
        {"the write answered before: not applied again", where.run, 7, "A leaves", "B leaves"},
        {"a write of the run never answered: applied", where.run, 8, "A stays", "A stays"},
        {"the same number from another run of the game: applied", char(where.run + 1), 7, "A again", "A again"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      HandSpokenGame game(port);
      ASSERT_EQ(hello(game, std::string(32, c.run)), "");
      game.send({{"op", "set"}, {"id", c.id}, {"path", node}, {"value", c.value}, {"again", true}});
      EXPECT_EQ(game.answerTo(c.id).dump(), R"({"id":)" + std::to_string(c.id) + R"(,"op":"done","stored":true})");
      EXPECT_EQ(now(), c.after);
    }
  }
}

// Every write to one entry of a listened board sent the whole board again, to every listener.
TEST_F(ServiceFault, AListenerOfABigNodeIsSentWhatAWriteChangedNotTheWholeNode) {
  const std::string board = top_ + "/board";
  TestDevice other;
  other.db = std::make_unique<RedisTreeDatabase>(testing::redisTestOptions(redis_->endpoint, redis_->game), other.queue,
                                                 other.log, other.clock);
  TreeValue entries;
  for (int i = 0; i < 500; ++i) entries.with("Player" + std::to_string(i) + "GB", TreeValue::text("00010 "));
  other.db->reference(board).setValue(entries);
  ASSERT_TRUE(other.settle());

  HandSpokenGame game(service_->port());
  game.send({{"op", "hello"}, {"version", kServiceProtocolVersion}, {"device", testing::testAdministrator().id},
             {"secret", testing::testAdministrator().secret}});
  ASSERT_EQ(messageOp(game.next()), "welcome");
  game.send({{"op", "listen"}, {"id", 1}, {"path", board}});
  auto nextEvent = [&] {
    for (int i = 0; i < 4; ++i) {
      ServiceJson message = game.next();
      if (message.is_null() || messageOp(message) == "event") return message;
    }
    return ServiceJson();
  };
  const ServiceJson first = nextEvent();
  ASSERT_TRUE(first.contains("value")) << first.dump().substr(0, 200);
  EXPECT_EQ(first["value"].size(), 500u);

  other.db->reference(board + "/Player7GB").setValue("00011 ");
  other.db->reference(board + "/Player9GB").removeValue();
  ASSERT_TRUE(other.settle());
  EXPECT_EQ(nextEvent().dump().substr(0, 200), R"({"changes":[["Player7GB","00011 "]],"id":1,"op":"event"})");
  EXPECT_EQ(nextEvent().dump().substr(0, 200), R"({"changes":[["Player9GB",null]],"id":1,"op":"event"})");
}

// A client that speaks the protocol wrongly: each bad message ends its own connection with the
// reason, and other games play on.
TEST_F(ServiceFault, AClientThatBreaksTheProtocolIsDisconnectedAndOthersPlayOn) {
  namespace asio = boost::asio;
  namespace beast = boost::beast;
  namespace websocket = beast::websocket;
  auto game = device();
  game->db->reference(top_ + "/board/Wordsmith UK").setValue(int64_t{120});
  ASSERT_TRUE(game->settle());

  struct Case {
    const char* name;
    std::vector<std::string> messages;  // "" waits for the server's next message
    std::string reply;  // a fragment of the last message the server sends
  };
  const std::string version = std::to_string(kServiceProtocolVersion);
  const std::string hello = R"({"op":"hello","version":)" + version + "}";
  const std::vector<Case> cases = {
      {"not JSON", {"{nope"}, "not a JSON object"},
       {"no hello first", {R"({"op":"read","id":1,"path":"a"})"}, "hello"},
       {"another version", {R"({"op":"hello","version":99})"}, "protocol version"},
       {"a malformed identity", {R"({"op":"hello","version":)" + version + R"(,"device":"../x","secret":"00"})"}, "malformed device identity"},
       {"a reserved node", {hello, "", R"({"op":"read","id":1,"path":"serviceIdentities"})"}, "the service's own"},
       {"the connections' marks", {hello, "", R"({"op":"listen","id":1,"path":"serviceConnections/x"})"}, "the service's own"},
       {"a shard of the identities", {hello, "", R"({"op":"read","id":1,"path":"serviceIdentities_3f"})"}, "the service's own"},
       {"a shard of the pairings", {hello, "", R"({"op":"set","id":1,"path":"serviceMatches_00/AnnGBKitGB","value":"x"})"}, "the service's own"},
       {"a shard of the key owners", {hello, "", R"({"op":"listen","id":1,"path":"servicePlayerKeys_a7/WrenNZ"})"}, "the service's own"},
       {"no id", {hello, "", R"({"op":"read","path":"a"})"}, "valid id"},
       {"an unknown operation", {hello, "", R"({"op":"flushall","id":1})"}, "unknown operation"},
       {"a write at the root", {hello, "", R"({"op":"set","id":1,"path":"","value":"x"})"}, R"("stored":false)"},
       {"a 26-digit score", {hello, "", R"({"op":"set","id":1,"path":")" + top_ + R"(/board/Wordsmith UK","value":12345678901234567890123456})"}, R"("stored":false)"},
       {"a message over the limit", {hello, "", std::string(kMaxServiceRequestBytes + 1, ' ')}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    asio::io_context io;
    websocket::stream<beast::tcp_stream> ws(io);
    beast::get_lowest_layer(ws).connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), service_->port()));
    // A server that answers nothing fails the case instead of holding the test up.
    const timeval patience{5, 0};
    setsockopt(beast::get_lowest_layer(ws).socket().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    ws.handshake("127.0.0.1", "/");
    beast::error_code ec;
    // An empty message stands for waiting for the server's next one (the welcome).
    for (const auto& m : c.messages) {
      if (!m.empty()) {
        ws.write(asio::buffer(m), ec);
        continue;
      }
      beast::flat_buffer welcome;
      ws.read(welcome, ec);
      EXPECT_NE(beast::buffers_to_string(welcome.data()).find("welcome"), std::string::npos);
    }
    std::string last;
    for (int i = 0; i < 4 && !ec; ++i) {
      beast::flat_buffer buffer;
      ws.read(buffer, ec);
      if (!ec) last = beast::buffers_to_string(buffer.data());
      if (last.find(c.reply) != std::string::npos && !c.reply.empty()) break;
    }
    EXPECT_NE(last.find(c.reply), std::string::npos) << last;
  }
  const ReadResult r = [&] {
    ReadResult out;
    game->db->reference(top_ + "/board/Wordsmith UK").read([&](const ReadResult& got) { out = got; });
    EXPECT_TRUE(game->settle());
    return out;
  }();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text(), "120");
}

}  // namespace
}  // namespace quorvalle

namespace quorvalle {
namespace {

// The games' traffic must never cross a network in clear: off loopback the server listens only
// with a certificate, and the game checks that certificate before it sends anything.
TEST(ServiceTls, TheGamePlaysThroughTlsAndRefusesAServiceItCanNotVerify) {
  std::string why;
  auto redis = testing::redisTestServer(why);
  if (!redis) GTEST_SKIP() << why;
  EXPECT_FALSE(testing::ServiceProcess::launch(redis->endpoint, redis->game, why, {"--listen", "0.0.0.0:0"}))
      << "the server listened on every address without TLS";
  testing::TestCertificates certificates;
  ASSERT_TRUE(certificates.make()) << "the openssl tool could not make the test certificates";
  auto service = testing::ServiceProcess::launch(
      redis->endpoint, redis->game, why, {"--tls-cert", certificates.path("server.crt"), "--tls-key", certificates.path("server.key")});
  ASSERT_TRUE(service) << why;

  auto deviceWith = [&](bool tls, const std::string& caFile) {
    auto d = std::make_unique<testing::TestDevice>();
    ServiceEndpoint endpoint = service->endpoint();
    endpoint.tls = tls;
    endpoint.caFile = caFile;
    d->db = std::make_unique<ServiceTreeDatabase>(testing::serviceTestOptions(endpoint), d->queue, d->log, d->clock);
    return d;
  };
  const std::string top = testing::uniqueKey("servicetls");
  auto trusted = deviceWith(true, certificates.path("ca.crt"));
  trusted->db->reference(top + "/hallOfFame/0").setValue("Wordsmith UK");
  ASSERT_TRUE(trusted->settle()) << "a service whose certificate checks out is used";

  struct Case {
    const char* name;
    bool tls;
    const char* ca;
  };
  for (const Case& c : {Case{"another CA", true, "other.crt"}, Case{"no TLS to a TLS port", false, ""}}) {
    SCOPED_TRACE(c.name);
    auto refused = deviceWith(c.tls, *c.ca ? certificates.path(c.ca) : "");
    refused->db->reference(top + "/hallOfFame/0").setValue("Impostor XX");
    EXPECT_FALSE(refused->db->settle(std::chrono::milliseconds(500)));
    EXPECT_FALSE(static_cast<ServiceTreeDatabase&>(*refused->db).online());
  }
  ReadResult read;
  trusted->db->reference(top + "/hallOfFame/0").read([&](const ReadResult& r) { read = r; });
  ASSERT_TRUE(trusted->settle());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->text(), "Wordsmith UK");
}


// TCP connections to a port that say nothing: each takes one of the server's descriptors while
// the server waits for its WebSocket handshake.
class IdleConnections {
 public:
  IdleConnections() = default;
  IdleConnections(const IdleConnections&) = delete;
  IdleConnections& operator=(const IdleConnections&) = delete;
  ~IdleConnections() { closeAll(); }

  bool open(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
      ::close(fd);
      return false;
    }
    fds_.push_back(fd);
    return true;
  }
  // How many of them the server has closed.
  size_t closedByServer() const {
    size_t closed = 0;
    for (const int fd : fds_) {
      char byte;
      const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) ++closed;
    }
    return closed;
  }
  void closeAll() {
    for (const int fd : fds_) ::close(fd);
    fds_.clear();
  }

 private:
  std::vector<int> fds_;
};

size_t linesWith(const fs::path& file, std::string_view fragment) {
  size_t found = 0;
  for (const auto& line : fileLines(file))
    if (line.find(fragment) != std::string::npos) ++found;
  return found;
}

// A service process allowed few descriptors, with a log of its own, and games on it.
class ServiceOutOfDescriptors : public ServiceFault {
 protected:
  // Enough for the server's own and a few games; the idle connections take the rest.
  static constexpr unsigned kDescriptors = 64;
  static constexpr std::string_view kOutOfDescriptors = "can't accept connections: Too many open files";

  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    // That build checks undefined behaviour too, and the check of an object's dynamic type reads
    // its memory through a pipe of its own: in a process with no descriptor left it takes every
    // object it has not checked before for a broken one and ends the server.
    GTEST_SKIP() << "the sanitizers' checks need descriptors of their own";
#endif
    ServiceFault::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    log_ = fs::temp_directory_path() / testing::uniqueKey("quorvalle-descriptors.log");
    std::string why;
    limited_ = testing::ServiceProcess::launch(redis_->endpoint, redis_->game, why, {}, {kDescriptors, log_});
    ASSERT_TRUE(limited_) << why;
  }
  void TearDown() override {
    limited_.reset();
    std::error_code ec;
    if (!HasFailure()) fs::remove(log_, ec);  // kept to look at when the test failed
  }

  std::unique_ptr<TestDevice> game() {
    auto d = std::make_unique<TestDevice>();
    d->db = std::make_unique<ServiceTreeDatabase>(testing::serviceTestOptions(limited_->endpoint()), d->queue, d->log,
                                                  d->clock);
    return d;
  }
  bool stored(TestDevice& d, const std::string& key, const std::string& text) {
    bool done = false;
    d.db->reference(top_ + "/" + key).setValue(text, [&](bool s) { done = s; });
    return d.settle() && done;
  }
  // Opens idle connections past the process's limit and waits for it to say it ran out.
  void exhaust(IdleConnections& idle, MainThreadQueue& queue) {
    for (unsigned i = 0; i < kDescriptors + 16; ++i) ASSERT_TRUE(idle.open(limited_->port()));
    ASSERT_TRUE(testing::drainUntil(queue, [&] { return linesWith(log_, kOutOfDescriptors) > 0; }))
        << "the service never said it is out of descriptors";
  }

  fs::path log_;
  std::unique_ptr<testing::ServiceProcess> limited_;
};

// With every descriptor of the process taken, the acceptor failed at once and was asked again at
// once, round and round on the thread that also serves every game, and said nothing of it. Now it
// waits a moment between attempts and says so once; the connections waiting meanwhile are turned
// away with the descriptor kept in reserve, the games connected play on, and a game that comes once
// descriptors are free plays.
TEST_F(ServiceOutOfDescriptors, ServesItsGamesTurnsNewcomersAwayAndAcceptsAgainOnceSomeAreFree) {
  auto playing = game();
  ASSERT_TRUE(stored(*playing, "before", "connected"));
  IdleConnections idle;
  exhaust(idle, playing->queue);
  if (HasFatalFailure()) return;

  EXPECT_TRUE(stored(*playing, "during", "still served")) << "a game connected before plays on";
  // The connections past the limit are closed rather than left waiting for a descriptor.
  EXPECT_TRUE(testing::drainUntil(playing->queue, [&] { return idle.closedByServer() >= 16; }))
      << idle.closedByServer() << " turned away";
  // Out of descriptors for a while: a handful of the acceptor's waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(stored(*playing, "later", "still served"));
  EXPECT_EQ(linesWith(log_, kOutOfDescriptors), 1u) << "said once for the whole time";

  idle.closeAll();
  auto late = game();
  EXPECT_TRUE(stored(*late, "after", "a newcomer plays")) << "a new game connects once descriptors are free";
  std::smatch found;
  const std::regex again(R"(accepting connections again after ([0-9.]+) s and ([0-9]+) attempts \(([0-9]+) connections turned away)");
  std::string line;
  ASSERT_TRUE(testing::drainUntil(late->queue, [&] {
    for (const auto& l : fileLines(log_))
      if (std::regex_search(l, found, again)) return line = l, true;
    return false;
  })) << "the service never said it accepts again";
  std::regex_search(line, found, again);
  const double seconds = std::stod(found[1]);
  const unsigned long attempts = std::stoul(found[2]);
  const unsigned long turnedAway = std::stoul(found[3]);
  EXPECT_GE(seconds, 0.5);
  // One attempt at the start and one after each wait of at least 100 ms: a loop that asks again at
  // once makes thousands in that time.
  EXPECT_GE(attempts, 1u);
  EXPECT_LE(attempts, static_cast<unsigned long>(seconds * 10) + 2) << line;
  EXPECT_GE(turnedAway, 16u) << line;
}

// The service's stop (SIGTERM) ends it while its acceptor waits to try again: a stop held up by
// that wait would hold this test until the suite's time-out.
TEST_F(ServiceOutOfDescriptors, StopsWhileWaitingToAcceptAgain) {
  TestDevice waiting;
  IdleConnections idle;
  exhaust(idle, waiting.queue);
  if (HasFatalFailure()) return;
  limited_.reset();  // SIGTERM, and waits for it to end
}

}  // namespace
}  // namespace quorvalle
