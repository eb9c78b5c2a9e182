#include "platform/treedb/redis_tree_database.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <utility>

namespace quorvalle {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A settle() call waiting on its own thread for the I/O thread.
// `ok` is false when a write it waited for did not reach the server.
class SettleWaiter {
 public:
  void signal(bool ok) {
    std::lock_guard lock(mutex_);
    if (done_) return;
    done_ = true;
    ok_ = ok;
    cv_.notify_all();
  }
  bool wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return done_; }) && ok_;
  }
  // Whether it was signalled, whatever it was told.
  bool signalled(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return done_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  bool ok_ = false;
};

// Roughly what a write costs to keep while it waits: its path and its leaves.
size_t writeBytes(const TreePath& path, const NodePtr& value) {
  size_t bytes = 64;
  for (const auto& key : path) bytes += key.size() + 1;
  const TreeMeasure m = measureTree(value);
  return bytes + m.bytes + 16 * m.leaves;
}

// One operation handed from a device thread to the I/O thread.
struct Op {
  enum class Type { kWrite, kRead, kAttach, kDetach, kSettle, kUpdate, kAnswers };
  Type type = Type::kWrite;
  uint64_t seq = 0;  // issue order
  TreePath path;
  NodePtr value;
  ReadContinuation done;
  std::shared_ptr<ListenerRegistration> registration;
  std::shared_ptr<SettleWaiter> waiter;
  size_t bytes = 0;  // kWrite, kUpdate: what it costs to keep while it waits
  bool again = false;  // kWrite: sent before, and the connection broke before the server answered
  WriteDone writeDone;  // kWrite, may be empty
  // kUpdate
  UpdateFn change;
  UpdateDone updateDone;
  int attempts = 0;
  std::vector<std::string> sent;  // the conditional write last sent; sent again as it is after a lost connection
};

// This client's name on the server's write records: random, new for every client, so issue
// numbers of an earlier run of the game never count against this one's.
std::string newDeviceId() {
  std::random_device random;
  std::string id;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) id += kHex[random() % 16];
  return id;
}

}  // namespace

class RedisTreeDatabase::Link final : public ListenerDetacher {
 public:
  Link(RedisTreeOptions options, MainThreadQueue& queue, Log& log)
      : options_(std::move(options)), queue_(queue), log_(log), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
        device_(newDeviceId()) {
    where_ = options_.endpoint.host + ":" + std::to_string(options_.endpoint.port);
  }
  ~Link() {
    if (wakeFd_ >= 0) close(wakeFd_);
  }

  void start() { thread_ = std::thread([this] { run(); }); }

  void stop() {
    {
      std::lock_guard lock(inboxMutex_);
      stopping_ = true;
    }
    wake();
    if (thread_.joinable()) thread_.join();
    // The device's client is gone: deliveries it already queued must not run either.
    for (auto& [key, listener] : listeners_) listener.registration->active.store(false, std::memory_order_release);
    std::lock_guard lock(inboxMutex_);
    for (auto& op : inbox_)
      if (op.registration) op.registration->active.store(false, std::memory_order_release);
  }

  void submit(Op op) {
    {
      std::lock_guard lock(inboxMutex_);
      op.seq = ++nextSeq_;
      inbox_.push_back(std::move(op));
    }
    wake();
  }

  void detach(const std::shared_ptr<ListenerRegistration>& registration) override {
    Op op;
    op.type = Op::Type::kDetach;
    op.registration = registration;
    submit(std::move(op));
  }

  bool online() const { return onlineFlag_.load(std::memory_order_acquire); }

 private:
  // A listener's synced copy of its node.
  struct Listener {
    std::shared_ptr<ListenerRegistration> registration;
    enum class State { kWaiting, kSyncing, kSynced } state = State::kWaiting;
    bool known = false;  // `tree` is what the listener last saw (false until the first read)
    NodePtr tree;
    uint64_t revision = 0;
    uint64_t readRevision = 0;        // the revision of the read `tree` was last built from
    bool lagOver = false;             // every change published before that read has arrived
    uint64_t generation = 0;          // tells the reply of the latest read from older ones
    std::vector<TreeChange> buffered;  // changes that arrived while its read was in flight
    uint64_t attachSeq = 0;            // the attach operation to finish when first synced
  };

  struct Channel {
    std::string name;
    size_t listeners = 0;
    bool subscribed = false;
    bool inFlight = false;  // a SSUBSCRIBE or SUNSUBSCRIBE awaits its reply
  };

  // Commands in issue order; a listener's read waits at the head until its channel is subscribed,
  // so it sees every write this device issued before the attach and none after. Writes stay here
  // while the server is away and are sent, in order, when it is back.
  struct Queued {
    enum class Kind { kWrite, kRead, kSync, kUpdate } kind;
    Op op;                  // kWrite, kRead, kUpdate
    uint64_t listener = 0;  // kSync
  };

  struct InFlight {
    enum class Kind { kWrite, kRead, kSync, kUpdateRead, kUpdateWrite } kind;
    uint64_t seq = 0;
    Op op;  // kWrite: kept until the server confirms it, to send again after a lost connection
    std::string path;
    ReadContinuation done;
    uint64_t listener = 0;
    uint64_t generation = 0;
    SteadyClock::time_point sentAt;
  };

  // What the subscription connection owes us, in order.
  struct SubExpect {
    enum class Kind { kSubscribe, kUnsubscribe, kPing } kind;
    std::string top;
    std::shared_ptr<SettleWaiter> waiter;
    bool ok = true;  // what the waiter is told
    SteadyClock::time_point sentAt;
    uint64_t listener = 0;  // a fence: its answer means `listener` has had every change older than its read
    uint64_t generation = 0;
  };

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
      if (!online_ && !stopping && SteadyClock::now() >= nextAttempt_) tryConnect();
      for (Op& op : takeInbox(stopping)) accept(std::move(op));
      pump();
      keepAlive();
      flushAll();
      if (stopping) break;
      waitForWork();
      checkSilence();
    }
    finishOnQuit();
  }

  // The oldest reply either connection still owes; time_point::max() when none.
  SteadyClock::time_point oldestOwed() const {
    auto oldest = SteadyClock::time_point::max();
    if (!inFlight_.empty()) oldest = std::min(oldest, inFlight_.front().sentAt);
    if (!subExpect_.empty()) oldest = std::min(oldest, subExpect_.front().sentAt);
    return oldest;
  }

  // A server that holds a reply longer than the command time-out is treated as gone: it may be
  // stopped or cut off, and only a new connection tells.
  void checkSilence() {
    if (!online_) return;
    const auto oldest = oldestOwed();
    if (oldest != SteadyClock::time_point::max() && SteadyClock::now() - oldest >= options_.commandTimeout)
      disconnect("no answer for " + std::to_string(options_.commandTimeout.count()) + " ms");
  }

  // An idle client pings now and then, so a server that went silent is noticed before the game
  // next needs it, and its listeners read their nodes anew once it answers.
  void keepAlive() {
    if (!online_ || !subExpect_.empty() || SteadyClock::now() - lastHeard_ < options_.commandTimeout) return;
    sub_->append({"PING"});
    subExpect_.push_back(SubExpect{SubExpect::Kind::kPing, {}, nullptr, true, SteadyClock::now(), 0, 0});
    lastHeard_ = SteadyClock::now();
  }

  void waitForWork() {
    pollfd fds[3] = {{wakeFd_, POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
    auto until = SteadyClock::time_point::max();
    if (online_) {
      fds[1].fd = cmd_->fd();
      fds[2].fd = sub_->fd();
      const auto oldest = oldestOwed();
      until = oldest == SteadyClock::time_point::max() ? lastHeard_ + options_.commandTimeout
                                                        : oldest + options_.commandTimeout;
    } else {
      until = nextAttempt_;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now());
    const int timeout = int(std::clamp<int64_t>(wait.count() + 1, 0, 60'000));
    if (poll(fds, 3, timeout) < 0) return;
    if (fds[0].revents) {
      uint64_t count = 0;
      [[maybe_unused]] ssize_t n = ::read(wakeFd_, &count, sizeof count);
    }
    if (online_ && fds[1].revents) readCommands();
    if (online_ && fds[2].revents) readSubscriptions();
  }

  void tryConnect() {
    std::string error;
    auto cmd = RedisConnection::open(options_.endpoint, options_.credentials, options_.connectTimeout,
                                     options_.commandTimeout, error);
    std::unique_ptr<RedisConnection> sub;
    if (cmd) {
      auto version = cmd->command(redisVersionCommand(), error);
      if (version && (version->isError() || version->text != kTreeFunctionsVersion)) {
        error = version->isError() ? "the tree functions are missing (" + version->text +
                                         "); load them with scripts/redis-setup.sh"
                                   : "the server's tree functions are version " + printableReply(version->text) +
                                         ", this game speaks " + std::string(kTreeFunctionsVersion);
        version.reset();
      }
      if (version)
        sub = RedisConnection::open(options_.endpoint, options_.credentials, options_.connectTimeout,
                                    options_.commandTimeout, error);
    }
    if (!sub) {
      const std::string line = "tree database: can't reach the Redis server at " + where_ + " (" + error +
                               "); the game goes on offline and tries again every " +
                               std::to_string(options_.reconnectDelay.count()) + " ms";
      if (!reportedOutage_) log_.warning(line);
      else log_.debug(line);
      reportedOutage_ = true;
      nextAttempt_ = SteadyClock::now() + options_.reconnectDelay;
      return;
    }
    cmd_ = std::move(cmd);
    sub_ = std::move(sub);
    online_ = true;
    lastHeard_ = SteadyClock::now();
    onlineFlag_.store(true, std::memory_order_release);
    if (reportedOutage_)
      log_.info("tree database: connected to " + where_ + " again; sending " + std::to_string(unsentWrites_) +
                " waiting writes and reading " + std::to_string(listeners_.size()) + " listened nodes anew");
    if (droppedWrites_)
      log_.error("tree database: " + std::to_string(droppedWrites_) +
                 " writes made while the server was away were dropped: too many were waiting");
    reportedOutage_ = false;
    reportedFull_ = false;
    droppedWrites_ = 0;
    // reconcile() may forget a channel nobody listens to any more: walk a copy of the names.
    std::vector<std::string> tops;
    tops.reserve(channels_.size());
    for (const auto& entry : channels_) tops.push_back(entry.first);
    for (const auto& top : tops) reconcile(top);
    // The waiting writes stay ahead, so each listener's read includes them.
    for (auto& [key, listener] : listeners_) {
      listener.state = Listener::State::kWaiting;
      outbox_.push_back(Queued{Queued::Kind::kSync, Op{}, key});
    }
  }

  void disconnect(const std::string& reason) {
    if (!online_) return;
    online_ = false;
    cmd_.reset();
    sub_.reset();
    // Writes the server has not confirmed go back to the head of the queue, in their order, and
    // are sent again when it is back (a write applied twice changes nothing the second time).
    std::deque<InFlight> lost;
    lost.swap(inFlight_);
    std::deque<Queued> again;
    for (auto& f : lost) {
      if (f.kind == InFlight::Kind::kWrite) {
        // The server may have applied it: its second send says so, and the server applies it
        // only if it did not (redis_tree_functions.lua, qv_put).
        // FIXME(the second send conditional on the node as this device last knew it): a write the
        // server never received still lands after whatever others wrote meanwhile, and one kept
        // unconfirmed for longer than the device record lasts (a day) lands again.
        f.op.again = true;
        again.push_back(Queued{Queued::Kind::kWrite, std::move(f.op), 0});
      }
      if (f.kind == InFlight::Kind::kRead) {
        failRead(std::move(f.done));
        complete(f.seq);
      }
    }
    // An update at work holds back everything issued after it: it goes on where it was (its
    // conditional write, if sent, is sent again as it was).
    if (update_) {
      again.push_back(Queued{Queued::Kind::kUpdate, std::move(*update_), 0});
      update_.reset();
    }
    for (auto& q : outbox_) {
      if (q.kind == Queued::Kind::kWrite || q.kind == Queued::Kind::kUpdate) {
        again.push_back(std::move(q));
      } else if (q.kind == Queued::Kind::kRead) {
        failRead(std::move(q.op.done));
        complete(q.op.seq);
      }
    }
    outbox_.swap(again);
    log_.warning("tree database: lost the connection to " + where_ + " (" + reason +
                 "); the game goes on offline, keeps " + std::to_string(unsentWrites_) +
                 " writes to send and tries again every " + std::to_string(options_.reconnectDelay.count()) + " ms");
    reportedOutage_ = true;
    // Whoever sees the game offline finds the outage in the log already.
    onlineFlag_.store(false, std::memory_order_release);
    std::deque<SubExpect> owed;
    owed.swap(subExpect_);
    for (auto& e : owed)
      if (e.waiter) e.waiter->signal(false);
    for (auto it = channels_.begin(); it != channels_.end();) {
      it->second.subscribed = false;
      it->second.inFlight = false;
      it = it->second.listeners ? std::next(it) : channels_.erase(it);
    }
    for (auto& [key, listener] : listeners_) {
      listener.state = Listener::State::kWaiting;
      listener.buffered.clear();
      if (listener.attachSeq) complete(std::exchange(listener.attachSeq, 0));
    }
    nextAttempt_ = SteadyClock::now() + options_.reconnectDelay;
    checkAnswers();  // offline, nothing more is answered
  }

  void finishOnQuit() {
    // Writes still waiting are the quit step's last words: give them a moment to land.
    const auto deadline = SteadyClock::now() + options_.quitGrace;
    while (online_ && unsentWrites_ > 0 && SteadyClock::now() < deadline) {
      pollfd fds[2] = {{cmd_->fd(), POLLIN, 0}, {sub_->fd(), POLLIN, 0}};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
      if (poll(fds, 2, int(std::max<int64_t>(1, left.count()))) <= 0) break;
      if (online_ && fds[0].revents) readCommands();
      if (online_ && fds[1].revents) readSubscriptions();
      pump();
      flushAll();
    }
    // Say what never reached the server, so a player's lost moves are at least in the log.
    std::vector<std::string> unsent;
    size_t unconfirmed = 0;
    for (const auto& f : inFlight_)
      if (f.kind == InFlight::Kind::kWrite || f.kind == InFlight::Kind::kUpdateWrite) {
        unsent.push_back(f.path);
        ++unconfirmed;
      }
    if (update_ && update_->sent.empty()) unsent.push_back(joinPath(update_->path));
    for (const auto& q : outbox_)
      if (q.kind == Queued::Kind::kWrite || q.kind == Queued::Kind::kUpdate) unsent.push_back(joinPath(q.op.path));
    if (!unsent.empty()) {
      log_.warning("tree database: the game quit with " + std::to_string(unsent.size()) +
                   " writes the server has not confirmed (" + std::to_string(unsent.size() - unconfirmed) +
                   (online_ ? " not sent yet)" : " not sent: the server was away)"));
      constexpr size_t kListed = 50;
      for (size_t i = 0; i < unsent.size() && i < kListed; ++i) log_.warning("tree database: not confirmed: " + unsent[i]);
      if (unsent.size() > kListed)
        log_.warning("tree database: and " + std::to_string(unsent.size() - kListed) + " more");
    }
    inFlight_.clear();
    outbox_.clear();
    for (auto& e : subExpect_)
      if (e.waiter) e.waiter->signal(false);
    for (auto& w : settleWaiting_) w.second->signal(false);
    for (auto& w : answerWaiting_) w.second->signal(false);
    update_.reset();
    cmd_.reset();
    sub_.reset();
  }

  // ---- operations ----------------------------------------------------------------------------

  void accept(Op op) {
    switch (op.type) {
      case Op::Type::kWrite:
      case Op::Type::kUpdate: {
        outstanding_.insert(op.seq);
        const size_t bytes = writeBytes(op.path, op.value);
        if (unsentWrites_ >= options_.maxWaitingWrites || unsentBytes_ + bytes > options_.maxWaitingBytes) {
          if (!reportedFull_)
            log_.error("tree database: " + std::to_string(unsentWrites_) +
                       " writes already wait for the server, as many as the game keeps; further writes are "
                       "dropped until it answers (the first: " + joinPath(op.path) + ")");
          else
            log_.debug("tree database: dropped the write to " + joinPath(op.path) + ": too many writes wait");
          reportedFull_ = true;
          ++droppedWrites_;
          // Drops between two settles make one range: a long outage costs no memory per drop.
          if (!failed_.empty() && failed_.back().second > lastSettleSeq_) failed_.back().second = op.seq;
          else failed_.emplace_back(op.seq, op.seq);
          if (op.updateDone) queue_.post([done = std::move(op.updateDone)] { done(UpdateResult{}); });
          if (op.writeDone) queue_.post([done = std::move(op.writeDone)] { done(false); });
          complete(op.seq);
          return;
        }
        op.bytes = bytes;
        ++unsentWrites_;
        unsentBytes_ += bytes;
        const auto kind = op.type == Op::Type::kUpdate ? Queued::Kind::kUpdate : Queued::Kind::kWrite;
        outbox_.push_back(Queued{kind, std::move(op), 0});
        return;
      }
      case Op::Type::kRead:
        outstanding_.insert(op.seq);
        if (!online_) {
          failRead(std::move(op.done));
          complete(op.seq);
          return;
        }
        outbox_.push_back(Queued{Queued::Kind::kRead, std::move(op), 0});
        return;
      case Op::Type::kAttach: {
        const uint64_t key = op.seq;
        Listener& listener = listeners_[key];
        listener.registration = op.registration;
        byRegistration_[op.registration.get()] = key;
        const std::string& top = op.registration->path.front();
        Channel& channel = channels_[top];
        if (channel.name.empty()) {
          channel.name = redisNamesFor(top).channel;
          channelTops_[channel.name] = top;
        }
        ++channel.listeners;
        if (!online_) return;  // it is read when the server is reached
        outstanding_.insert(op.seq);
        listener.attachSeq = op.seq;
        reconcile(top);
        outbox_.push_back(Queued{Queued::Kind::kSync, Op{}, key});
        return;
      }
      case Op::Type::kDetach: {
        auto found = byRegistration_.find(op.registration.get());
        if (found == byRegistration_.end()) return;
        const uint64_t key = found->second;
        byRegistration_.erase(found);
        auto it = listeners_.find(key);
        const std::string top = it->second.registration->path.front();
        if (it->second.attachSeq) complete(it->second.attachSeq);
        listeners_.erase(it);
        --channels_[top].listeners;
        reconcile(top);
        return;
      }
      case Op::Type::kSettle:
        lastSettleSeq_ = op.seq;
        settleWaiting_.emplace_back(op.seq, std::move(op.waiter));
        checkSettles();
        return;
      case Op::Type::kAnswers:
        answerWaiting_.emplace_back(op.seq, std::move(op.waiter));
        checkAnswers();
        return;
    }
  }

  void failRead(ReadContinuation done) {
    if (done) queue_.post([done = std::move(done)] { done(std::nullopt); });
  }

  void complete(uint64_t seq) {
    outstanding_.erase(seq);
    checkSettles();
    checkAnswers();
  }

  // An answers wait is done once every operation issued before it is, or at once while offline
  // (the waiting writes are not answers anyone waits for); online, the same PING as a settle's
  // brings in the changes those operations published.
  void checkAnswers() {
    while (!answerWaiting_.empty() &&
           (!online_ || outstanding_.empty() || *outstanding_.begin() > answerWaiting_.front().first)) {
      auto waiter = std::move(answerWaiting_.front().second);
      answerWaiting_.pop_front();
      if (online_) {
        sub_->append({"PING"});
        subExpect_.push_back(SubExpect{SubExpect::Kind::kPing, {}, std::move(waiter), true, SteadyClock::now(), 0, 0});
      } else {
        waiter->signal(true);
      }
    }
  }

  // A settle is done once every operation issued before it is (a write is done when the server
  // confirmed it, or when it was dropped); then one PING on the subscription connection makes
  // sure the changes of those writes have arrived too. It says false when a write issued before
  // it was dropped (and no earlier settle said so already).
  void checkSettles() {
    while (!settleWaiting_.empty() &&
           (outstanding_.empty() || *outstanding_.begin() > settleWaiting_.front().first)) {
      const uint64_t seq = settleWaiting_.front().first;
      auto waiter = std::move(settleWaiting_.front().second);
      settleWaiting_.pop_front();
      const bool ok = (failed_.empty() || failed_.front().first > seq) && (refused_.empty() || *refused_.begin() > seq);
      while (!failed_.empty() && failed_.front().second <= seq) failed_.pop_front();
      refused_.erase(refused_.begin(), refused_.upper_bound(seq));
      if (online_) {
        sub_->append({"PING"});
        subExpect_.push_back(SubExpect{SubExpect::Kind::kPing, {}, std::move(waiter), ok, SteadyClock::now(), 0, 0});
      } else {
        waiter->signal(ok);
      }
    }
  }

  void reconcile(const std::string& top) {
    auto it = channels_.find(top);
    if (it == channels_.end()) return;
    Channel& channel = it->second;
    const bool wanted = channel.listeners > 0;
    if (!online_ || channel.inFlight) return;
    if (wanted == channel.subscribed) {
      if (!wanted) {
        channelTops_.erase(channel.name);
        channels_.erase(it);
      }
      return;
    }
    sub_->append({wanted ? "SSUBSCRIBE" : "SUNSUBSCRIBE", channel.name});
    channel.inFlight = true;
    subExpect_.push_back(SubExpect{wanted ? SubExpect::Kind::kSubscribe : SubExpect::Kind::kUnsubscribe, top,
                                   nullptr, true, SteadyClock::now(), 0, 0});
  }

  void pump() {
    while (online_ && !update_ && !outbox_.empty()) {
      Queued& head = outbox_.front();
      if (head.kind == Queued::Kind::kUpdate) {
        update_ = std::move(head.op);
        outbox_.pop_front();
        sendUpdate();
        return;
      }
      if (head.kind == Queued::Kind::kSync) {
        auto it = listeners_.find(head.listener);
        if (it == listeners_.end()) {
          outbox_.pop_front();
          continue;
        }
        Listener& listener = it->second;
        const Channel& channel = channels_[listener.registration->path.front()];
        if (!channel.subscribed) return;  // the head waits for its subscription
        sendSync(head.listener, listener);
        outbox_.pop_front();
        continue;
      }
      Op op = std::move(head.op);
      const bool isWrite = head.kind == Queued::Kind::kWrite;
      outbox_.pop_front();
      InFlight f;
      f.seq = op.seq;
      f.path = joinPath(op.path);
      f.sentAt = SteadyClock::now();
      if (isWrite) {
        cmd_->append(redisPutCommand(op.path, device_, op.seq, op.again, op.value));
        f.kind = InFlight::Kind::kWrite;
        f.op = std::move(op);
      } else {
        cmd_->append(redisReadCommand(op.path));
        f.kind = InFlight::Kind::kRead;
        f.done = std::move(op.done);
      }
      inFlight_.push_back(std::move(f));
    }
  }

  // ---- the update at work ---------------------------------------------------------------------
  // It reads its node, works out its answer and sends it as a conditional write, which the
  // server stores only if the node is still what was read; otherwise the server's reply holds
  // the node as it is now, and the change runs again on that.

  void sendUpdate() {
    Op& u = *update_;
    InFlight f;
    f.seq = u.seq;
    f.path = joinPath(u.path);
    f.sentAt = SteadyClock::now();
    if (u.sent.empty()) {
      cmd_->append(redisReadCommand(u.path));
      f.kind = InFlight::Kind::kUpdateRead;
    } else {
      cmd_->append(u.sent);
      f.kind = InFlight::Kind::kUpdateWrite;
    }
    inFlight_.push_back(std::move(f));
  }

  void attemptUpdate(const NodePtr& now) {
    Op& u = *update_;
    const std::string path = joinPath(u.path);
    if (++u.attempts > kMaxUpdateAttempts) {
      log_.error("tree database: gave up the update of " + path + ": it was written by others " +
                 std::to_string(kMaxUpdateAttempts) + " times in a row meanwhile");
      return finishUpdate(false, nullptr);
    }
    // The conditional write carries the node as read: one that big can't travel in one request.
    const TreeMeasure m = measureTree(now);
    if (m.leaves > kMaxLeavesPerWrite || m.bytes > kMaxWriteBytes) {
      log_.error("tree database: refused the update of " + path + ": the node is larger than one write may be");
      return finishUpdate(false, nullptr);
    }
    const std::optional<TreeValue> answer = u.change(TreeSnapshot(u.path.back(), now));
    if (!answer) return finishUpdate(true, now);
    NodePtr value = answer->toNode();
    const std::string problem = TreeDatabase::writeProblem(value, u.path.size());
    if (!problem.empty()) {
      log_.error("tree database: refused the update of " + path + ": " + problem);
      return finishUpdate(false, nullptr);
    }
    if (sameTree(value, now)) return finishUpdate(true, now);
    u.sent = redisUpdateCommand(u.path, device_, u.seq, now, value);
    u.value = std::move(value);
    sendUpdate();
  }

  void finishUpdate(bool stored, NodePtr value) {
    Op u = std::move(*update_);
    update_.reset();
    --unsentWrites_;
    unsentBytes_ -= std::min(unsentBytes_, u.bytes);
    if (!stored) refused_.insert(u.seq);
    queue_.post([done = std::move(u.updateDone), result = UpdateResult{stored, TreeSnapshot(u.path.back(), std::move(value))}] {
      done(result);
    });
    complete(u.seq);
    pump();
  }

  void onUpdateReply(InFlight& f, const RedisReply& reply) {
    if (!update_ || update_->seq != f.seq) return;
    const size_t keys = update_->path.size();
    if (reply.isError()) {
      log_.error("tree database: the server refused the update of " + f.path + ": " + printableReply(reply.text));
      return finishUpdate(false, nullptr);
    }
    if (f.kind == InFlight::Kind::kUpdateRead) {
      auto read = parseRedisRead(reply, keys);
      if (!read) {
        log_.error("tree database: the update of " + f.path + " failed: unreadable reply");
        return finishUpdate(false, nullptr);
      }
      noteSkipped(read->skipped, f.path);
      return attemptUpdate(read->node);
    }
    if (reply.type == RedisReply::Type::kArray) {
      auto changed = parseRedisChanged(reply, keys);
      if (!changed) {
        log_.error("tree database: the update of " + f.path + " failed: unreadable reply");
        return finishUpdate(false, nullptr);
      }
      noteSkipped(changed->skipped, f.path);
      return attemptUpdate(changed->node);
    }
    finishUpdate(true, update_->value);  // stored now, or when it was sent before
  }

  void sendSync(uint64_t key, Listener& listener) {
    listener.state = Listener::State::kSyncing;
    listener.buffered.clear();
    ++listener.generation;
    cmd_->append(redisReadCommand(listener.registration->path));
    InFlight f;
    f.kind = InFlight::Kind::kSync;
    f.listener = key;
    f.generation = listener.generation;
    f.sentAt = SteadyClock::now();
    inFlight_.push_back(std::move(f));
  }

  void flushAll() {
    if (!online_) return;
    std::string error;
    if (!cmd_->flush(error) || !sub_->flush(error)) disconnect(error);
  }

  // ---- replies -------------------------------------------------------------------------------

  void readCommands() {
    std::vector<RedisReply> replies;
    std::string error;
    const bool ok = cmd_->receive(replies, error);
    for (auto& reply : replies) {
      if (!online_) break;
      if (inFlight_.empty()) {
        disconnect("the server sent a reply nobody asked for");
        break;
      }
      InFlight f = std::move(inFlight_.front());
      inFlight_.pop_front();
      onCommandReply(f, reply);
    }
    if (!ok) disconnect(error);
  }

  void onCommandReply(InFlight& f, const RedisReply& reply) {
    switch (f.kind) {
      case InFlight::Kind::kWrite:
        if (reply.isError()) {
          log_.error("tree database: the server refused the write to " + f.path + ": " + printableReply(reply.text));
          refused_.insert(f.seq);
        }
        if (f.op.writeDone) queue_.post([done = std::move(f.op.writeDone), stored = !reply.isError()] { done(stored); });
        --unsentWrites_;
        unsentBytes_ -= std::min(unsentBytes_, f.op.bytes);
        complete(f.seq);
        return;
      case InFlight::Kind::kRead: {
        auto result = reply.isError() ? std::nullopt : parseRedisRead(reply, f.op.path.size());
        if (!result) {
          log_.error("tree database: the read of " + f.path + " failed: " +
                     (reply.isError() ? printableReply(reply.text) : std::string("unreadable reply")));
          failRead(std::move(f.done));
        } else {
          noteSkipped(result->skipped, f.path);
          TreeSnapshot snapshot(f.path.substr(f.path.rfind('/') + 1), result->node);
          queue_.post([done = std::move(f.done), snapshot = std::move(snapshot)] { done(snapshot); });
        }
        complete(f.seq);
        return;
      }
      case InFlight::Kind::kUpdateRead:
      case InFlight::Kind::kUpdateWrite:
        onUpdateReply(f, reply);
        return;
      case InFlight::Kind::kSync: {
        auto it = listeners_.find(f.listener);
        if (it == listeners_.end() || it->second.generation != f.generation) return;
        const TreePath& at = it->second.registration->path;
        auto result = reply.isError() ? std::nullopt : parseRedisRead(reply, at.size());
        if (!result) {
          // The node can't be read now (refused, too large, odd data): the listener keeps what it
          // saw and tries again with the next change or reconnection.
          log_.error("tree database: reading the listened node " + joinPath(at) + " failed: " +
                     (reply.isError() ? printableReply(reply.text) : std::string("unreadable reply")));
          it->second.state = Listener::State::kSynced;
          it->second.buffered.clear();
          if (it->second.attachSeq) complete(std::exchange(it->second.attachSeq, 0));
          return;
        }
        noteSkipped(result->skipped, joinPath(at));
        synced(it->first, it->second, result->revision, result->node);
        return;
      }
    }
  }

  void noteSkipped(size_t skipped, const std::string& path) {
    if (skipped)
      log_.warning("tree database: " + std::to_string(skipped) + " unreadable values under " + path + " were left out");
  }

  void synced(uint64_t key, Listener& listener, uint64_t revision, const NodePtr& node) {
    if (listener.known)
      postChangeEvents(listener.registration, listener.tree, node);  // what changed while offline
    else
      postAttachEvents(listener.registration, node);
    listener.known = true;
    listener.tree = node;
    listener.revision = revision;
    listener.readRevision = revision;
    listener.lagOver = false;
    listener.state = Listener::State::kSynced;
    // Changes published before the read may still be on their way on the subscription
    // connection; once this ping is answered they have all arrived.
    sub_->append({"PING"});
    subExpect_.push_back(
        SubExpect{SubExpect::Kind::kPing, {}, nullptr, true, SteadyClock::now(), key, listener.generation});
    std::vector<TreeChange> buffered;
    buffered.swap(listener.buffered);
    for (const auto& change : buffered) {
      if (listener.state != Listener::State::kSynced) break;
      onChange(key, listener, change);
    }
    if (listener.attachSeq) complete(std::exchange(listener.attachSeq, 0));
  }

  void readSubscriptions() {
    std::vector<RedisReply> replies;
    std::string error;
    const bool ok = sub_->receive(replies, error);
    if (!replies.empty()) lastHeard_ = SteadyClock::now();
    for (auto& reply : replies) {
      if (!online_) break;
      onSubscriptionReply(reply);
    }
    if (!ok) disconnect(error);
  }

  void onSubscriptionReply(const RedisReply& reply) {
    const bool isArray = reply.type == RedisReply::Type::kArray && !reply.elements.empty();
    const std::string& kind = isArray ? reply.elements[0].text : reply.text;
    if (isArray && kind == "smessage") {
      if (reply.elements.size() == 3 && reply.elements[1].type == RedisReply::Type::kString &&
          reply.elements[2].type == RedisReply::Type::kString)
        onMessage(reply.elements[1].text, reply.elements[2].text);
      return;
    }
    if (reply.isError() || subExpect_.empty()) {
      disconnect("the subscription connection answered " + printableReply(reply.isError() ? reply.text : kind));
      return;
    }
    SubExpect expected = std::move(subExpect_.front());
    subExpect_.pop_front();
    switch (expected.kind) {
      case SubExpect::Kind::kPing:
        if (expected.waiter) expected.waiter->signal(expected.ok);
        if (expected.listener) {
          auto it = listeners_.find(expected.listener);
          if (it != listeners_.end() && it->second.generation == expected.generation) it->second.lagOver = true;
        }
        return;
      case SubExpect::Kind::kSubscribe:
      case SubExpect::Kind::kUnsubscribe: {
        auto it = channels_.find(expected.top);
        if (it == channels_.end()) return;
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
    for (auto& [key, listener] : listeners_) {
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
    switch (listener.state) {
      case Listener::State::kWaiting: return;  // its read, still to be sent, will include it
      case Listener::State::kSyncing: listener.buffered.push_back(change); return;
      case Listener::State::kSynced: break;
    }
    if (change.revision <= listener.revision) {
      // Changes older than the read may still arrive until its fence is answered; any other
      // revision seen again, or going back, is not the functions' (their counter was written
      // around them): read the node anew.
      if (listener.lagOver || change.revision > listener.readRevision) resync(key, listener);
      return;
    }
    if (change.revision != listener.revision + 1) {
      resync(key, listener);  // a change went missing
      return;
    }
    const NodePtr after = applyChange(listener.registration->path, listener.tree, change);
    postChangeEvents(listener.registration, listener.tree, after);
    listener.tree = after;
    listener.revision = change.revision;
  }

  void resync(uint64_t key, Listener& listener) {
    if (listener.state == Listener::State::kSynced && online_) {
      listener.state = Listener::State::kWaiting;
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

  // Server texts go to the log with their control characters spelled out and their length capped.
  static std::string printableReply(std::string_view text) {
    std::string out;
    for (unsigned char c : text.substr(0, 200)) {
      if (c < 0x20 || c == 0x7F) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
        out += buf;
      } else {
        out += char(c);
      }
    }
    if (text.size() > 200) out += "...";
    return out;
  }

  // ---- state ---------------------------------------------------------------------------------

  const RedisTreeOptions options_;
  MainThreadQueue& queue_;
  Log& log_;
  std::string where_;
  const int wakeFd_;
  const std::string device_;
  std::thread thread_;
  std::atomic<bool> onlineFlag_{false};

  std::mutex inboxMutex_;
  std::vector<Op> inbox_;
  uint64_t nextSeq_ = 0;
  bool stopping_ = false;

  // Everything below belongs to the I/O thread.
  std::unique_ptr<RedisConnection> cmd_;
  std::unique_ptr<RedisConnection> sub_;
  bool online_ = false;
  bool reportedOutage_ = false;
  bool reportedFull_ = false;
  SteadyClock::time_point nextAttempt_;
  SteadyClock::time_point lastHeard_;  // the subscription connection last said something
  size_t unsentWrites_ = 0;            // writes not confirmed by the server (queued or in flight)
  size_t unsentBytes_ = 0;
  size_t droppedWrites_ = 0;           // dropped at the bound during this outage
  std::map<uint64_t, Listener> listeners_;  // by attach order
  std::map<const ListenerRegistration*, uint64_t> byRegistration_;
  std::map<std::string, Channel> channels_;  // by top-level key
  std::map<std::string, std::string> channelTops_;
  std::deque<Queued> outbox_;
  std::deque<InFlight> inFlight_;
  std::deque<SubExpect> subExpect_;
  std::set<uint64_t> outstanding_;
  // Writes dropped and not yet reported by a settle, as ranges of issue numbers (none holds a
  // settle's number, since a settle starts a new range).
  std::deque<std::pair<uint64_t, uint64_t>> failed_;
  std::set<uint64_t> refused_;  // writes and updates the server refused, not yet reported by a settle
  std::optional<Op> update_;    // the update at work; nothing issued after it is sent meanwhile
  uint64_t lastSettleSeq_ = 0;
  std::deque<std::pair<uint64_t, std::shared_ptr<SettleWaiter>>> settleWaiting_;
  std::deque<std::pair<uint64_t, std::shared_ptr<SettleWaiter>>> answerWaiting_;
};

RedisTreeDatabase::RedisTreeDatabase(RedisTreeOptions options, MainThreadQueue& queue, Log& log, const Clock& clock)
    : TreeDatabase(queue, log, clock), link_(std::make_shared<Link>(std::move(options), queue, log)) {
  link_->start();
}

RedisTreeDatabase::~RedisTreeDatabase() { link_->stop(); }

bool RedisTreeDatabase::doSettle(std::chrono::milliseconds timeout) {
  auto waiter = std::make_shared<SettleWaiter>();
  Op op;
  op.type = Op::Type::kSettle;
  op.waiter = waiter;
  link_->submit(std::move(op));
  return waiter->wait(timeout);
}

bool RedisTreeDatabase::awaitAnswers(std::chrono::milliseconds timeout) {
  auto waiter = std::make_shared<SettleWaiter>();
  Op op;
  op.type = Op::Type::kAnswers;
  op.waiter = waiter;
  link_->submit(std::move(op));
  // A PING lost with the connection was given up on too.
  return waiter->signalled(timeout);
}

bool RedisTreeDatabase::online() const { return link_->online(); }

void RedisTreeDatabase::doWrite(const TreePath& path, NodePtr value, WriteDone done) {
  Op op;
  op.type = Op::Type::kWrite;
  op.path = path;
  op.value = std::move(value);
  op.writeDone = std::move(done);
  link_->submit(std::move(op));
}

void RedisTreeDatabase::doUpdate(const TreePath& path, UpdateFn change, UpdateDone done) {
  Op op;
  op.type = Op::Type::kUpdate;
  op.path = path;
  op.change = std::move(change);
  op.updateDone = std::move(done);
  link_->submit(std::move(op));
}

void RedisTreeDatabase::doRead(const TreePath& path, ReadContinuation done) {
  Op op;
  op.type = Op::Type::kRead;
  op.path = path;
  op.done = std::move(done);
  link_->submit(std::move(op));
}

ListenerHandle RedisTreeDatabase::doListen(std::shared_ptr<ListenerRegistration> registration) {
  Op op;
  op.type = Op::Type::kAttach;
  op.registration = registration;
  link_->submit(std::move(op));
  return ListenerHandle(std::move(registration), link_);
}

}  // namespace quorvalle
