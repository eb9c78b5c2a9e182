#include "platform/treedb/redis_tree_database.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "platform/treedb/redis_cluster_map.h"
#include "platform/treedb/remote_tree_client.h"

namespace quorvalle {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A cluster node answers TRYAGAIN while a top-level node's keys are between two nodes: the
// command goes again this much later.
constexpr auto kTryAgainDelay = std::chrono::milliseconds(20);

RemoteTreeClient::Settings remoteSettings(const RedisTreeOptions& options) {
  RemoteTreeClient::Settings settings;
  settings.store = "the server";
  settings.maxWaitingWrites = options.maxWaitingWrites;
  settings.maxWaitingBytes = options.maxWaitingBytes;
  // The tree functions know a conditional write sent again by its device and number.
  settings.storeKnowsResentUpdates = true;
  return settings;
}

}  // namespace

// On a cluster, where a shard's client connects: the primary serving its slots now, worked out
// anew from the cluster's slots first when `refresh` (the last attempt failed, or the server said
// the slots moved). Empty when no primary is known.
using ShardEndpoint = std::function<std::optional<RedisEndpoint>(bool refresh)>;

// The transport: two connections (commands, subscriptions) on one poll loop, and on a cluster
// those the nodes a moving slot's ASK and MOVED name (Peer). The waiting writes, the update at
// work, settles and the listeners' values are RemoteTreeClient's.
class RedisTreeDatabase::Link final : public RemoteTreeClient {
 public:
  Link(RedisTreeOptions options, MainThreadQueue& queue, Log& log, ShardEndpoint shard = {})
      : RemoteTreeClient(remoteSettings(options), queue, log), options_(std::move(options)),
        wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), device_(newClientRunId()), shard_(std::move(shard)),
        endpoint_(options_.endpoint) {
    where_ = endpoint_.host + ":" + std::to_string(endpoint_.port);
  }
  ~Link() override {
    if (wakeFd_ >= 0) close(wakeFd_);
  }

  void start() override { thread_ = std::thread([this] { run(); }); }

  void stop() override {
    {
      std::lock_guard lock(inboxMutex_);
      stopping_ = true;
    }
    wake();
    if (thread_.joinable()) thread_.join();
    deactivateListeners();
    std::lock_guard lock(inboxMutex_);
    for (auto& op : inbox_)
      if (op.registration) op.registration->active.store(false, std::memory_order_release);
  }

 private:
  // How far a listener's copy of its node is: subscribe, then read, then apply the changes newer
  // than the read.
  struct Sync {
    enum class State { kWaiting, kSyncing, kSynced } state = State::kWaiting;
    uint64_t revision = 0;
    uint64_t readRevision = 0;        // the revision of the read the copy was last built from
    bool lagOver = false;             // every change published before that read has arrived
    uint64_t generation = 0;          // tells the reply of the latest read from older ones
    std::vector<TreeChange> buffered;  // changes that arrived while its read was in flight
  };

  struct Channel {
    std::string name;
    size_t listeners = 0;
    bool subscribed = false;
    bool inFlight = false;  // a SSUBSCRIBE or SUNSUBSCRIBE awaits its reply
    // On a cluster, while its slot is being moved or once it was: the connection of its own that
    // listens to it on the node its writes now run on (a key of others_), and whether the
    // primary stopped serving it.
    std::string other;
    bool otherSubscribed = false;
    bool offMain = false;
  };

  // A one-time read in plain commands (redisPlainReadCommands): several replies make one read.
  struct PlainRead {
    uint64_t seq = 0;
    TreePath path;
    bool open = true;  // its last step is still to be sent (counted in plainReadsOpen_)
    std::vector<RedisReply> replies;  // by the step's commands, in order
    size_t expected = 0;
    size_t received = 0;
    std::optional<RedisPlainReadStep> first;  // after the first step, when values are still to come
  };

  // What the command connection owes us, in order.
  struct InFlight {
    enum class Kind { kWrite, kRead, kSync, kUpdateRead, kUpdateWrite, kKeptRead, kPlainRead, kWait, kAsking, kProbe } kind;
    uint64_t seq = 0;
    std::string path;
    size_t keys = 0;  // kRead, kUpdateRead, kUpdateWrite: the path's
    uint64_t listener = 0;
    uint64_t generation = 0;
    SteadyClock::time_point sentAt;
    std::shared_ptr<PlainRead> plain = {};  // kKeptRead, kPlainRead
    uint64_t write = 0;  // kWrite, kUpdateWrite: its number among the connection's writes; kWait: the last it covers
    size_t part = 0;     // kPlainRead: which of its step's commands
    // On a cluster: the slot of the command's node, and the command, to send it where the
    // cluster redirects it.
    int slot = -1;
    std::vector<std::string> args = {};
  };

  // A write the server stored that waits for its replicas (RedisTreeOptions::waitReplicas).
  struct Unreplicated {
    bool update = false;
    uint64_t seq = 0;
  };

  // What the subscription connection owes us, in order.
  struct SubExpect {
    enum class Kind { kSubscribe, kUnsubscribe, kPing, kAsking } kind;
    std::string top;
    std::shared_ptr<SettleWaiter> waiter;
    bool ok = true;  // what the waiter is told
    SteadyClock::time_point sentAt;
    uint64_t listener = 0;  // a fence: its answer means `listener` has had every change older than its read
    uint64_t generation = 0;
  };

  // A node's connections and what each owes us: the server's (on a cluster the shard's primary),
  // and on a cluster the nodes ASK and MOVED name, for commands, and one per channel listened to
  // on such a node (ASKING may only precede a connection's first subscription). Made when first
  // needed; all go when the link to the primary is lost.
  struct Peer {
    RedisEndpoint endpoint;
    std::string where;
    std::unique_ptr<RedisConnection> cmd;
    std::unique_ptr<RedisConnection> sub;
    std::deque<InFlight> inFlight;
    std::deque<SubExpect> subExpect;
    std::deque<Unreplicated> unreplicated;  // stored, waiting for a WAIT's answer
    uint64_t writesSent = 0;
    uint64_t waitCovers = 0;  // the writes the last WAIT sent comes after
    bool waiting = false;     // a WAIT is in flight
  };

  // A slot MOVED names another node for: its commands go there once the primary owes nothing
  // more of it (`onMain`), so they keep their order.
  struct Moved {
    std::string peer;
    size_t onMain = 0;
  };

  void handOver(Op op) override {
    {
      std::lock_guard lock(inboxMutex_);
      inbox_.push_back(std::move(op));
    }
    wake();
  }

  void wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
  }

  std::vector<Op> takeInbox(bool& stopping) {
    std::lock_guard lock(inboxMutex_);
    stopping = stopping_;
    std::vector<Op> ops;
    ops.swap(inbox_);
    return ops;
  }

  // ---- the I/O thread ------------------------------------------------------------------------

  void run() {
    blockBrokenPipeSignal();
    nextAttempt_ = SteadyClock::now();
    bool stopping = false;
    while (true) {
      if (!isOnline() && !stopping && SteadyClock::now() >= nextAttempt_) tryConnect();
      for (Op& op : takeInbox(stopping)) accept(std::move(op));
      pump();
      retryHeld();
      keepAlive();
      flushAll();
      if (stopping) break;
      waitForWork();
      checkSilence();
    }
    finishOnQuit();
  }

  // The oldest reply any connection still owes; time_point::max() when none.
  SteadyClock::time_point oldestOwed() const {
    auto oldest = SteadyClock::time_point::max();
    auto owedBy = [&](const Peer& peer) {
      if (!peer.inFlight.empty()) oldest = std::min(oldest, peer.inFlight.front().sentAt);
      if (!peer.subExpect.empty()) oldest = std::min(oldest, peer.subExpect.front().sentAt);
    };
    owedBy(main_);
    for (const auto& [where, peer] : others_) owedBy(peer);
    return oldest;
  }

  // A server that holds a reply longer than the command time-out is treated as gone: it may be
  // stopped or cut off, and only a new connection tells.
  void checkSilence() {
    if (!isOnline()) return;
    const auto oldest = oldestOwed();
    if (oldest != SteadyClock::time_point::max() && SteadyClock::now() - oldest >= options_.commandTimeout)
      disconnect("no answer for " + std::to_string(options_.commandTimeout.count()) + " ms");
  }

  // An idle client pings now and then, so a server that went silent is noticed before the game
  // next needs it, and its listeners read their nodes anew once it answers.
  void keepAlive() {
    probeMoves();
    if (!isOnline() || !main_.subExpect.empty() || SteadyClock::now() - lastHeard_ < options_.commandTimeout) return;
    main_.sub->append({"PING"});
    main_.subExpect.push_back(SubExpect{SubExpect::Kind::kPing, {}, nullptr, true, SteadyClock::now(), 0, 0});
    lastHeard_ = SteadyClock::now();
  }

  // On a cluster a device that only listens would not learn that its node's slot is being moved
  // (the writes then run on the new node and publish there): now and then one small read per
  // listened slot goes to the primary, and its ASK or MOVED makes the listeners follow.
  void probeMoves() {
    if (!shard_ || !isOnline() || SteadyClock::now() - probedAt_ < options_.moveProbeInterval) return;
    probedAt_ = SteadyClock::now();
    std::set<uint16_t> probed;
    for (const auto& [top, channel] : channels_) {
      if (channel.listeners == 0 || !channel.other.empty() || !channel.subscribed) continue;
      if (!probed.insert(redisSlotOf(top)).second) continue;
      sendCommand(top, {"HGET", redisNamesFor(top).values, "#rev"}, InFlight{InFlight::Kind::kProbe, 0, {}, 0, 0, 0, {}});
    }
  }

  void waitForWork() {
    auto until = SteadyClock::time_point::max();
    if (isOnline()) {
      const auto oldest = oldestOwed();
      until = oldest == SteadyClock::time_point::max() ? lastHeard_ + options_.commandTimeout
                                                        : oldest + options_.commandTimeout;
      if (!held_.empty()) until = std::min(until, retryAt_);
      if (shard_ && !channels_.empty()) until = std::min(until, probedAt_ + options_.moveProbeInterval);
    } else {
      until = nextAttempt_;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now());
    pollConnections(int(std::clamp<int64_t>(wait.count() + 1, 0, 60'000)), true);
  }

  // Waits up to `timeout` ms for the wake-up (when `wakeable`) or a reply on any connection, and
  // reads what came. A connection is found again by its key after each read: a lost link takes
  // every node's connections with it.
  void pollConnections(int timeout, bool wakeable) {
    std::vector<pollfd> fds;
    std::vector<std::pair<const std::string*, bool>> owners;  // the peer (nullptr: the primary), its sub
    if (wakeable) {
      fds.push_back({wakeFd_, POLLIN, 0});
      owners.emplace_back(nullptr, false);
    }
    auto watch = [&](const std::string* key, const Peer& peer) {
      if (peer.cmd) {
        fds.push_back({peer.cmd->fd(), POLLIN, 0});
        owners.emplace_back(key, false);
      }
      if (peer.sub) {
        fds.push_back({peer.sub->fd(), POLLIN, 0});
        owners.emplace_back(key, true);
      }
    };
    if (isOnline()) {
      watch(nullptr, main_);
      for (const auto& [key, peer] : others_) watch(&key, peer);
    }
    if (poll(fds.data(), nfds_t(fds.size()), timeout) < 0) return;
    std::vector<std::pair<std::string, bool>> ready;  // copied: the map's keys may go meanwhile
    for (size_t i = 0; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      if (wakeable && i == 0) {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t n = ::read(wakeFd_, &count, sizeof count);
        continue;
      }
      ready.emplace_back(owners[i].first ? *owners[i].first : std::string(), owners[i].second);
    }
    for (const auto& [key, sub] : ready) {
      if (!isOnline()) return;
      Peer* peer = &main_;
      if (!key.empty()) {
        auto found = others_.find(key);
        if (found == others_.end()) continue;
        peer = &found->second;
      }
      if (sub && peer->sub) readSubscriptions(*peer);
      else if (!sub && peer->cmd) readCommands(*peer);
    }
  }

  void tryConnect() {
    std::string error;
    if (shard_) {
      const std::optional<RedisEndpoint> primary = shard_(std::exchange(refreshShard_, true));
      if (primary) {
        endpoint_ = *primary;
        where_ = endpoint_.host + ":" + std::to_string(endpoint_.port);
      }
    }
    auto cmd = RedisConnection::open(endpoint_, options_.credentials, options_.connectTimeout,
                                     options_.commandTimeout, error);
    std::unique_ptr<RedisConnection> sub;
    bool older = false;
    if (cmd) {
      auto version = cmd->command(redisVersionCommand(), error);
      // Version 3 is this library without kept copies: reads go in plain commands only.
      older = version && !version->isError() && version->text == kTreeFunctionsWithoutCopies;
      if (version && !older && (version->isError() || version->text != kTreeFunctionsVersion)) {
        error = version->isError() ? "the tree functions are missing (" + version->text +
                                         "); load them with scripts/redis-setup.sh"
                                   : "the server's tree functions are version " + printableServerText(version->text) +
                                         ", this game speaks " + std::string(kTreeFunctionsVersion);
        version.reset();
      }
      if (version)
        sub = RedisConnection::open(endpoint_, options_.credentials, options_.connectTimeout,
                                    options_.commandTimeout, error);
    }
    if (!sub) {
      const std::string line = "tree database: can't reach the Redis server at " + where_ + " (" + error +
                               "); the game goes on offline and tries again every " +
                               std::to_string(options_.reconnectDelay.count()) + " ms";
      tellOutage(line, false);
      nextAttempt_ = SteadyClock::now() + options_.reconnectDelay;
      return;
    }
    keptReads_ = !older;
    main_.cmd = std::move(cmd);
    main_.sub = std::move(sub);
    main_.endpoint = endpoint_;
    main_.where = where_;
    refreshShard_ = false;
    waitRefused_ = false;
    lastHeard_ = SteadyClock::now();
    cameOnline(where_);
  }

  // Online again: every channel is subscribed anew, and each listener's read waits for its own.
  void onlineAgain() override {
    // reconcile() may forget a channel nobody listens to any more: walk a copy of the names.
    std::vector<std::string> tops;
    tops.reserve(channels_.size());
    for (const auto& entry : channels_) tops.push_back(entry.first);
    for (const auto& top : tops) reconcile(top);
  }

  void listenerRestarts(uint64_t key, Listener&) override { syncs_[key].state = Sync::State::kWaiting; }

  void disconnect(const std::string& reason) {
    if (!isOnline()) return;
    // Stored but not known to be on the replicas: they go out again with the rest.
    std::deque<SubExpect> expected;
    expected.swap(main_.subExpect);
    for (auto& [key, peer] : others_)
      for (auto& e : peer.subExpect) expected.push_back(std::move(e));
    main_ = Peer{};
    others_.clear();
    moved_.clear();
    held_.clear();
    plainReadsOpen_ = 0;
    // The writes go out again: the server may have applied one, its second send says so, and the
    // server applies it only if it did not (redis_tree_functions.lua, qv_put).
    // FIXME(the second send conditional on the node as this device last knew it): a write the
    // server never received still lands after whatever others wrote meanwhile, and one kept
    // unconfirmed for longer than the device record lasts (a day) lands again.
    connectionLost([&] {
      tellOutage("tree database: lost the connection to " + where_ + " (" + reason +
                     "); the game goes on offline, keeps " + std::to_string(unsentWrites()) +
                     " writes to send and tries again every " + std::to_string(options_.reconnectDelay.count()) + " ms",
                 true);
    });
    for (auto& e : expected)
      if (e.waiter) e.waiter->signal(false);
    for (auto it = channels_.begin(); it != channels_.end();) {
      it->second.subscribed = false;
      it->second.inFlight = false;
      it->second.other.clear();
      it->second.otherSubscribed = false;
      it->second.offMain = false;
      if (it->second.listeners) {
        ++it;
      } else {
        channelTops_.erase(it->second.name);
        it = channels_.erase(it);
      }
    }
    for (auto& [key, sync] : syncs_) {
      sync.state = Sync::State::kWaiting;
      sync.buffered.clear();
    }
    nextAttempt_ = SteadyClock::now() + options_.reconnectDelay;
  }

  void finishOnQuit() {
    // Writes still waiting are the quit step's last words: give them a moment to land.
    const auto deadline = SteadyClock::now() + options_.quitGrace;
    while (isOnline() && unsentWrites() > 0 && SteadyClock::now() < deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
      pollConnections(int(std::clamp<int64_t>(left.count(), 1, 60'000)), false);
      pump();
      retryHeld();
      flushAll();
    }
    reportUnconfirmed();
    for (auto& e : main_.subExpect)
      if (e.waiter) e.waiter->signal(false);
    for (auto& [key, peer] : others_)
      for (auto& e : peer.subExpect)
        if (e.waiter) e.waiter->signal(false);
    failWaiters();
    forgetOperations();
    main_ = Peer{};
    others_.clear();
  }

  // ---- what RemoteTreeClient sends -----------------------------------------------------------

  // Another writer's write (the online service's, for a game) goes on that writer's record by its
  // own number, and always as a second send: the server applies it only past the writer's last
  // write there, so it lands once whichever of the service's clients sends it first.
  void sendWrite(const Op& op) override {
    sendCommand(op.path.front(),
                op.origin.writer.empty()    ? redisPutCommand(op.path, device_, op.seq, op.again, op.value)
                : op.origin.confirmOnly ? redisConfirmCommand(op.path, op.origin.writer, op.origin.number)
                                        : redisPutCommand(op.path, op.origin.writer, op.origin.number, true, op.value),
                InFlight{InFlight::Kind::kWrite, op.seq, joinPath(op.path), 0, 0, 0, {}});
  }

  // Sends a command of top-level node `top` where its slot is served: the server, or on a
  // cluster the node MOVED named once the primary owes nothing more of the slot.
  void sendCommand(const std::string& top, std::vector<std::string> args, InFlight f) {
    if (!shard_) return appendTo(main_, std::move(args), std::move(f), false);
    f.slot = redisSlotOf(top);
    sendToSlot(std::move(args), std::move(f));
  }

  void sendToSlot(std::vector<std::string> args, InFlight f) {
    auto moved = moved_.find(uint16_t(f.slot));
    if (moved != moved_.end() && moved->second.onMain == 0)
      return appendTo(others_.at(moved->second.peer), std::move(args), std::move(f), false);
    if (moved != moved_.end()) ++moved->second.onMain;
    appendTo(main_, std::move(args), std::move(f), false);
  }

  // `asking`: the node is importing the slot and serves this one command of it after ASKING.
  void appendTo(Peer& peer, std::vector<std::string> args, InFlight f, bool asking) {
    appendCommand(peer, args, f, asking);
    if (shard_) f.args = std::move(args);
    peer.inFlight.push_back(std::move(f));
  }

  // Queues `args` on `peer` and stamps `f` with its sending; the caller then adds `f` to what the
  // peer owes.
  void appendCommand(Peer& peer, const std::vector<std::string>& args, InFlight& f, bool asking) {
    const auto now = SteadyClock::now();
    if (asking) {
      peer.cmd->append({"ASKING"});
      peer.inFlight.push_back(InFlight{InFlight::Kind::kAsking, 0, {}, 0, 0, 0, now});
    }
    peer.cmd->append(args);
    f.sentAt = now;
    if (f.kind == InFlight::Kind::kWrite || f.kind == InFlight::Kind::kUpdateWrite) f.write = ++peer.writesSent;
  }

  bool waitsForReplicas() const { return options_.waitReplicas > 0 && !waitRefused_; }

  // One WAIT after the writes sent since the last: its answer confirms them all at once, so a
  // burst of writes costs one wait for the replicas, not one each. Only one is in flight at a
  // time: a primary without a replica holds each WAIT for its whole time-out, and the commands
  // sent behind several of them would wait for all of them in turn.
  void sendWait(Peer& peer) {
    peer.waiting = true;
    const auto timeout = std::min(options_.waitTimeout, options_.commandTimeout / 2);
    peer.cmd->append({"WAIT", std::to_string(options_.waitReplicas), std::to_string(timeout.count())});
    peer.inFlight.push_back(InFlight{InFlight::Kind::kWait, 0, {}, 0, 0, 0, SteadyClock::now()});
    peer.inFlight.back().write = peer.writesSent;
    peer.waitCovers = peer.writesSent;
  }

  void onWaitReply(Peer& peer, const InFlight& f, const RedisReply& reply) {
    peer.waiting = false;
    if (reply.isError()) {
      // A user set up before WAIT was granted: the primary holds the writes, which is all the
      // game can be told until scripts/redis-setup.sh runs again.
      waitRefused_ = true;
      if (!std::exchange(reportedWaitRefused_, true))
        log_.error("tree database: the server refused WAIT (" + printableServerText(reply.text) +
                   "); writes count as stored once the primary holds them, not its replicas, until the game's "
                   "user is set up again with scripts/redis-setup.sh");
      // Those waiting for it count as stored as well.
    } else if (reply.type != RedisReply::Type::kInteger || reply.integer < options_.waitReplicas) {
      // Not yet on enough replicas: they stay unconfirmed and the next flush asks again.
      if (!std::exchange(reportedShortWait_, true))
        log_.warning("tree database: " + std::to_string(peer.unreplicated.size()) + " writes to " + peer.where +
                     " are not on " + std::to_string(options_.waitReplicas) +
                     " replicas yet; the game counts them as stored once they are");
      peer.waitCovers = std::min(peer.waitCovers, f.write - 1);
      return;
    }
    reportedShortWait_ = false;
    // Every write answered before this reply was sent before the WAIT.
    std::deque<Unreplicated> confirmed;
    confirmed.swap(peer.unreplicated);
    for (const Unreplicated& w : confirmed) {
      if (w.update) updateStored(w.seq);
      else writeAnswered(w.seq, true, {});
    }
  }

  // A one-time read asks for the node's kept copy first (a node of one value, or missing, costs
  // qv_get no more than the plain read's first step would); without one it goes in plain commands.
  void sendRead(const Op& op) override {
    auto plain = std::make_shared<PlainRead>();
    plain->seq = op.seq;
    plain->path = op.path;
    ++plainReadsOpen_;
    if (!keptReads_) return sendPlainStep(plain, redisPlainReadCommands(plain->path));
    InFlight f{InFlight::Kind::kKeptRead, plain->seq, {}, 0, 0, 0, {}};
    f.plain = plain;
    sendCommand(plain->path.front(), redisKeptReadCommand(plain->path), std::move(f));
  }

  // The copy, or the plain way: when the node has none (yet), when the server refuses the call (out
  // of memory: qv_get may write) or when the copy is not in the functions' form.
  void onKeptReadReply(const std::shared_ptr<PlainRead>& plain, RedisReply& reply) {
    if (!reply.isError()) {
      if (auto result = parseRedisKept(reply, plain->path.size())) {
        closePlainRead(*plain);
        noteSkipped(result->skipped, joinPath(plain->path));
        return readAnswered(plain->seq, result->node);
      }
    } else if (reply.text.rfind("OOM", 0) != 0 && !std::exchange(reportedKeptRefused_, true)) {
      log_.warning("tree database: the server refused a read of a kept copy (" + printableServerText(reply.text) +
                   "); such reads go in plain commands");
    }
    sendPlainStep(plain, redisPlainReadCommands(plain->path));
  }

  bool holdsWrites() const override { return plainReadsOpen_ > 0; }

  // The step's commands stay with the read: its values step takes the places from them. One
  // server gets them as they are; a cluster keeps a copy of each, to send it where it is redirected.
  void sendPlainStep(const std::shared_ptr<PlainRead>& plain, const std::vector<std::vector<std::string>>& commands) {
    plain->replies.assign(commands.size(), RedisReply{});
    plain->expected = commands.size();
    plain->received = 0;
    for (size_t part = 0; part < commands.size(); ++part) {
      InFlight f{InFlight::Kind::kPlainRead, plain->seq, {}, 0, 0, 0, {}};
      f.plain = plain;
      f.part = part;
      if (shard_) {
        sendCommand(plain->path.front(), commands[part], std::move(f));
      } else {
        appendCommand(main_, commands[part], f, false);
        main_.inFlight.push_back(std::move(f));
      }
    }
  }

  // A step's replies may come in another order than its commands went when the cluster sends
  // one of them to another node.
  void onPlainReadReply(const std::shared_ptr<PlainRead>& plain, size_t part, RedisReply& reply) {
    if (part < plain->replies.size()) plain->replies[part] = std::move(reply);
    if (++plain->received < plain->expected) return;
    const auto refusal = std::find_if(plain->replies.begin(), plain->replies.end(),
                                      [](const RedisReply& r) { return r.isError(); });
    const std::string refused = refusal == plain->replies.end() ? "" : printableServerText(refusal->text);
    RedisPlainReadStep step = plain->first ? redisPlainReadValues(std::move(*plain->first), std::move(plain->replies))
                                           : redisPlainReadFirst(plain->path, std::move(plain->replies));
    if (step.kind == RedisPlainReadStep::Kind::kValues) {
      plain->first = std::move(step);
      sendPlainStep(plain, plain->first->commands);
      closePlainRead(*plain);  // its last step is on its way: later writes may follow it
      return;
    }
    closePlainRead(*plain);
    const std::string path = joinPath(plain->path);
    if (step.kind == RedisPlainReadStep::Kind::kFallBack) {
      if (!refused.empty() && !reportedPlainRefused_) {
        reportedPlainRefused_ = true;
        log_.warning("tree database: the server refused a read in plain commands (" + refused +
                     "); reads go through the tree functions, at a higher cost to the server, until the game's "
                     "user is set up again with scripts/redis-setup.sh");
      }
      // Written between the steps, or a reply that is no answer: one qv_read, atomic, instead.
      sendCommand(plain->path.front(), redisReadCommand(plain->path),
                  InFlight{InFlight::Kind::kRead, plain->seq, path, plain->path.size(), 0, 0, {}});
      return;
    }
    InFlight f{InFlight::Kind::kRead, plain->seq, path, plain->path.size(), 0, 0, SteadyClock::now()};
    onCommandReply(main_, f, step.reply);
  }

  void closePlainRead(PlainRead& plain) {
    if (!std::exchange(plain.open, false)) return;
    if (plainReadsOpen_ > 0 && --plainReadsOpen_ == 0) pump();
  }

  // A listener's read waits at the head of the queue until its channel is subscribed, so it sees
  // every write this device issued before the attach and none after.
  bool sendListen(uint64_t key, Listener& listener) override {
    const Channel& channel = channels_[listener.registration->path.front()];
    if (!channel.subscribed && !channel.otherSubscribed) return false;
    sendSync(key, listener);
    return true;
  }

  void sendUpdateRead(const Op& u) override {
    sendCommand(u.path.front(), redisReadCommand(u.path),
                InFlight{InFlight::Kind::kUpdateRead, u.seq, joinPath(u.path), u.path.size(), 0, 0, {}});
  }

  // Sent again as it was after a lost connection: the server knows it by its device and number.
  void sendUpdateWrite(const Op& u) override {
    const bool own = u.origin.writer.empty();
    sendCommand(u.path.front(),
                redisUpdateCommand(u.path, own ? device_ : u.origin.writer, own ? u.seq : u.origin.number, u.expected,
                                   u.value),
                InFlight{InFlight::Kind::kUpdateWrite, u.seq, joinPath(u.path), u.path.size(), 0, 0, {}});
  }

  // One PING on the subscription connection: once it is answered, the changes of every write
  // answered before have arrived too.
  void sendBarrier(std::shared_ptr<SettleWaiter> waiter, bool ok) override {
    main_.sub->append({"PING"});
    main_.subExpect.push_back(SubExpect{SubExpect::Kind::kPing, {}, std::move(waiter), ok, SteadyClock::now(), 0, 0});
  }

  void listenerAdded(uint64_t key, Listener& listener) override {
    syncs_[key];
    const std::string& top = listener.registration->path.front();
    Channel& channel = channels_[top];
    if (channel.name.empty()) {
      channel.name = redisNamesFor(top).channel;
      channelTops_[channel.name] = top;
    }
    ++channel.listeners;
    // A slot this client was told has moved: listened to on its node, not the primary.
    if (shard_) {
      const uint16_t slot = redisSlotOf(top);
      if (auto moved = moved_.find(slot); moved != moved_.end() && isOnline()) {
        channel.offMain = true;
        Peer& to = others_.at(moved->second.peer);
        followChannels(slot, to.endpoint, false);
        if (!isOnline()) return;
      }
    }
    reconcile(top);
  }

  void listenerRemoved(uint64_t key, const std::shared_ptr<ListenerRegistration>& registration) override {
    syncs_.erase(key);
    const std::string& top = registration->path.front();
    --channels_[top].listeners;
    reconcile(top);
  }

  void reconcile(const std::string& top) {
    auto it = channels_.find(top);
    if (it == channels_.end()) return;
    Channel& channel = it->second;
    const bool wanted = channel.listeners > 0 && !channel.offMain;
    if (!isOnline() || channel.inFlight) return;
    // Nobody listens any more: the connection of its own on another node goes (closing it ends
    // the subscription).
    if (channel.listeners == 0 && !channel.other.empty()) {
      others_.erase(channel.other);
      channel.other.clear();
      channel.otherSubscribed = false;
    }
    if (wanted == channel.subscribed) {
      if (!wanted && channel.listeners == 0) {
        channelTops_.erase(channel.name);
        channels_.erase(it);
      }
      return;
    }
    main_.sub->append({wanted ? "SSUBSCRIBE" : "SUNSUBSCRIBE", channel.name});
    channel.inFlight = true;
    main_.subExpect.push_back(SubExpect{wanted ? SubExpect::Kind::kSubscribe : SubExpect::Kind::kUnsubscribe, top,
                                   nullptr, true, SteadyClock::now(), 0, 0});
  }

  void sendSync(uint64_t key, Listener& listener) {
    Sync& sync = syncs_[key];
    sync.state = Sync::State::kSyncing;
    sync.buffered.clear();
    ++sync.generation;
    sendCommand(listener.registration->path.front(), redisReadCommand(listener.registration->path),
                InFlight{InFlight::Kind::kSync, 0, {}, 0, key, sync.generation, {}});
  }

  // The listened nodes of `slot` are listened to on the node at `at` as well, each on a
  // connection of its own (after ASKING while the slot is being moved there: a write that runs
  // there publishes there only), and read anew once they are.
  void followChannels(uint16_t slot, const RedisEndpoint& at, bool asking) {
    const std::string where = at.host + ":" + std::to_string(at.port);
    for (auto& [top, channel] : channels_) {
      if (channel.listeners == 0 || redisSlotOf(top) != slot) continue;
      const std::string key = where + " " + channel.name;
      if (channel.other == key) continue;
      if (!channel.other.empty()) others_.erase(channel.other);
      channel.other = key;
      channel.otherSubscribed = false;
      Peer& peer = others_[key];
      peer.endpoint = at;
      peer.where = where;
      std::string error;
      peer.sub = RedisConnection::open(at, options_.credentials, options_.connectTimeout, options_.commandTimeout, error);
      if (!peer.sub) return disconnect("can't reach " + where + ", which the cluster named (" + error + ")");
      const auto now = SteadyClock::now();
      if (asking) {
        peer.sub->append({"ASKING"});
        peer.subExpect.push_back(SubExpect{SubExpect::Kind::kAsking, top, nullptr, true, now, 0, 0});
      }
      peer.sub->append({"SSUBSCRIBE", channel.name});
      peer.subExpect.push_back(SubExpect{SubExpect::Kind::kSubscribe, top, nullptr, true, now, 0, 0});
    }
  }

  // The node at `at`, connected for commands; nullptr when it can't be reached (the link then
  // starts over).
  Peer* commandPeer(const RedisRedirect& at) {
    const std::string where = at.host + ":" + std::to_string(at.port);
    if (where == main_.where) return &main_;
    Peer& peer = others_[where];
    if (!peer.cmd) {
      peer.endpoint = options_.endpoint;  // TLS and its CA as given
      peer.endpoint.host = at.host;
      peer.endpoint.port = at.port;
      peer.where = where;
      std::string error;
      peer.cmd = RedisConnection::open(peer.endpoint, options_.credentials, options_.connectTimeout,
                                       options_.commandTimeout, error);
      if (!peer.cmd) {
        disconnect("can't reach " + where + ", which the cluster named (" + error + ")");
        return nullptr;
      }
    }
    return &peer;
  }

  // A node that does not serve the command's slot (now):
  // - ASK: the slot is being moved and this command's keys have gone: it goes to the node named,
  //   after ASKING, this once. The slot's next commands still go to the primary first, so they
  //   reach the new node in their order.
  // - MOVED: the slot is the named node's now: this command and the slot's next go there (once
  //   the primary owes no more of them), and the cluster's map is learnt anew for the slots this
  //   client has not used yet.
  // - TRYAGAIN: the keys are between the two nodes (or a device's first write meets the move):
  //   the command, and every later one of the slot that is redirected, waits a moment and goes to
  //   the primary again, in their order.
  // Anything else (CLUSTERDOWN, ASK or MOVED from a node we were sent to): the link starts over,
  // asking the cluster where its shard is; the unanswered writes go again as second sends.
  void redirected(Peer& from, InFlight f, const RedisRedirect& redirect, const std::string& text) {
    const bool holding =
        std::any_of(held_.begin(), held_.end(), [&](const InFlight& h) { return h.slot == f.slot; });
    const bool fromMain = &from == &main_;
    if (f.slot >= 0 && (redirect.kind == RedisRedirect::Kind::kTryAgain ||
                        (holding && redirect.kind != RedisRedirect::Kind::kClusterDown))) {
      if (held_.empty()) retryAt_ = SteadyClock::now() + kTryAgainDelay;
      held_.push_back(std::move(f));
      return;
    }
    if (f.slot < 0 || !fromMain || redirect.kind == RedisRedirect::Kind::kClusterDown) {
      refreshShard_ = true;
      return disconnect("the cluster answered " + printableServerText(text));
    }
    const uint16_t slot = uint16_t(f.slot);
    Peer* to = commandPeer(redirect);
    if (!to) return;
    if (to == &main_) {
      refreshShard_ = true;
      return disconnect("the cluster answered " + printableServerText(text));
    }
    const bool ask = redirect.kind == RedisRedirect::Kind::kAsk;
    if (!ask) slotMoved(slot, *to);
    std::vector<std::string> args = std::move(f.args);
    appendTo(*to, std::move(args), std::move(f), ask);
    followChannels(slot, to->endpoint, ask);
    if (!ask && isOnline() && SteadyClock::now() - refreshedAt_ >= options_.reconnectDelay) {
      refreshedAt_ = SteadyClock::now();
      shard_(true);
    }
  }

  // The commands TRYAGAIN held go to the primary again, in their order.
  void retryHeld() {
    if (held_.empty() || !isOnline() || SteadyClock::now() < retryAt_) return;
    std::deque<InFlight> held;
    held.swap(held_);
    for (auto& f : held) {
      if (!isOnline()) return;
      std::vector<std::string> args = std::move(f.args);
      sendToSlot(std::move(args), std::move(f));
    }
  }

  void flushAll() {
    if (!isOnline()) return;
    std::string error;
    auto flush = [&](Peer& peer) {
      if (peer.cmd && waitsForReplicas() && !peer.waiting && peer.writesSent > peer.waitCovers) sendWait(peer);
      return (!peer.cmd || peer.cmd->flush(error)) && (!peer.sub || peer.sub->flush(error));
    };
    bool ok = flush(main_);
    for (auto& [key, peer] : others_) ok = ok && flush(peer);
    if (!ok) disconnect(error);
  }

  // ---- replies -------------------------------------------------------------------------------

  // A lost link takes `peer` with it: nothing touches it once the client is offline.
  void readCommands(Peer& peer) {
    std::vector<RedisReply> replies;
    std::string error;
    const bool ok = peer.cmd->receive(replies, error);
    for (auto& reply : replies) {
      if (!isOnline()) break;
      if (peer.inFlight.empty()) {
        disconnect("the server sent a reply nobody asked for");
        break;
      }
      InFlight f = std::move(peer.inFlight.front());
      peer.inFlight.pop_front();
      if (&peer == &main_ && f.slot >= 0) {
        auto moved = moved_.find(uint16_t(f.slot));
        if (moved != moved_.end() && moved->second.onMain > 0) --moved->second.onMain;
      }
      if (f.kind == InFlight::Kind::kAsking) {
        if (reply.isError()) disconnect("the cluster refused ASKING (" + printableServerText(reply.text) + ")");
        continue;
      }
      if (shard_ && reply.isError()) {
        if (auto redirect = parseRedisRedirect(reply.text)) {
          redirected(peer, std::move(f), *redirect, reply.text);
          continue;
        }
      }
      onCommandReply(peer, f, reply);
    }
    if (!ok) disconnect(error);
  }

  static std::string why(const RedisReply& reply) {
    return reply.isError() ? printableServerText(reply.text) : std::string("unreadable reply");
  }

  void onCommandReply(Peer& peer, InFlight& f, RedisReply& reply) {
    switch (f.kind) {
      case InFlight::Kind::kAsking:
      case InFlight::Kind::kProbe:
        return;
      case InFlight::Kind::kWrite:
        if (!reply.isError() && waitsForReplicas()) return peer.unreplicated.push_back({false, f.seq});
        writeAnswered(f.seq, !reply.isError(), reply.isError() ? printableServerText(reply.text) : std::string());
        return;
      case InFlight::Kind::kWait:
        return onWaitReply(peer, f, reply);
      case InFlight::Kind::kRead: {
        auto result = reply.isError() ? std::nullopt : parseRedisRead(std::move(reply), f.keys);
        if (!result) return readFailed(f.seq, why(reply));
        noteSkipped(result->skipped, f.path);
        return readAnswered(f.seq, result->node);
      }
      case InFlight::Kind::kUpdateRead:
      case InFlight::Kind::kUpdateWrite:
        return onUpdateReply(peer, f, reply);
      case InFlight::Kind::kKeptRead:
        return onKeptReadReply(f.plain, reply);
      case InFlight::Kind::kPlainRead:
        return onPlainReadReply(f.plain, f.part, reply);
      case InFlight::Kind::kSync: {
        auto it = listeners().find(f.listener);
        if (it == listeners().end() || syncs_[f.listener].generation != f.generation) return;
        const TreePath& at = it->second.registration->path;
        auto result = reply.isError() ? std::nullopt : parseRedisRead(std::move(reply), at.size());
        if (!result) {
          // The node can't be read now (refused, too large, odd data): the listener keeps what it
          // saw and tries again with the next change or reconnection.
          log_.error("tree database: reading the listened node " + joinPath(at) + " failed: " + why(reply));
          Sync& sync = syncs_[f.listener];
          sync.state = Sync::State::kSynced;
          sync.buffered.clear();
          listenerAttached(it->second);
          return;
        }
        noteSkipped(result->skipped, joinPath(at));
        synced(it->first, it->second, result->revision, result->node);
        return;
      }
    }
  }

  void onUpdateReply(Peer& peer, InFlight& f, const RedisReply& reply) {
    if (reply.isError()) return updateRefused(f.seq, printableServerText(reply.text));
    const size_t keys = f.keys;
    if (f.kind == InFlight::Kind::kUpdateRead) {
      auto read = parseRedisRead(reply, keys);
      if (!read) return updateFailed(f.seq, "unreadable reply");
      noteSkipped(read->skipped, f.path);
      return updateRead(f.seq, read->node);
    }
    if (reply.type == RedisReply::Type::kArray) {
      auto changed = parseRedisChanged(reply, keys);
      if (!changed) return updateFailed(f.seq, "unreadable reply");
      noteSkipped(changed->skipped, f.path);
      return updateRead(f.seq, changed->node);
    }
    // Stored now, or when it was sent before. Waiting for its replicas holds back none of the
    // client's later operations: they follow it on this connection, and a WAIT confirms them in
    // that order.
    if (waitsForReplicas()) {
      peer.unreplicated.push_back({true, f.seq});
      return updateApplied(f.seq);
    }
    updateStored(f.seq);
  }

  void synced(uint64_t key, Listener& listener, uint64_t revision, const NodePtr& node) {
    deliver(listener, node);  // also what changed while offline
    Sync& sync = syncs_[key];
    sync.revision = revision;
    sync.readRevision = revision;
    sync.lagOver = false;
    sync.state = Sync::State::kSynced;
    // Changes published before the read may still be on their way on the subscription
    // connection; once this ping is answered they have all arrived.
    main_.sub->append({"PING"});
    main_.subExpect.push_back(SubExpect{SubExpect::Kind::kPing, {}, nullptr, true, SteadyClock::now(), key, sync.generation});
    std::vector<TreeChange> buffered;
    buffered.swap(sync.buffered);
    for (const auto& change : buffered) {
      if (sync.state != Sync::State::kSynced) break;
      onChange(key, listener, change);
    }
    listenerAttached(listener);
  }

  void readSubscriptions(Peer& peer) {
    std::vector<RedisReply> replies;
    std::string error;
    const bool ok = peer.sub->receive(replies, error);
    if (&peer == &main_ && !replies.empty()) lastHeard_ = SteadyClock::now();
    for (auto& reply : replies) {
      if (!isOnline()) break;
      onSubscriptionReply(peer, reply);
    }
    if (!ok) disconnect(error);
  }

  // The slot MOVED names another node for: its commands go there from now on, in their order.
  void slotMoved(uint16_t slot, const Peer& to) {
    Moved& moved = moved_[slot];
    moved.peer = to.where;
    moved.onMain = size_t(std::count_if(main_.inFlight.begin(), main_.inFlight.end(),
                                        [&](const InFlight& g) { return g.slot == int(slot); }));
  }

  void onSubscriptionReply(Peer& peer, const RedisReply& reply) {
    const bool isArray = reply.type == RedisReply::Type::kArray && !reply.elements.empty();
    const std::string& kind = isArray ? reply.elements[0].text : reply.text;
    if (isArray && kind == "smessage") {
      if (reply.elements.size() == 3 && reply.elements[1].type == RedisReply::Type::kString &&
          reply.elements[2].type == RedisReply::Type::kString)
        onMessage(reply.elements[1].text, reply.elements[2].text);
      return;
    }
    const bool isMain = &peer == &main_;
    // A cluster node that stops serving a channel's slot ends its subscription unasked.
    const bool unasked = isArray && kind == "sunsubscribe" &&
                         (peer.subExpect.empty() || peer.subExpect.front().kind != SubExpect::Kind::kUnsubscribe);
    if (unasked && isMain && shard_ && reply.elements.size() >= 2) {
      // The slot's move is over: a channel listened to on the node it went to goes on there.
      auto top = channelTops_.find(reply.elements[1].text);
      auto channel = top == channelTops_.end() ? channels_.end() : channels_.find(top->second);
      if (channel != channels_.end() && !channel->second.other.empty()) {
        channel->second.subscribed = false;
        channel->second.offMain = true;
        return;
      }
    }
    if (isMain && shard_ && reply.isError() && !peer.subExpect.empty() &&
        peer.subExpect.front().kind == SubExpect::Kind::kSubscribe) {
      // A channel of a slot that moved for good (known after a lost connection): listened to,
      // and its commands sent, where the slot is now.
      const auto redirect = parseRedisRedirect(reply.text);
      if (redirect && redirect->kind == RedisRedirect::Kind::kMoved) {
        const SubExpect expected = std::move(peer.subExpect.front());
        peer.subExpect.pop_front();
        auto channel = channels_.find(expected.top);
        if (channel == channels_.end()) return;
        channel->second.inFlight = false;
        channel->second.offMain = true;
        Peer* to = commandPeer(*redirect);
        if (!to) return;
        if (to == &main_) return disconnect("the cluster answered " + printableServerText(reply.text));
        slotMoved(redirect->slot, *to);
        followChannels(redirect->slot, to->endpoint, false);
        if (isOnline()) reconcile(expected.top);
        return;
      }
    }
    if (reply.isError() || peer.subExpect.empty() || unasked) {
      if (shard_) refreshShard_ = true;
      disconnect("the subscription connection answered " + printableServerText(reply.isError() ? reply.text : kind));
      return;
    }
    SubExpect expected = std::move(peer.subExpect.front());
    peer.subExpect.pop_front();
    switch (expected.kind) {
      case SubExpect::Kind::kAsking:
        return;
      case SubExpect::Kind::kPing:
        if (expected.waiter) expected.waiter->signal(expected.ok);
        if (expected.listener) {
          auto it = syncs_.find(expected.listener);
          if (it != syncs_.end() && it->second.generation == expected.generation) it->second.lagOver = true;
        }
        return;
      case SubExpect::Kind::kSubscribe:
      case SubExpect::Kind::kUnsubscribe: {
        auto it = channels_.find(expected.top);
        if (it == channels_.end()) return;
        if (!isMain) {
          // Listened to where the node's writes now run: what was written there before is read.
          it->second.otherSubscribed = true;
          for (auto& [key, listener] : listeners())
            if (listener.registration->path.front() == expected.top) resync(key, listener);
          pump();
          return;
        }
        it->second.subscribed = expected.kind == SubExpect::Kind::kSubscribe;
        it->second.inFlight = false;
        reconcile(expected.top);
        pump();
        return;
      }
    }
  }

  void onMessage(const std::string& channelName, const std::string& payload) {
    auto top = channelTops_.find(channelName);
    if (top == channelTops_.end()) return;
    auto change = parseTreeChange(payload);
    // A change of another node on this node's channel is not the functions' either.
    if (change && change->path.front() != top->second) change.reset();
    for (auto& [key, listener] : listeners()) {
      if (listener.registration->path.front() != top->second) continue;
      if (!change) {
        // Not from the tree functions: read the node anew rather than trust the copy.
        resync(key, listener);
        continue;
      }
      onChange(key, listener, *change);
    }
  }

  void onChange(uint64_t key, Listener& listener, const TreeChange& change) {
    Sync& sync = syncs_[key];
    switch (sync.state) {
      case Sync::State::kWaiting: return;  // its read, still to be sent, will include it
      case Sync::State::kSyncing: sync.buffered.push_back(change); return;
      case Sync::State::kSynced: break;
    }
    if (change.revision <= sync.revision) {
      // Changes older than the read may still arrive until its fence is answered; any other
      // revision seen again, or going back, is not the functions' (their counter was written
      // around them): read the node anew.
      if (sync.lagOver || change.revision > sync.readRevision) resync(key, listener);
      return;
    }
    if (change.revision != sync.revision + 1) {
      resync(key, listener);  // a change went missing
      return;
    }
    deliver(listener, applyChange(listener.registration->path, listener.tree, change));
    sync.revision = change.revision;
  }

  void resync(uint64_t key, Listener& listener) {
    if (syncs_[key].state == Sync::State::kSynced && isOnline()) {
      syncs_[key].state = Sync::State::kWaiting;
      sendSync(key, listener);
    }
  }

  static NodePtr applyChange(const TreePath& at, const NodePtr& tree, const TreeChange& change) {
    if (isAtOrBelow(change.path, at))
      return withSubtree(tree, std::span<const std::string>(change.path).subspan(at.size()), change.value);
    if (isAtOrBelow(at, change.path))
      return subtree(change.value, std::span<const std::string>(at).subspan(change.path.size()));
    return tree;
  }

  // ---- state ---------------------------------------------------------------------------------

  const RedisTreeOptions options_;
  std::string where_;
  const int wakeFd_;
  const std::string device_;  // this client's name on the server's write records
  const ShardEndpoint shard_;
  bool refreshShard_ = false;  // the next attempt asks the cluster where the shard is first
  RedisEndpoint endpoint_;     // where the connection goes (on a cluster: the shard's primary)
  std::thread thread_;

  std::mutex inboxMutex_;
  std::vector<Op> inbox_;
  bool stopping_ = false;

  // Everything below belongs to the I/O thread.
  Peer main_;
  std::map<std::string, Peer> others_;  // on a cluster, by where (and the channel, for a channel's)
  std::map<uint16_t, Moved> moved_;
  std::deque<InFlight> held_;  // TRYAGAIN: sent to the primary again at retryAt_, in their order
  SteadyClock::time_point retryAt_;
  SteadyClock::time_point refreshedAt_;  // the cluster's map was last learnt anew after a MOVED
  SteadyClock::time_point probedAt_;     // the listened slots were last checked for a move
  SteadyClock::time_point nextAttempt_;
  SteadyClock::time_point lastHeard_;  // the subscription connection last said something
  std::map<uint64_t, Sync> syncs_;     // by listener
  std::map<std::string, Channel> channels_;  // by top-level key
  std::map<std::string, std::string> channelTops_;
  size_t plainReadsOpen_ = 0;  // plain reads whose last step is not sent yet
  bool reportedPlainRefused_ = false;
  bool keptReads_ = true;  // the server's functions keep copies for one-time reads
  bool reportedKeptRefused_ = false;
  bool waitRefused_ = false;
  bool reportedWaitRefused_ = false;
  bool reportedShortWait_ = false;
};

RedisTreeDatabase::RedisTreeDatabase(RedisTreeOptions options, MainThreadQueue& queue, Log& log, const Clock& clock)
    : RemoteTreeDatabase(std::make_shared<Link>(std::move(options), queue, log), queue, log, clock) {}

// ---- a Redis Cluster ---------------------------------------------------------------------------
// One Link per shard, made when the first operation on one of its slots comes. A shard is known
// by the lowest slot it serves, which stays its own when a replica takes over from its primary:
// the Link then finds the new primary on its next attempt. Operations issued before the slots are
// known (or while no primary serves their slot) wait here, in their order, and go to their Links
// once they are.
class RedisClusterTreeDatabase::Cluster final : public ListenerDetacher, public std::enable_shared_from_this<Cluster> {
 public:
  using Link = RedisTreeDatabase::Link;
  using Op = RemoteTreeClient::Op;

  Cluster(RedisTreeOptions options, MainThreadQueue& queue, Log& log, std::function<void()> noteDropped)
      : options_(std::move(options)), queue_(queue), log_(log), noteDropped_(std::move(noteDropped)),
        map_(nodesOf(options_), options_.credentials, options_.connectTimeout, options_.commandTimeout, log_) {
    linkOfSlot_.fill(-1);
  }

  void start() {
    thread_ = std::thread([self = shared_from_this()] { self->discover(); });
  }

  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wanted_.notify_all();
    routed_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::map<int, std::shared_ptr<Link>> links;
    {
      std::lock_guard lock(mutex_);
      links.swap(links_);
      for (auto& op : held_)
        if (op.registration) op.registration->active.store(false, std::memory_order_release);
      held_.clear();
    }
    for (auto& [shard, link] : links) link->stop();
  }

  void submit(Op op) {
    std::unique_lock lock(mutex_);
    if (held_.empty()) {
      if (std::shared_ptr<Link> link = linkFor(topOf(op))) {
        if (op.registration) attachedTo_[op.registration.get()] = link;
        lock.unlock();
        dispatch(*link, std::move(op));
        return;
      }
    }
    const bool isWrite = op.type == Op::Type::kWrite || op.type == Op::Type::kUpdate;
    if ((op.type == Op::Type::kRead && failedOnce_) || (isWrite && heldWrites_ >= options_.maxWaitingWrites)) {
      lock.unlock();
      if (isWrite) {
        log_.debug("tree database: dropped the write to " + joinPath(op.path) + ": too many writes wait for the cluster");
        noteDropped_();
      }
      refuse(std::move(op));
      return;
    }
    if (isWrite) ++heldWrites_;
    held_.push_back(std::move(op));
    refreshWanted_ = true;
    lock.unlock();
    wanted_.notify_all();
  }

  void detach(const std::shared_ptr<ListenerRegistration>& registration) override {
    std::unique_lock lock(mutex_);
    auto found = attachedTo_.find(registration.get());
    if (found == attachedTo_.end()) {
      // Still waiting for the cluster's slots: it never reaches a Link.
      std::erase_if(held_, [&](const Op& op) { return op.registration == registration; });
      return;
    }
    std::shared_ptr<Link> link = found->second.lock();
    attachedTo_.erase(found);
    lock.unlock();
    if (link) link->detach(registration);
  }

  // Waits for the operations still waiting for the cluster's slots (a settle), then asks every
  // Link in turn within what is left of `timeout`.
  enum class Wait { kSettle, kAnswers, kDeliveries };
  bool wait(Wait what, std::chrono::milliseconds timeout) {
    const bool settle = what == Wait::kSettle;
    const auto deadline = SteadyClock::now() + timeout;
    std::vector<std::shared_ptr<Link>> links;
    {
      std::unique_lock lock(mutex_);
      if (settle && !routed_.wait_until(lock, deadline, [&] { return held_.empty() || stopping_; })) return false;
      for (auto& [shard, link] : links_) links.push_back(link);
    }
    bool ok = true;
    for (auto& link : links) {
      const auto left = std::max(std::chrono::milliseconds(0),
                                 std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()));
      ok = (settle                          ? link->settle(left)
            : what == Wait::kAnswers ? link->awaitAnswers(left)
                                     : link->awaitDeliveries(left)) &&
           ok;
    }
    return ok;
  }

  bool online() {
    if (!map_.known()) return false;
    std::lock_guard lock(mutex_);
    for (auto& [shard, link] : links_)
      if (!link->online()) return false;
    return true;
  }

 private:
  static std::vector<RedisEndpoint> nodesOf(const RedisTreeOptions& options) {
    std::vector<RedisEndpoint> nodes{options.endpoint};
    nodes.insert(nodes.end(), options.clusterSeeds.begin(), options.clusterSeeds.end());
    return nodes;
  }

  // The top-level key an operation is on (a listener's is its registration's).
  static const std::string& topOf(const Op& op) {
    return op.registration ? op.registration->path.front() : op.path.front();
  }

  static void dispatch(Link& link, Op op) {
    switch (op.type) {
      case Op::Type::kWrite:
        return link.write(op.path, std::move(op.value), std::move(op.writeDone), std::move(op.origin));
      case Op::Type::kRead: return link.read(op.path, std::move(op.done));
      case Op::Type::kUpdate:
        return link.update(op.path, std::move(op.change), std::move(op.updateDone), std::move(op.origin));
      case Op::Type::kAttach: return link.listen(std::move(op.registration));
      default: return;
    }
  }

  // An operation that will not reach the cluster: a read fails, a write is not stored.
  void refuse(Op op) {
    if (op.done) queue_.post([done = std::move(op.done)] { done(std::nullopt); });
    if (op.updateDone) queue_.post([done = std::move(op.updateDone)] { done(UpdateResult{}); });
    if (op.writeDone) queue_.post([done = std::move(op.writeDone)] { done(false); });
  }

  // The Link of `top`'s shard, made when it is the first; nullptr while no primary is known to
  // serve its slot. Under mutex_.
  std::shared_ptr<Link> linkFor(const std::string& top) {
    // A slot stays with the client that first used it, which follows the slot when it moves to
    // another shard: one node's operations never pass each other between two clients.
    const uint16_t slot = redisSlotOf(top);
    if (linkOfSlot_[slot] < 0) linkOfSlot_[slot] = map_.shardOf(slot);
    const int shard = linkOfSlot_[slot];
    if (shard < 0) return nullptr;
    auto& link = links_[shard];
    if (!link) {
      std::weak_ptr<Cluster> self = weak_from_this();
      link = std::make_shared<Link>(options_, queue_, log_, [self, shard](bool refresh) -> std::optional<RedisEndpoint> {
        auto cluster = self.lock();
        if (!cluster) return std::nullopt;
        return cluster->primaryOf(shard, refresh);
      });
      link->start();
    }
    return link;
  }

  std::optional<RedisEndpoint> primaryOf(int shard, bool refresh) {
    if (refresh) map_.learn();
    return map_.primaryOf(shard);
  }

  // While operations wait for the slots: learns them, every reconnectDelay until they are known.
  void discover() {
    bool reported = false;
    while (true) {
      {
        std::unique_lock lock(mutex_);
        wanted_.wait(lock, [&] { return stopping_ || refreshWanted_; });
        if (stopping_) return;
        refreshWanted_ = false;
      }
      const bool learned = map_.learn();
      std::vector<std::pair<std::shared_ptr<Link>, Op>> routed;
      std::deque<Op> failed;
      {
        std::lock_guard lock(mutex_);
        std::deque<Op> waiting;
        waiting.swap(held_);
        heldWrites_ = 0;
        for (auto& op : waiting) {
          std::shared_ptr<Link> link = held_.empty() ? linkFor(topOf(op)) : nullptr;
          if (link) {
            if (op.registration) attachedTo_[op.registration.get()] = link;
            routed.emplace_back(std::move(link), std::move(op));
          } else if (op.type == Op::Type::kRead) {
            failed.push_back(std::move(op));
          } else {
            if (op.type == Op::Type::kWrite || op.type == Op::Type::kUpdate) ++heldWrites_;
            held_.push_back(std::move(op));
          }
        }
        failedOnce_ = !learned;
        // Handed over in their order before anything issued later can pass them.
        for (auto& [link, op] : routed) dispatch(*link, std::move(op));
        if (!held_.empty()) refreshWanted_ = true;
      }
      routed_.notify_all();
      for (auto& op : failed) refuse(std::move(op));
      if (!learned && !reported) {
        log_.warning("tree database: can't learn the Redis Cluster's slots from " + options_.endpoint.host + ":" +
                     std::to_string(options_.endpoint.port) + "; the game goes on offline and tries again every " +
                     std::to_string(options_.reconnectDelay.count()) + " ms");
        reported = true;
      }
      if (learned) reported = false;
      std::unique_lock lock(mutex_);
      if (refreshWanted_) wanted_.wait_for(lock, options_.reconnectDelay, [&] { return stopping_; });
    }
  }

  const RedisTreeOptions options_;
  MainThreadQueue& queue_;
  Log& log_;
  const std::function<void()> noteDropped_;
  RedisClusterMap map_;
  std::thread thread_;

  std::mutex mutex_;  // everything below
  std::condition_variable wanted_;  // the discovery thread: learn the slots, or stop
  std::condition_variable routed_;  // the waiting operations went to their Links
  bool stopping_ = false;
  bool refreshWanted_ = false;
  bool failedOnce_ = false;  // the last attempt to learn the slots failed: reads fail, as offline
  std::array<int, kRedisClusterSlots> linkOfSlot_;  // the shard whose client a used slot stays with
  std::map<int, std::shared_ptr<Link>> links_;  // by shard
  std::map<const ListenerRegistration*, std::weak_ptr<Link>> attachedTo_;
  std::deque<Op> held_;
  size_t heldWrites_ = 0;
};

RedisClusterTreeDatabase::RedisClusterTreeDatabase(RedisTreeOptions options, MainThreadQueue& queue, Log& log,
                                                   const Clock& clock)
    : TreeDatabase(queue, log, clock),
      cluster_(std::make_shared<Cluster>(std::move(options), queue, log, [this] { noteRefused(); })) {
  cluster_->start();
}

RedisClusterTreeDatabase::~RedisClusterTreeDatabase() { cluster_->stop(); }

bool RedisClusterTreeDatabase::doSettle(std::chrono::milliseconds timeout) {
  return cluster_->wait(Cluster::Wait::kSettle, timeout);
}

bool RedisClusterTreeDatabase::awaitAnswers(std::chrono::milliseconds timeout) {
  return cluster_->wait(Cluster::Wait::kAnswers, timeout);
}

bool RedisClusterTreeDatabase::awaitDeliveries(std::chrono::milliseconds timeout) {
  return cluster_->wait(Cluster::Wait::kDeliveries, timeout);
}

bool RedisClusterTreeDatabase::online() const { return cluster_->online(); }

void RedisClusterTreeDatabase::doWrite(const TreePath& path, NodePtr value, WriteDone done) {
  doWriteFor({}, path, std::move(value), std::move(done));  // no writer: this client's own
}

void RedisClusterTreeDatabase::doWriteFor(const WriteOrigin& origin, const TreePath& path, NodePtr value, WriteDone done) {
  RemoteTreeClient::Op op;
  op.type = RemoteTreeClient::Op::Type::kWrite;
  op.path = path;
  op.value = std::move(value);
  op.writeDone = std::move(done);
  op.origin = origin;
  cluster_->submit(std::move(op));
}

void RedisTreeDatabase::doConfirmWrittenFor(const WriteOrigin& origin, const TreePath& path, WriteDone done) {
  confirmThroughClient(origin, path, std::move(done));
}

void RedisClusterTreeDatabase::doConfirmWrittenFor(const WriteOrigin& origin, const TreePath& path, WriteDone done) {
  doWriteFor(origin, path, nullptr, std::move(done));
}

void RedisClusterTreeDatabase::doUpdateFor(const WriteOrigin& origin, const TreePath& path, UpdateFn change,
                                           UpdateDone done) {
  RemoteTreeClient::Op op;
  op.type = RemoteTreeClient::Op::Type::kUpdate;
  op.path = path;
  op.change = std::move(change);
  op.updateDone = std::move(done);
  op.origin = origin;
  cluster_->submit(std::move(op));
}

void RedisClusterTreeDatabase::doRead(const TreePath& path, ReadContinuation done) {
  RemoteTreeClient::Op op;
  op.type = RemoteTreeClient::Op::Type::kRead;
  op.path = path;
  op.done = std::move(done);
  cluster_->submit(std::move(op));
}

void RedisClusterTreeDatabase::doUpdate(const TreePath& path, UpdateFn change, UpdateDone done) {
  doUpdateFor({}, path, std::move(change), std::move(done));
}

ListenerHandle RedisClusterTreeDatabase::doListen(std::shared_ptr<ListenerRegistration> registration) {
  RemoteTreeClient::Op op;
  op.type = RemoteTreeClient::Op::Type::kAttach;
  op.registration = registration;
  cluster_->submit(std::move(op));
  return ListenerHandle(std::move(registration), cluster_);
}

}  // namespace quorvalle
