#include "server/tree_service.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <type_traits>
#include <vector>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "platform/clock.h"
#include "platform/main_thread_queue.h"
#include "platform/treedb/redis_tree_database.h"
#include "platform/treedb/service_wire.h"
#include "server/device_identity.h"
#include "server/player_keys.h"
#include "server/write_rules.h"
#include "server/quotas.h"
#include "server/recent_writes.h"
#include "server/service_nodes.h"
#include "server/waiting_place.h"

namespace quorvalle::server {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

using PlainWs = websocket::stream<beast::tcp_stream>;
using TlsWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// Requests of one game the server works on at once; past this it reads no more from that game
// until answers went out, so a game that only sends can't pile up work here.
constexpr size_t kMaxOutstanding = 1024;
// Listeners one game may keep attached (and its identity, across its games: quotas.h).
constexpr size_t kMaxListeners = 1024;
// Answers and events waiting for a game that does not read them; past this it is disconnected
// (and so are the games of an identity past its own allowance, or of the one holding the most
// when all of them wait for more than the server's: quotas.h).
constexpr size_t kMaxQueuedBytes = 256u << 20;
// Past this many changed subtrees a listener's event carries its whole node instead.
constexpr size_t kMaxEventChanges = 64;
// How long a barrier waits for the Redis client before it is answered anyway.
constexpr std::chrono::seconds kBarrierPatience{30};

// A Redis client's node for the whole tree, from a node a game sent.
TreeValue valueOf(const NodePtr& node) {
  if (!node) return {};
  switch (node->kind) {
    case TreeNode::Kind::kText: return TreeValue::text(node->text);
    case TreeNode::Kind::kInteger: return TreeValue::integer(node->integer);
    case TreeNode::Kind::kBranch: break;
  }
  TreeValue out;
  for (const auto& [key, child] : node->children) out.with(key, valueOf(child));
  return out;
}

// Answers the barriers of one Redis client: each is answered once every operation issued to the
// client before it has had its answer and everything those deliver has been posted, so a game
// that asks for one after its own answers came has had their events too. One wait covers every
// barrier that arrived before it started. `deliveries`: each is answered once the changes Redis
// told of before it have been posted, without waiting for the operations still at work (a write
// waiting for its replicas), as a game joining a listened node needs (ListenHub).
class BarrierWorker {
 public:
  BarrierWorker(TreeDatabase& db, MainThreadQueue& queue, bool deliveries = false)
      : db_(db), queue_(queue), deliveries_(deliveries), thread_([this] { run(); }) {}
  ~BarrierWorker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void request(std::function<void()> answer) {
    {
      std::lock_guard lock(mutex_);
      waiting_.push_back(std::move(answer));
    }
    cv_.notify_all();
  }

 private:
  void run() {
    while (true) {
      std::vector<std::function<void()>> batch;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
        if (stopping_) return;
        batch.swap(waiting_);
      }
      const auto patience = std::chrono::duration_cast<std::chrono::milliseconds>(kBarrierPatience);
      if (deliveries_) db_.awaitDeliveries(patience);
      else db_.awaitAnswers(patience);
      for (auto& answer : batch) queue_.post(std::move(answer));
    }
  }

  TreeDatabase& db_;
  MainThreadQueue& queue_;
  const bool deliveries_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::function<void()>> waiting_;
  bool stopping_ = false;
  std::thread thread_;
};

// The nodes games listen to, one Redis listener each per Redis client, whatever the number of
// games on it that listen: a listener's copy of its node is as big as the node, so one for each
// game's listener let a game that listened to a big board 64 times hold 64 copies of it here.
// Each game's listener keeps the node's latest value it was sent, the same tree as the shared
// copy. I/O thread.
class ListenHub : public std::enable_shared_from_this<ListenHub> {
 public:
  using Deliver = std::function<void(const NodePtr&)>;

  // A game's listener; it stops hearing the node when this goes.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(std::weak_ptr<ListenHub> hub, std::string key, uint64_t token)
        : hub_(std::move(hub)), key_(std::move(key)), token_(token) {}
    Subscription(Subscription&& o) noexcept : hub_(std::move(o.hub_)), key_(std::move(o.key_)), token_(o.token_) {
      o.hub_.reset();
    }
    Subscription& operator=(Subscription&& o) noexcept {
      if (this != &o) {
        leave();
        hub_ = std::move(o.hub_);
        key_ = std::move(o.key_);
        token_ = o.token_;
        o.hub_.reset();
      }
      return *this;
    }
    ~Subscription() { leave(); }

   private:
    void leave() {
      if (auto hub = hub_.lock()) hub->leave(key_, token_);
      hub_.reset();
    }
    std::weak_ptr<ListenHub> hub_;
    std::string key_;
    uint64_t token_ = 0;
  };

  // `deliver` hears the node's value once, then each value it takes. A game that joins a node
  // listened to already hears it once every change Redis told its client of before has been
  // heard (`deliveries`, the client's barrier for them), so its first value holds what the game
  // was told it wrote. It does not wait for the client's writes still at work: while a replica
  // is away those wait for it, and a game that came back meanwhile would hear nothing of the node.
  Subscription join(size_t client, TreeDatabase& db, BarrierWorker& deliveries, const std::string& path, Deliver deliver);

  // A node nobody listens to any more stays listened this long, and goes with the first sweep
  // after: each new Redis listener reads its node whole, and Redis makes that answer whole in its
  // memory, so a game that listened and unlistened a big node a thousand times had Redis hold
  // copies of it as a thousand reads would.
  static constexpr std::chrono::seconds kLinger{10};
  void sweep(std::chrono::steady_clock::time_point now) {
    for (auto it = listeners_.begin(); it != listeners_.end();)
      it = it->second->games.empty() && now - it->second->idleSince >= kLinger ? listeners_.erase(it) : std::next(it);
  }

 private:
  struct Listener {
    std::string key;
    ListenerHandle handle;
    std::optional<NodePtr> latest;  // none before its first delivery
    std::chrono::steady_clock::time_point idleSince;  // when its last game left
    struct Game {
      Deliver deliver;
      bool waiting = false;  // joined late: hears nothing until its barrier passed
    };
    std::map<uint64_t, Game> games;
  };

  void leave(const std::string& key, uint64_t token) {
    auto it = listeners_.find(key);
    if (it == listeners_.end()) return;
    it->second->games.erase(token);
    if (it->second->games.empty()) it->second->idleSince = std::chrono::steady_clock::now();
  }

  std::map<std::string, std::shared_ptr<Listener>> listeners_;
  uint64_t nextToken_ = 0;
};

// The reads one Redis client has at work at once. Redis makes each answer whole in its output
// buffer for the client before the client reads it, so a game that asked for a big node a thousand
// times at once had Redis hold a thousand copies of it: a few gigabytes of Redis's memory, which
// every game shares. Past this many a game's read waits here (and what the game sent after it
// waits with it, so its operations keep their order); the waiting games take the free places in
// turn, each with one read. I/O thread.
class ReadGate {
 public:
  static constexpr size_t kAtOnce = 8;

  // A place for a read now, unless others wait for one.
  bool tryStart() {
    if (atWork_ >= kAtOnce || !waiting_.empty()) return false;
    ++atWork_;
    return true;
  }
  // `resume` is given the next free place: false when its game has gone.
  void wait(std::function<bool()> resume) { waiting_.push_back(std::move(resume)); }
  void finished() {
    if (atWork_ > 0) --atWork_;
    while (atWork_ < kAtOnce && !waiting_.empty()) {
      auto next = std::move(waiting_.front());
      waiting_.pop_front();
      ++atWork_;
      if (!next()) --atWork_;
    }
  }

 private:
  size_t atWork_ = 0;
  std::deque<std::function<bool()>> waiting_;
};

class Session;

// What every connection shares; all of it used on the I/O thread.
struct Shared {
  Log& log;
  MainThreadQueue& queue;
  std::vector<std::unique_ptr<TreeDatabase>>& dbs;
  std::vector<std::unique_ptr<BarrierWorker>>& barriers;
  std::vector<std::unique_ptr<BarrierWorker>>& deliveries;  // each Redis client's, for ListenHub
  WaitingPlace& waiting;
  // Who owns each player key (server/player_keys.h); set once the Redis clients are made.
  PlayerKeyOwners* owners = nullptr;
  Quotas& quotas;
  MatchPairs* pairs = nullptr;
  // The device identities allowed any write (the server's configuration).
  std::set<std::string> administrators;
  std::map<uint64_t, std::weak_ptr<Session>> sessions;
  uint64_t nextSession = 0;
  RecentWrites recentWrites;  // what this process answered lately, for writes sent again
  std::shared_ptr<ListenHub> listened = std::make_shared<ListenHub>();
  std::vector<std::shared_ptr<ReadGate>> readGates;  // one for each Redis client
};

ListenHub::Subscription ListenHub::join(size_t client, TreeDatabase& db, BarrierWorker& deliveries, const std::string& path,
                                        Deliver deliver) {
  const std::string key = std::to_string(client) + " " + path;
  const uint64_t token = ++nextToken_;
  auto& held = listeners_[key];
  if (!held) {
    held = std::make_shared<Listener>();
    held->key = key;
    held->games[token] = Listener::Game{std::move(deliver), false};
    held->handle = db.reference(path).onValueChanged([weak = std::weak_ptr<Listener>(held)](const TreeSnapshot& now) {
      auto listener = weak.lock();
      if (!listener) return;
      listener->latest = now.node();
      // A game may leave while it hears it.
      std::vector<Deliver> games;
      for (auto& [token, game] : listener->games)
        if (!game.waiting) games.push_back(game.deliver);
      for (auto& deliver : games) deliver(*listener->latest);
    });
    return Subscription(weak_from_this(), key, token);
  }
  held->games[token] = Listener::Game{std::move(deliver), true};
  deliveries.request([weak = std::weak_ptr<Listener>(held), token] {
    auto listener = weak.lock();
    if (!listener) return;
    auto game = listener->games.find(token);
    if (game == listener->games.end()) return;
    game->second.waiting = false;
    // Before its first delivery (its read failed) the game hears the node with the next one.
    if (listener->latest) {
      Deliver deliver = game->second.deliver;
      deliver(*listener->latest);
    }
  });
  return Subscription(weak_from_this(), key, token);
}

// One game's connection: the protocol, apart from how its bytes travel.
class Session : public std::enable_shared_from_this<Session> {
 public:
  // `address`: the peer's address, admitted by Quotas::admitConnection; released with the session.
  Session(Shared& shared, std::string peer, std::string address)
      : shared_(shared), number_(++shared.nextSession), peer_(std::move(peer)), address_(std::move(address)),
        db_(*shared.dbs[number_ % shared.dbs.size()]), barrier_(*shared.barriers[number_ % shared.dbs.size()]),
        deliveries_(*shared.deliveries[number_ % shared.dbs.size()]),
        quotas_(shared.quotas), gate_(shared.readGates[number_ % shared.dbs.size()]) {}
  virtual ~Session() {
    releaseQuotas();
    quotas_.releaseConnection(address_);
  }

  const std::string& device() const { return device_; }

  // Closes the connection at once (the server stops).
  virtual void closeNow() = 0;

 protected:
  virtual void send(std::string text) = 0;
  // Sends the error and closes the connection once it went out. `identity`: the device identity
  // the game gave is refused, so the game forgets it and asks for a new one.
  virtual void closeWithError(std::string reason, bool identity) = 0;
  virtual void resumeReading() = 0;

  bool wantsToRead() const { return !closed_ && outstanding_ + held_.size() < kMaxOutstanding; }
  const std::string& peer() const { return peer_; }
  uint64_t number() const { return number_; }
  Shared& shared() { return shared_; }

  void opened() {
    shared_.sessions[number_] = weak_from_this();
    shared_.log.info("service: game " + std::to_string(number_) + " connected from " + peer_);
  }

  // Output waiting for the game counts against its identity's allowance and the server's;
  // past either, the games of the identity that holds too much are disconnected. False when
  // this game is one of them (the output is not sent).
  bool chargeOutput(size_t bytes) {
    if (quotasReleased_) return true;
    charged_ += bytes;
    if (const auto shed = quotas_.chargeOutput(device_, bytes))
      disconnectDevice(shed->device, shed->overOwnAllowance ? "its games read too slowly"
                                                            : "its games hold the most of the output waiting in all");
    return !closed_;
  }
  void outputSent(size_t bytes) {
    if (quotasReleased_) return;
    bytes = std::min(bytes, charged_);
    charged_ -= bytes;
    quotas_.releaseOutput(device_, bytes);
  }

  // The connection is gone: its listeners go with it. Writes already handed to Redis land.
  void closed() {
    if (closed_) return;
    closed_ = true;
    releaseQuotas();
    listeners_.clear();
    shared_.waiting.disconnected(db_, device_, mark_, queuedKey_);
    shared_.sessions.erase(number_);
    shared_.log.info("service: game " + std::to_string(number_) + " disconnected");
  }

  void onMessage(std::string_view text) {
    if (closed_) return;
    ServiceJson message = ServiceJson::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return fault("a message that is not a JSON object");
    const std::string op = messageOp(message);
    if (!welcomed_) {
      if (greeting_) return fault("a request before the welcome");
      if (op != "hello") return fault("a first message that is not the hello");
      auto version = message.find("version");
      if (version == message.end() || !version->is_number_unsigned() ||
          version->get<uint64_t>() != uint64_t(kServiceProtocolVersion))
        return fault("a hello of another protocol version (this server speaks " +
                     std::to_string(kServiceProtocolVersion) + ")");
      return onHello(message);
    }
    const auto id = messageId(message);
    if (!id) return fault("a request without a valid id");
    if (op != "set" && op != "read" && op != "update" && op != "listen" && op != "unlisten" && op != "barrier" &&
        op != "claim")
      return fault("an unknown operation");
    // A write that waits for what the rules must know first holds back what the game sent after
    // it, so the game's operations still reach Redis in the order it sent them.
    if (holding_) {
      held_.push_back(Held{*id, op, std::move(message)});
      return;
    }
    dispatch(*id, op, message);
  }

 private:
  void releaseQuotas() {
    if (quotasReleased_) return;
    quotasReleased_ = true;
    quotas_.releaseOutput(device_, charged_);
    charged_ = 0;
    if (!welcomed_) return;
    quotas_.releaseListeners(device_, listeners_.size());
    quotas_.releaseDevice(device_);
  }

  // Every game of `device` on this server goes (also this one).
  void disconnectDevice(const std::string& device, const std::string& why) {
    auto sessions = shared_.sessions;
    for (auto& [number, weak] : sessions) {
      auto session = weak.lock();
      if (!session || session->device() != device) continue;
      shared_.log.warning("service: game " + std::to_string(number) + " (device " + device + ") disconnected: " + why);
      session->closeNow();
    }
    if (device == device_ && !closed_) closeNow();  // not yet in the sessions (still greeting)
  }

  void dispatch(uint64_t id, const std::string& op, const ServiceJson& message) {
    if (op == "set") return onSet(id, message);
    if (op == "read") return onRead(id, message);
    if (op == "update") return onUpdate(id, message);
    if (op == "listen") return onListen(id, message);
    if (op == "unlisten") {
      if (listeners_.erase(id)) quotas_.releaseListeners(device_, 1);
      return;
    }
    if (op == "claim") return onClaim(id, message);
    onBarrier(id);
  }

  // What was held back goes on, in order, until the next write that must wait.
  void release() {
    holding_ = false;
    while (!holding_ && !closed_ && !held_.empty()) {
      Held next = std::move(held_.front());
      held_.pop_front();
      dispatch(next.id, next.op, next.message);
    }
    if (wantsToRead()) resumeReading();
  }

  void fault(const std::string& reason) {
    shared_.log.warning("service: game " + std::to_string(number_) + " disconnected: it sent " + reason);
    closeWithError("refused: " + reason, false);
  }

  // Runs `then` on this session when an answer comes, unless the game has gone meanwhile.
  template <typename... Args>
  auto whenAnswered(std::function<void(Session&, Args...)> then) {
    return [weak = weak_from_this(), then = std::move(then)](Args... args) {
      auto self = weak.lock();
      if (!self || self->closed_) return;
      self->answered();
      then(*self, args...);
    };
  }

  // The game names its identity, or gets one. Nothing else is served until it is settled.
  void onHello(const ServiceJson& message) {
    greeting_ = true;
    // The game's run, by which it tells a write sent again; a game that names none is served
    // without that.
    if (auto run = message.find("run"); run != message.end()) {
      if (!run->is_string() || !isDeviceIdText(run->get_ref<const std::string&>())) return fault("a malformed run");
      run_ = run->get<std::string>();
    }
    auto device = message.find("device");
    auto secret = message.find("secret");
    if (device == message.end() && secret == message.end()) {
      // One address makes only so many identities an hour, counted by every process alike.
      begin();
      quotas_.mayMakeDevice(address_, whenAnswered(std::function<void(Session&, bool)>([](Session& s, bool may) {
        if (!may) return s.closeWithError("this address has had all the new device identities an hour allows", false);
        const DeviceIdentity identity = newDeviceIdentity();
        s.begin();
        s.db_.reference(serviceEntryPath(kServiceIdentitiesKey, identity.id))
            .setValue(secretHash(identity.secret),
                      s.whenAnswered(std::function<void(Session&, bool)>([identity](Session& s, bool stored) {
                        if (!stored) return s.closeWithError("the service can't make a device identity now", false);
                        s.welcome(identity.id, "new", {{"secret", identity.secret}});
                      })));
      })));
      return;
    }
    if (device == message.end() || secret == message.end() || !device->is_string() || !secret->is_string() ||
        !isDeviceIdText(device->get_ref<const std::string&>()) || !isDeviceSecretText(secret->get_ref<const std::string&>()))
      return fault("a malformed device identity");
    const std::string id = device->get<std::string>();
    begin();
    // An identity made before the shards is found under the plain node.
    readServiceEntry(db_, kServiceIdentitiesKey, id,
        whenAnswered(std::function<void(Session&, const ReadResult&)>(
            [id, given = secret->get<std::string>()](Session& s, const ReadResult& stored) {
              if (!stored) return s.closeWithError("the service can't check device identities now", false);
              if (!secretMatches(given, stored->text())) {
                s.shared_.log.warning("service: game " + std::to_string(s.number_) + " named device " + id +
                                      " with a secret that is not its own; refused");
                return s.closeWithError("the device identity is not known here", true);
              }
              s.welcome(id, "known", {});
            })));
  }

  void welcome(const std::string& id, const char* how, ServiceJson extra) {
    if (!quotas_.admitDevice(id)) {
      shared_.log.warning("service: game " + std::to_string(number_) + " refused: device " + id +
                          " has all the connections it may");
      return closeWithError("the device has all the connections to this server it may", false);
    }
    // What waited before the welcome counted as nobody's; from here it is the identity's.
    quotas_.releaseOutput("", charged_);
    (void)quotas_.chargeOutput(id, charged_);
    welcomed_ = true;
    device_ = id;
    if (!run_.empty()) runWriter_ = runWriterName(id, run_);
    mark_ = shared_.waiting.connected(db_, id);
    writer_.device = id;
    writer_.administrator = shared_.administrators.count(id) > 0;
    setWritersClock(writer_, serviceUnixNow());
    shared_.log.info("service: game " + std::to_string(number_) + " is device " + id + " (" + how + ")");
    ServiceJson message = {{"op", "welcome"}, {"version", kServiceProtocolVersion}, {"device", id}};
    for (auto& [key, value] : extra.items()) message[key] = value;
    sendJson(message);
  }

  void sendJson(const ServiceJson& message) {
    if (!closed_) send(dumpServiceMessage(message));
  }

  void begin() { ++outstanding_; }
  void answered() {
    if (outstanding_ > 0) --outstanding_;
    if (wantsToRead()) resumeReading();
  }

  // What this connection last stored in the lobby's waiting place: once the game is gone, the
  // service removes that key and no other, so a refused write (another player's key) removes
  // nothing. A write still unanswered when the connection closes is not counted: its key stays.
  void queued(const TreePath& path, const NodePtr& value) {
    if (auto key = WaitingPlace::entryWritten(path, value)) queuedKey_ = *key;
  }

  void refuseWrite(uint64_t id, const std::string& problem) {
    sendJson({{"op", "done"}, {"id", id}, {"stored", false}, {"reason", problem}});
  }

  // The write `id` of this game's run was answered `stored`: a second send of it gets that answer.
  void answeredWrite(uint64_t id, bool stored) {
    if (!run_.empty()) shared_.recentWrites.remember(device_ + "/" + run_, id, stored);
  }

  void onSet(uint64_t id, const ServiceJson& message) {
    std::string problem;
    auto path = messagePath(message, problem);
    if (path && isServiceOwnNode(*path)) path.reset(), problem = "the node is the service's own";
    if (!path) return refuseWrite(id, problem);
    auto value = message.find("value");
    if (value == message.end()) return refuseWrite(id, "no value");
    const auto node = writeFromJson(*value, path->size(), problem);
    if (!node) return refuseWrite(id, problem);
    bool again = false;
    if (auto marked = message.find("again"); marked != message.end() && marked->is_boolean() && marked->get<bool>() &&
                                             !run_.empty()) {
      // Sent again after the game's connection broke, and answered here before: answered as it
      // was, and not applied again over what other games wrote since.
      if (auto stored = shared_.recentWrites.answered(device_ + "/" + run_, id))
        return sendJson({{"op", "done"}, {"id", id}, {"stored", *stored}});
      again = true;
    }
    // The administrators are the service's own (its maintenance, the tests): no write quota.
    if (!writer_.administrator)
      if (auto refused = quotas_.admitWrite(device_, writtenBytes(*path, *node))) return refuseWrite(id, *refused);
    write(id, std::move(*path), *node, std::nullopt, again);
  }

  void onRead(uint64_t id, const ServiceJson& message) {
    std::string problem;
    auto path = messagePath(message, problem);
    if (path && isServiceOwnNode(*path)) path.reset(), problem = "the node is the service's own";
    if (!path) return sendJson({{"op", "failed"}, {"id", id}, {"reason", problem}});
    // Counted once, though a read that waits for its place comes here again.
    if (!readAdmitted_)
      if (auto refused = admitRead()) return sendJson({{"op", "failed"}, {"id", id}, {"reason", *refused}});
    readAdmitted_ = true;
    if (!takeReadPlace(id, message)) return;
    readAdmitted_ = false;
    auto gate = gate_;
    begin();
    auto answer = whenAnswered(std::function<void(Session&, const ReadResult&)>([id](Session& s, const ReadResult& r) {
      if (r)
        s.sendJson({{"op", "value"}, {"id", id}, {"value", nodeToJson(r->node())}});
      else
        s.sendJson({{"op", "failed"}, {"id", id}, {"reason", "the store could not be read"}});
    }));
    db_.reference(joinPath(*path)).read([weakGate = std::weak_ptr<ReadGate>(gate), answer](const ReadResult& r) {
      if (auto g = weakGate.lock()) g->finished();
      answer(r);
    });
  }

  // A place among the reads of this game's Redis client: true when the read may go now. Else the
  // read is held, first of what waits, until a place is this game's.
  bool takeReadPlace(uint64_t id, const ServiceJson& message) {
    if (readPlace_) {
      readPlace_ = false;
      return true;
    }
    if (gate_->tryStart()) return true;
    holding_ = true;
    held_.push_front(Held{id, "read", message});
    gate_->wait([weak = weak_from_this()] {
      auto self = weak.lock();
      if (!self || self->closed_) return false;
      self->readPlace_ = true;
      self->release();
      return true;
    });
    return false;
  }

  // The game works out the update's answer itself; here it is stored only if the node still
  // holds what the game saw. Otherwise the game hears what it holds now and tries again.
  void onUpdate(uint64_t id, const ServiceJson& message) {
    std::string problem;
    auto path = messagePath(message, problem);
    if (path && isServiceOwnNode(*path)) path.reset(), problem = "the node is the service's own";
    if (!path) return refuseWrite(id, problem);
    auto expectedJson = message.find("expected");
    auto valueJson = message.find("value");
    if (expectedJson == message.end() || valueJson == message.end()) return refuseWrite(id, "no expected value or value");
    const auto expected = writeFromJson(*expectedJson, path->size(), problem);
    if (!expected) return refuseWrite(id, "the expected value: " + problem);
    const auto value = writeFromJson(*valueJson, path->size(), problem);
    if (!value) return refuseWrite(id, problem);
    // The administrators are the service's own (its maintenance, the tests): no write quota.
    if (!writer_.administrator)
      if (auto refused = quotas_.admitWrite(device_, writtenBytes(*path, *value))) return refuseWrite(id, *refused);
    write(id, std::move(*path), *value, *expected);
  }

  // A read or a listen: each makes this server read the node whole. The administrators have no
  // read quota, as they have no write quota.
  std::optional<std::string> admitRead() {
    if (writer_.administrator) return std::nullopt;
    return quotas_.admitRead(device_);
  }

  // ---- the rules -------------------------------------------------------------------------------
  // Each write goes by the table of server/write_rules.h: refused at once, or allowed once what
  // its plan needs is known (the player keys it names are the writer's, the match node's pair,
  // the key waiting), then written, with the check against the stored value inside the atomic
  // update when it has one.

  struct Job {
    uint64_t id;
    TreePath path;
    NodePtr value;
    std::optional<NodePtr> expected;  // the game's atomic update: what it saw
    WritePlan plan;
    int stage = 0;
    size_t key = 0;
    int pairAttempts = 0;  // the pair's player two: how often player one was read for it
    bool again = false;    // a set sent again that this process has not answered
  };

  // A pair whose player one keeps changing under the finder's player two is another finder's.
  static constexpr int kPairAttempts = 4;

  // `again`: a set the game sent again, which this process has not answered (see refuseSetSentAgain).
  void write(uint64_t id, TreePath path, NodePtr value, std::optional<NodePtr> expected, bool again = false) {
    // The year a day may belong to moves on while a game stays connected.
    setWritersClock(writer_, serviceUnixNow());
    WritePlan plan = planWrite(path, value, expected, writer_);
    if (plan.refused.empty() && expected) {
      // The update stores the value only over what the game saw, so the rules judge it on that.
      if (plan.at != path || plan.pairFromMatchedGame) plan.refused = "that change is a plain write";
      else if (plan.check) plan.refused = plan.check(*expected);
      plan.check = nullptr;
    }
    if (!plan.refused.empty()) return again ? refuseSetSentAgain(id, path, plan.refused) : refuse(id, path, plan.refused);
    holding_ = true;
    begin();
    auto job = std::make_shared<Job>(Job{id, std::move(path), std::move(value), std::move(expected), std::move(plan)});
    job->again = again;
    advance(job);
  }

  void refuseJob(const Job& job, const std::string& reason) {
    if (job.again) return refuseSetSentAgain(job.id, job.path, reason);
    refuse(job.id, job.path, reason);
  }

  // A set sent again that the rules refuse may have been applied already: by another process,
  // which lost the game before its answer went out, or by this one after the game's connection
  // had gone. The rules judged it then, and may refuse it now because of what it wrote itself (a
  // weekly best sent again is no higher than itself). The run's write record of the node tells:
  // when it holds this very number, the set landed, and it is answered stored once the store
  // confirms that as it confirms any write (waiting for the replicas when told to). Otherwise,
  // also when a later write of the run landed since, it is refused. Nothing the game sent after
  // it waits for this: it writes nothing either way.
  void refuseSetSentAgain(uint64_t id, const TreePath& path, const std::string& reason) {
    begin();
    db_.confirmWrittenFor(WriteOrigin{runWriter_, id}, db_.reference(joinPath(path)),
                          whenAnswered(std::function<void(Session&, bool)>([id, path, reason](Session& s, bool applied) {
                            if (!applied) return s.refuse(id, path, reason);
                            s.shared_.log.info("service: game " + std::to_string(s.number_) + " sent again a write at " +
                                               joinPath(path) + " that was applied before: answered stored");
                            s.answeredWrite(id, true);
                            s.sendJson({{"op", "done"}, {"id", id}, {"stored", true}});
                          })));
  }

  void refuse(uint64_t id, const TreePath& path, const std::string& reason) {
    shared_.log.warning("service: game " + std::to_string(number_) + " (device " + writer_.device +
                        ") refused a write at " + joinPath(path) + ": " + reason);
    refuseWrite(id, reason);
  }

  // Runs `then` on this session and its job when an answer comes, unless the game has gone.
  template <typename... Args>
  std::function<void(Args...)> resume(const std::shared_ptr<Job>& job,
                                      std::function<void(Session&, Job&, Args...)> then) {
    return [weak = weak_from_this(), job, then = std::move(then)](Args... args) {
      auto self = weak.lock();
      if (!self || self->closed_) return;
      then(*self, *job, args...);
      self->advance(job);
    };
  }

  void failJob(Job& job, const std::string& reason) {
    job.stage = -1;
    refuseJob(job, reason);
  }

  void advance(const std::shared_ptr<Job>& job) {
    Job& j = *job;
    WritePlan& plan = j.plan;
    if (j.stage == -1) return endJob();
    // The player keys it names: each the writer's, claimed for it when nobody owns it yet.
    while (j.stage == 0 && j.key < plan.ownedKeys.size()) {
      const std::string key = plan.ownedKeys[j.key++];
      if (writer_.keys.count(key)) continue;
      using Claim = PlayerKeyOwners::Claim;
      shared_.owners->claim(writer_.device, key,
                            resume(job, std::function<void(Session&, Job&, Claim)>([key](Session& s, Job& job, Claim c) {
                              if (c == Claim::Yours) s.knowKey(key);
                              else if (c == Claim::Taken) s.failJob(job, "the player key " + key + " is another player's");
                              else s.failJob(job, "the service can't tell who owns " + key + " now");
                            })));
      return;
    }
    if (j.stage == 0) j.stage = 1;
    if (j.stage == 1) {
      j.stage = 2;
      if (plan.waitingKey) {
        // The waiting key is read just before the pair's player one is written, not with it: the
        // waiting place and the pair are two top-level nodes, which a Redis Cluster keeps in two
        // slots. A player whose removal lands between the two (one round trip on this client)
        // can still be paired, as a moment earlier; docs/service.md gives the bound.
        db_.reference("waitingPlayers/player1")
            .read(resume(job, std::function<void(Session&, Job&, const ReadResult&)>(
                                  [](Session& s, Job& job, const ReadResult& r) {
                                    if (!r) return s.failJob(job, "the waiting place can't be read now");
                                    if (r->hasChildren() || r->text() != *job.plan.waitingKey)
                                      s.failJob(job, "that key is not the one waiting");
                                  })));
        return;
      }
    }
    if (j.stage == 2) {
      j.stage = 3;
      if (plan.pairFromMatchedGame) {
        ++j.pairAttempts;
        db_.reference("matchedGame/player1")
            .read(resume(job, std::function<void(Session&, Job&, const ReadResult&)>(
                                  [](Session& s, Job& job, const ReadResult& r) {
                                    if (!r) return s.failJob(job, "the pair can't be read now");
                                    if (!r->exists() || r->hasChildren()) return s.failJob(job, "the pair has no player one");
                                    job.plan.pairing->first = r->text();
                                    // Written only while player one is the one recorded, in one
                                    // step with the check.
                                    job.plan.at = {job.path.front()};
                                    job.plan.check = pairPlayerOneIs(job.plan.pairing->first);
                                  })));
        return;
      }
    }
    if (j.stage == 3) {
      j.stage = 4;
      if (plan.pairing) {
        shared_.pairs->record(*plan.pairing, resume(job, std::function<void(Session&, Job&, bool, const std::string&)>(
                                                           [](Session& s, Job& job, bool ok, const std::string& why) {
                                                             if (!ok) s.failJob(job, why);
                                                           })));
        return;
      }
    }
    if (j.stage == 4) {
      j.stage = 5;
      if (!plan.matchNode.empty()) {
        using Pair = MatchPairs::Pair;
        shared_.pairs->pairOf(
            plan.matchNode, resume(job, std::function<void(Session&, Job&, bool, const std::optional<Pair>&)>(
                                            [](Session& s, Job& job, bool read, const std::optional<Pair>& pair) {
                                              if (!read) return s.failJob(job, "the match's players can't be read now");
                                              if (!pair) return s.failJob(job, "the service saw no pairing of this match");
                                              if (job.plan.matchKey &&
                                                  job.plan.matchKey->second !=
                                                      (job.plan.matchKey->first == 1 ? pair->first : pair->second))
                                                return s.failJob(job, "that is not the pair's key");
                                              job.plan.ownedKeys = {pair->first, pair->second};
                                            })));
        return;
      }
    }
    // The match node: the writer must own one of the pair's two keys.
    if (j.stage == 5) {
      j.stage = 6;
      if (!plan.matchNode.empty() && !writer_.keys.count(plan.ownedKeys[0]) && !writer_.keys.count(plan.ownedKeys[1])) {
        j.key = 0;
        return lookUpPlayers(job);
      }
    }
    store(job);
  }

  void lookUpPlayers(const std::shared_ptr<Job>& job) {
    Job& j = *job;
    if (j.key == 2) return failJob(j, "only the match's two players write its node"), endJob();
    const std::string key = j.plan.ownedKeys[j.key++];
    shared_.owners->lookUp(key, [weak = weak_from_this(), job, key](bool read, const std::string& owner) {
      auto self = weak.lock();
      if (!self || self->closed_) return;
      if (!read) return self->failJob(*job, "the service can't tell who owns " + key + " now"), self->endJob();
      if (owner == self->writer_.device) {
        self->knowKey(key);
        return self->store(job);
      }
      self->lookUpPlayers(job);
    });
  }

  // A game plays under a key or two; a connection keeps no more than this many of its own.
  void knowKey(const std::string& key) {
    if (writer_.keys.size() < 64) writer_.keys.insert(key);
  }

  void endJob() {
    answered();
    release();
  }

  // What the job is finally written as: a plain write, or an atomic update that checks the
  // stored value (or the game's own update, stored over what it saw only). The job ends here,
  // and what the game sent after it goes on; only the pair's player two holds it up until it is
  // stored, since it may be read, recorded and tried again.
  void store(const std::shared_ptr<Job>& job) {
    issue(job);
    if (!job->plan.pairFromMatchedGame) endJob();
  }

  void issue(const std::shared_ptr<Job>& held) {
    Job& job = *held;
    begin();
    const uint64_t id = job.id;
    if (job.expected) {
      updateForGame(
          id, joinPath(job.path),
              [expected = *job.expected, answer = valueOf(job.value)](const TreeSnapshot& now) -> std::optional<TreeValue> {
                if (sameTree(now.node(), expected)) return answer;
                return std::nullopt;
              },
              whenAnswered(std::function<void(Session&, const UpdateResult&)>(
                  [id, path = job.path, value = job.value, plan = job.plan](Session& s, const UpdateResult& r) {
                    if (!r.stored) {
                      s.sendJson({{"op", "done"}, {"id", id}, {"stored", false}});
                    } else if (sameTree(r.value.node(), value)) {
                      s.remember(plan, true);
                      s.queued(path, value);
                      s.sendJson({{"op", "done"}, {"id", id}, {"stored", true}});
                    } else {
                      s.sendJson({{"op", "changed"}, {"id", id}, {"now", nodeToJson(r.value.node())}});
                    }
                  })));
      return;
    }
    if (!job.plan.check) {
      WriteDone done = whenAnswered(std::function<void(Session&, bool)>(
          [id, path = job.path, value = job.value, plan = job.plan](Session& s, bool stored) {
            if (stored) s.remember(plan, false), s.queued(path, value);
            s.answeredWrite(id, stored);
            s.sendJson({{"op", "done"}, {"id", id}, {"stored", stored}});
          }));
      const DatabaseReference at = db_.reference(joinPath(job.path));
      if (runWriter_.empty()) return at.setValue(valueOf(job.value), std::move(done));
      return db_.writeFor(WriteOrigin{runWriter_, id}, at, job.value, std::move(done));
    }
    // What the check saw on its last run (it runs again whenever the node changed under it).
    struct Verdict {
      std::mutex mutex;
      std::string refused;
      bool changed = false;
    };
    auto verdict = std::make_shared<Verdict>();
    const TreePath below(job.path.begin() + std::ptrdiff_t(job.plan.at.size()), job.path.end());
    updateForGame(
        id, joinPath(job.plan.at),
            [verdict, check = job.plan.check, below, value = job.value](const TreeSnapshot& now) -> std::optional<TreeValue> {
              std::string refused = check(now.node());
              const NodePtr after = withSubtree(now.node(), below, value);
              std::lock_guard lock(verdict->mutex);
              verdict->refused = std::move(refused);
              verdict->changed = !sameTree(after, now.node());
              if (!verdict->refused.empty()) return std::nullopt;
              return valueOf(after);
            },
            whenAnswered(std::function<void(Session&, const UpdateResult&)>([id, verdict, held](Session& s,
                                                                                             const UpdateResult& r) {
              Job& job = *held;
              std::string refused;
              bool changed = false;
              {
                std::lock_guard lock(verdict->mutex);
                refused = verdict->refused;
                changed = verdict->changed;
              }
              const bool pair = job.plan.pairFromMatchedGame;
              if (!refused.empty() && pair && job.pairAttempts < kPairAttempts) {
                // Another finder wrote player one meanwhile: the pair is read and recorded anew.
                job.stage = 2;
                return s.advance(held);
              }
              if (!refused.empty()) {
                s.refuseJob(job, refused);
              } else {
                if (r.stored) s.remember(job.plan, changed), s.queued(job.path, job.value);
                s.answeredWrite(id, r.stored);
                s.sendJson({{"op", "done"}, {"id", id}, {"stored", r.stored}});
              }
              if (pair) s.endJob();
            })));
  }

  // The game's write `id` as an atomic update. A game that named its run has it written on the
  // run's record under its own number, so it lands at most once whichever process of the service
  // sends it, and however often.
  void updateForGame(uint64_t id, const std::string& path, UpdateFn change, UpdateDone done) {
    if (runWriter_.empty()) return db_.reference(path).update(std::move(change), std::move(done));
    db_.updateFor(WriteOrigin{runWriter_, id}, db_.reference(path), std::move(change), std::move(done));
  }

  // What the writer's connection keeps of a stored write. `changed`: it changed the node.
  void remember(const WritePlan& plan, bool changed) {
    if (plan.queues) writer_.queued = true;
    if (plan.pairsWith) writer_.pairedWith = *plan.pairsWith;
    if (plan.turnsDay && changed) writer_.turnedDays.insert(*plan.turnsDay);
  }

  // The game derives its three kinds of events from the node's values, so every listener here
  // hears the node's value once when attached, then what each write that changes it changed:
  // the subtrees that differ from the value it was sent last (or the whole node again when
  // that says it in less).
  void onListen(uint64_t id, const ServiceJson& message) {
    std::string problem;
    auto path = messagePath(message, problem);
    if (path && isServiceOwnNode(*path)) path.reset(), problem = "the node is the service's own";
    if (!path) return sendJson({{"op", "failed"}, {"id", id}, {"reason", problem}});
    if (listeners_.count(id)) return sendJson({{"op", "failed"}, {"id", id}, {"reason", "the id is listening already"}});
    if (listeners_.size() >= kMaxListeners)
      return sendJson({{"op", "failed"}, {"id", id}, {"reason", "too many listeners"}});
    if (!quotas_.admitListener(device_))
      return sendJson({{"op", "failed"}, {"id", id}, {"reason", "the device keeps all the listeners it may"}});
    if (auto refused = admitRead()) {
      quotas_.releaseListeners(device_, 1);
      return sendJson({{"op", "failed"}, {"id", id}, {"reason", *refused}});
    }
    auto sent = std::make_shared<std::optional<NodePtr>>();  // what the game holds of the node
    listeners_[id] = shared_.listened->join(number_ % shared_.dbs.size(), db_, deliveries_, joinPath(*path),
                                            [weak = weak_from_this(), id, sent](const NodePtr& node) {
      auto self = weak.lock();
      if (!self || self->closed_) return;
      const auto changes = *sent ? nodeChanges(**sent, node, kMaxEventChanges) : std::nullopt;
      *sent = node;
      if (changes && changes->empty()) return;
      if (changes)
        self->sendJson({{"op", "event"}, {"id", id}, {"changes", changesToJson(*changes)}});
      else
        self->sendJson({{"op", "event"}, {"id", id}, {"value", nodeToJson(node)}});
    });
    sendJson({{"op", "listening"}, {"id", id}});
  }

  // Whose a player key is: the first device to claim it (or write under it) owns it, and a game
  // refuses a name whose key is another's. The owner a claim may store counts as this device's
  // write, so claiming key after key runs into the device's limits like any write.
  void onClaim(uint64_t id, const ServiceJson& message) {
    auto key = message.find("key");
    if (key == message.end() || !key->is_string() || !isPlayerKeyText(key->get_ref<const std::string&>()))
      return sendJson({{"op", "failed"}, {"id", id}, {"reason", "not a player key"}});
    const std::string playerKey = key->get<std::string>();
    const TreePath owner{std::string(kServicePlayerKeysKey), playerKey};
    if (auto refused = quotas_.admitWrite(device_, writtenBytes(owner, makeTextNode(device_))))
      return sendJson({{"op", "failed"}, {"id", id}, {"reason", *refused}});
    begin();
    shared_.owners->claim(device_, playerKey,
                          whenAnswered(std::function<void(Session&, PlayerKeyOwners::Claim)>(
                              [id](Session& s, PlayerKeyOwners::Claim claim) {
                                if (claim == PlayerKeyOwners::Claim::Failed)
                                  return s.sendJson({{"op", "failed"}, {"id", id}, {"reason", "the store could not be asked"}});
                                s.sendJson({{"op", "claimed"}, {"id", id}, {"yours", claim == PlayerKeyOwners::Claim::Yours}});
                              })));
  }

  void onBarrier(uint64_t id) {
    begin();
    barrier_.request([weak = weak_from_this(), id] {
      auto self = weak.lock();
      if (!self || self->closed_) return;
      self->answered();
      self->sendJson({{"op", "passed"}, {"id", id}});
    });
  }

  Shared& shared_;
  const uint64_t number_;
  const std::string peer_;
  const std::string address_;
  TreeDatabase& db_;
  BarrierWorker& barrier_;
  BarrierWorker& deliveries_;
  Quotas& quotas_;
  const std::shared_ptr<ReadGate> gate_;  // the reads of this game's Redis client
  bool readPlace_ = false;                // the gate gave this game a place for its next read
  bool readAdmitted_ = false;             // the read waiting for its place is counted already
  bool quotasReleased_ = false;
  size_t charged_ = 0;  // output waiting, counted in the quotas
  bool welcomed_ = false;
  bool greeting_ = false;  // the hello came; its identity is being settled
  std::string device_;     // the device identity, once welcomed
  std::string run_;        // the game's run, from its hello; empty when it named none
  std::string runWriter_;  // the run's name on the store's write records (runWriterName)
  std::string mark_;       // this connection's mark (server/waiting_place.h)
  std::string queuedKey_;  // the key it last wrote in the lobby's waiting place
  Writer writer_;          // what the rules know of this device
  bool holding_ = false;   // a write waits for what its rules must know; what follows waits too
  struct Held {
    uint64_t id;
    std::string op;
    ServiceJson message;
  };
  std::deque<Held> held_;
  bool closed_ = false;
  size_t outstanding_ = 0;
  std::map<uint64_t, ListenHub::Subscription> listeners_;
};

// A session over a WebSocket stream, plain or through TLS.
template <typename Ws>
class Connection final : public Session {
 public:
  template <typename... Args>
  Connection(Shared& shared, std::string peer, std::string address, Args&&... args)
      : Session(shared, std::move(peer), std::move(address)), ws_(std::forward<Args>(args)...) {}

  void start() {
    if constexpr (std::is_same_v<Ws, TlsWs>) {
      beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(30));
      ws_.next_layer().async_handshake(asio::ssl::stream_base::server, [self = me()](beast::error_code ec) {
        if (ec) return self->shared().log.debug("service: a TLS handshake from " + self->peer() + " failed: " + ec.message());
        self->acceptWebSocket();
      });
    } else {
      acceptWebSocket();
    }
  }

  void closeNow() override {
    closed();
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().close(ec);
  }

 protected:
  void send(std::string text) override {
    if (closing_) return;
    queuedBytes_ += text.size();
    if (queuedBytes_ > kMaxQueuedBytes) {
      shared().log.warning("service: game " + std::to_string(number()) + " disconnected: it reads too slowly");
      return closeNow();
    }
    if (!chargeOutput(text.size())) return;
    out_.push_back(std::move(text));
    if (!writing_) writeNext();
  }

  void closeWithError(std::string reason, bool identity) override {
    ServiceJson message = {{"op", "error"}, {"reason", reason}};
    if (identity) message["identity"] = true;
    send(dumpServiceMessage(message));
    closing_ = true;
    closed();
    if (!writing_) closeWebSocket();
  }

  void resumeReading() override { readNext(); }

 private:
  std::shared_ptr<Connection> me() { return std::static_pointer_cast<Connection>(shared_from_this()); }

  void acceptWebSocket() {
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.read_message_max(kMaxServiceRequestBytes);
    ws_.text(true);
    ws_.async_accept([self = me()](beast::error_code ec) {
      if (ec) return self->shared().log.debug("service: a WebSocket handshake from " + self->peer() + " failed: " + ec.message());
      self->opened();
      self->readNext();
    });
  }

  void readNext() {
    if (reading_ || closing_ || !wantsToRead()) return;
    reading_ = true;
    ws_.async_read(buffer_, [self = me()](beast::error_code ec, size_t) {
      self->reading_ = false;
      if (ec) {
        if (ec == websocket::error::message_too_big)
          self->shared().log.warning("service: game " + std::to_string(self->number()) +
                                     " disconnected: it sent a message over the limit");
        return self->closed();
      }
      std::string text = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.consume(self->buffer_.size());
      if (!self->ws_.got_text()) {
        self->closeWithError("refused: messages are JSON text", false);
        return;
      }
      self->onMessage(text);
      self->readNext();
    });
  }

  void writeNext() {
    writing_ = true;
    ws_.async_write(asio::buffer(out_.front()), [self = me()](beast::error_code ec, size_t) {
      self->writing_ = false;
      self->queuedBytes_ -= std::min(self->queuedBytes_, self->out_.front().size());
      self->outputSent(self->out_.front().size());
      self->out_.pop_front();
      if (ec) {
        self->out_.clear();
        return self->closed();
      }
      if (!self->out_.empty()) return self->writeNext();
      if (self->closing_) self->closeWebSocket();
    });
  }

  void closeWebSocket() {
    ws_.async_close(websocket::close_code::policy_error, [self = me()](beast::error_code) { self->closeNow(); });
  }

  Ws ws_;
  beast::flat_buffer buffer_;
  std::deque<std::string> out_;
  size_t queuedBytes_ = 0;
  bool reading_ = false;
  bool writing_ = false;
  bool closing_ = false;
};

}  // namespace

class TreeService::Impl {
 public:
  Impl(ServerOptions options, Log& log)
      : options_(std::move(options)), log_(log),
        quotaStore_(redisQuotaStore(options_.redis, options_.redisCluster, options_.credentials,
                                    [this](std::function<void()> answer) { asio::post(io_, std::move(answer)); }, log_)),
        quotas_(options_.quotas, *quotaStore_, log_), acceptor_(io_), signals_(io_, SIGINT, SIGTERM),
        waiting_(io_, options_.waitingGrace, log_),
        shared_{log_, queue_, dbs_, barriers_, deliveries_, waiting_, nullptr, quotas_, nullptr, {}, {}, 0, {}, std::make_shared<ListenHub>(), {}} {
    RedisTreeOptions redis;
    redis.endpoint = options_.redis;
    redis.credentials = options_.credentials;
    redis.waitReplicas = options_.redisWaitReplicas;
    for (int i = 0; i < options_.redisClients; ++i) {
      if (options_.redisCluster)
        dbs_.push_back(std::make_unique<RedisClusterTreeDatabase>(redis, queue_, log_, clock_));
      else
        dbs_.push_back(std::make_unique<RedisTreeDatabase>(redis, queue_, log_, clock_));
    }
    for (auto& db : dbs_) {
      barriers_.push_back(std::make_unique<BarrierWorker>(*db, queue_));
      deliveries_.push_back(std::make_unique<BarrierWorker>(*db, queue_, true));
    }
    for (size_t i = 0; i < dbs_.size(); ++i) shared_.readGates.push_back(std::make_shared<ReadGate>());
    owners_ = std::make_unique<PlayerKeyOwners>(*dbs_.front());
    pairs_ = std::make_unique<MatchPairs>(*dbs_.front());
    shared_.owners = owners_.get();
    shared_.pairs = pairs_.get();
    sweep_ = std::make_unique<ServiceNodeSweep>(
        *dbs_.front(),
        std::vector<ServiceNodeSweep::Expiring>{
            {std::string(kServiceMatchesKey),
             [](const TreeSnapshot& entry, int64_t now) { return MatchPairs::expired(entry, now, MatchPairs::kLife); }},
            {std::string(kServiceConnectionsKey), waiting_.markOver()}},
        serviceUnixNow);
    // Each process starts at a shard of its own, so several go over different ones.
    nextShard_ = std::stoul(randomHex(4), nullptr, 16);
    for (const auto& admin : options_.administrators) shared_.administrators.insert(admin.device);
  }

  ~Impl() {
    stopDrainer();
    if (reserve_ >= 0) ::close(reserve_);
    quotaStore_.reset();  // its thread posts to io_
    barriers_.clear();
    deliveries_.clear();
    // The connections (and their listeners) go before the Redis clients they use.
    shared_.sessions.clear();
  }

  bool listen() {
    // An administrator whose identity was made outside the service (a test's, the scenario
    // runner's) is known by its secret's hash from the configuration.
    // settle() is false when one of these writes was refused (a completion here would run after
    // listen() returned, at the I/O thread's next drain).
    for (const auto& admin : options_.administrators)
      if (!admin.secretHash.empty())
        dbs_.front()->reference(serviceEntryPath(kServiceIdentitiesKey, admin.device)).setValue(admin.secretHash);
    if (!dbs_.front()->settle(std::chrono::seconds(10))) {
      log_.error("service: can't make the administrators' identities known");
      return false;
    }
    if (!options_.tlsCert.empty()) {
      boost::system::error_code ec;
      tls_.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                       asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
      tls_.use_certificate_chain_file(options_.tlsCert, ec);
      if (!ec) tls_.use_private_key_file(options_.tlsKey, asio::ssl::context::pem, ec);
      if (ec) {
        log_.error("service: can't use the TLS certificate and key: " + ec.message());
        return false;
      }
    }
    boost::system::error_code ec;
    const auto address = options_.listenHost == "localhost" ? asio::ip::make_address("127.0.0.1", ec)
                                                            : asio::ip::make_address(options_.listenHost, ec);
    if (ec) {
      log_.error("service: " + options_.listenHost + " is not an address to listen on");
      return false;
    }
    const tcp::endpoint at(address, options_.listenPort);
    acceptor_.open(at.protocol(), ec);
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(at, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      log_.error("service: can't listen on " + options_.listenHost + ":" + std::to_string(options_.listenPort) + ": " +
                 ec.message());
      return false;
    }
    holdReserve();
    log_.info("service: listening on " + options_.listenHost + ":" + std::to_string(acceptor_.local_endpoint().port()) +
              (options_.tlsCert.empty() ? " (loopback, no TLS)" : " (TLS)"));
    return true;
  }

  void run() {
    signals_.async_wait([this](boost::system::error_code ec, int) {
      if (!ec) stop();
    });
    accept();
    tick();
    drainer_ = std::thread([this] { drain(); });
    io_.run();
    stopDrainer();
  }

  void stop() {
    asio::post(io_, [this] {
      boost::system::error_code ec;
      acceptor_.close(ec);
      signals_.cancel(ec);
      ticker_.cancel();
      acceptPause_.cancel();
      auto sessions = shared_.sessions;
      for (auto& [number, weak] : sessions)
        if (auto session = weak.lock()) session->closeNow();
      io_.stop();
    });
  }

 private:
  void accept() {
    acceptor_.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
      if (ec) return acceptFailed(ec);
      if (outage_) acceptingAgain();
      boost::system::error_code peerError;
      const auto remote = socket.remote_endpoint(peerError);
      const std::string address = peerError ? "?" : remote.address().to_string();
      const std::string peer = peerError ? "?" : address + ":" + std::to_string(remote.port());
      if (!quotas_.admitConnection(address)) {
        log_.warning("service: refused a connection from " + peer + ": its address holds all the connections it may");
        socket.close(peerError);
        return accept();
      }
      // Answers and events are small and must leave at once: without this, one sent while the
      // game has not acknowledged the last waits for its delayed acknowledgement (some 40 ms).
      socket.set_option(tcp::no_delay(true), peerError);
      if (options_.tlsCert.empty())
        std::make_shared<Connection<PlainWs>>(shared_, peer, address, std::move(socket))->start();
      else
        std::make_shared<Connection<TlsWs>>(shared_, peer, address, std::move(socket), tls_)->start();
      accept();
    });
  }

  // With every descriptor the process may hold taken, an accept fails at once (whether or not a
  // connection waits), and again at once each time it is asked: asking again straight away would
  // spin this thread, which also serves every game. So after any failure but the acceptor's
  // closing it waits a moment before it accepts again, and says so once for the whole outage.
  void acceptFailed(const boost::system::error_code& ec) {
    if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;  // stopping
    if (!outage_) {
      outage_ = Outage{std::chrono::steady_clock::now()};
      log_.warning("service: can't accept connections: " + ec.message() + "; accepting again in " +
                   std::to_string(kAcceptPause.count()) + " ms, the games connected play on");
    }
    ++outage_->attempts;
    if (ec == asio::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system)
      outage_->turnedAway += turnAwayWaiting();
    acceptPause_.expires_after(kAcceptPause);
    acceptPause_.async_wait([this](boost::system::error_code waited) {
      if (!waited && acceptor_.is_open()) accept();
    });
  }

  void acceptingAgain() {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - outage_->since).count();
    char took[32];
    std::snprintf(took, sizeof took, "%.2f", seconds);
    log_.info("service: accepting connections again after " + std::string(took) + " s and " +
              std::to_string(outage_->attempts) + " attempts (" + std::to_string(outage_->turnedAway) +
              " connections turned away)");
    outage_.reset();
    holdReserve();
  }

  // Out of descriptors, the games connecting would wait unanswered until some game leaves (their
  // connections are complete in the kernel). The descriptor held in reserve lets the acceptor take
  // each of them and close it at once, so the game hears it and tries again, or tries another
  // process of the service; then it is held again. Another thread of the process may take the
  // freed descriptor meanwhile: then nothing is turned away, or the reserve is held again once
  // descriptors are free. Returns how many were turned away.
  size_t turnAwayWaiting() {
    if (reserve_ < 0) {
      holdReserve();
      return 0;
    }
    ::close(reserve_);
    reserve_ = -1;
    size_t turnedAway = 0;
    // Until none waits (EAGAIN: the acceptor is non-blocking) or the freed descriptor is gone.
    for (int fd; (fd = ::accept4(acceptor_.native_handle(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
      ::close(fd);
      ++turnedAway;
    }
    holdReserve();
    return turnedAway;
  }

  void holdReserve() {
    if (reserve_ < 0) reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }

  // The Redis clients post their answers and events to the queue; they are run on the I/O
  // thread, where the connections live.
  void drain() {
    while (!stopping_.load()) {
      if (!queue_.waitForPending(std::chrono::milliseconds(200))) continue;
      auto drained = std::make_shared<std::promise<void>>();
      auto ran = drained->get_future();
      asio::post(io_, [this, drained] {
        queue_.drain();
        drained->set_value();
      });
      while (ran.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready)
        if (stopping_.load()) return;
    }
  }

  // The quotas' bookkeeping: the bytes written go to the shared count as they fall due (every
  // 100 ms), the rest once a second.
  void tick() {
    quotas_.sendDueCounts();
    if (++ticks_ % kTicksASecond == 0) {
      quotas_.tick();
      // One shard of each expiring node every few seconds: all of them in some twenty minutes.
      if (ticks_ % (kSweepSeconds * kTicksASecond) == 0) sweep_->sweep(nextShard_++);
      shared_.listened->sweep(std::chrono::steady_clock::now());
    }
    ticker_.expires_after(std::chrono::milliseconds(1000 / kTicksASecond));
    ticker_.async_wait([this](boost::system::error_code ec) {
      if (!ec) tick();
    });
  }

  void stopDrainer() {
    stopping_.store(true);
    if (drainer_.joinable()) drainer_.join();
  }

  const ServerOptions options_;
  Log& log_;
  MainThreadQueue queue_;
  SystemClock clock_;
  std::vector<std::unique_ptr<TreeDatabase>> dbs_;
  std::vector<std::unique_ptr<BarrierWorker>> barriers_;
  std::vector<std::unique_ptr<BarrierWorker>> deliveries_;
  std::unique_ptr<PlayerKeyOwners> owners_;
  // Before io_: the connections it still holds when it goes release their quotas.
  std::unique_ptr<QuotaStore> quotaStore_;
  Quotas quotas_;
  std::unique_ptr<MatchPairs> pairs_;
  std::unique_ptr<ServiceNodeSweep> sweep_;
  static constexpr unsigned kTicksASecond = 10;
  static constexpr unsigned kSweepSeconds = 5;
  unsigned ticks_ = 0;
  size_t nextShard_ = 0;
  asio::io_context io_;
  asio::steady_timer ticker_{io_};
  // The acceptor's outage: since when accepting fails, how often it was tried and how many games
  // the reserve turned away meanwhile.
  struct Outage {
    std::chrono::steady_clock::time_point since;
    unsigned attempts = 0;
    size_t turnedAway = 0;
  };
  static constexpr std::chrono::milliseconds kAcceptPause{100};
  asio::steady_timer acceptPause_{io_};
  std::optional<Outage> outage_;
  int reserve_ = -1;  // /dev/null, held for the acceptor (turnAwayWaiting); -1 while none is held
  asio::ssl::context tls_{asio::ssl::context::tls_server};
  tcp::acceptor acceptor_;
  asio::signal_set signals_;
  WaitingPlace waiting_;
  Shared shared_;
  std::atomic<bool> stopping_{false};
  std::thread drainer_;
};

TreeService::TreeService(ServerOptions options, Log& log) : impl_(std::make_unique<Impl>(std::move(options), log)) {}
TreeService::~TreeService() = default;
bool TreeService::listen() { return impl_->listen(); }
void TreeService::run() { impl_->run(); }
void TreeService::stop() { impl_->stop(); }

}  // namespace quorvalle::server
