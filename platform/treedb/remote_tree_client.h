// RemoteTreeClient: what a tree database client that reaches its store over a network keeps
// while the store is slow or away, whatever carries its messages. Both networked backends (Redis,
// redis_tree_database.h; the online service, service_tree_database.h) are one of these plus
// their transport.
//
// It numbers every operation in issue order, keeps the writes and updates the store has not
// confirmed (up to a bound in count and bytes; past it they are dropped with a log line), sends
// them again in their order after a lost connection, fails reads at once while the store is
// known to be away, runs the atomic update's read-change-conditional-write loop, keeps each
// listened node's last value and derives the listeners' events from one value to the next, and
// answers settle() and awaitAnswers() once everything issued before them is done.
//
// The transport (a class deriving from this one) owns the I/O thread and the connection. It
// hands operations over (handOver), sends what this client asks it to (the send* functions) and
// tells it what came back (the *Answered / update* functions) and when the connection came up or
// went down. Everything but submit(), the public operations and online() runs on its I/O thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "platform/main_thread_queue.h"
#include "platform/treedb/listener_registration.h"
#include "platform/treedb/tree_database.h"

namespace quorvalle {

// A settle() or awaitAnswers() call waiting on its own thread for the I/O thread. `ok` is false
// when a write it waited for did not reach the store.
class SettleWaiter {
 public:
  void signal(bool ok);
  bool wait(std::chrono::milliseconds timeout);
  // Whether it was signalled, whatever it was told.
  bool signalled(std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  bool ok_ = false;
};

// Server texts go to the log with their control characters spelled out and their length capped.
std::string printableServerText(std::string_view text);

// A name for one client, new on every start of the game: 32 random lowercase hex digits. The
// store tells a write sent again from a new one by this name and the write's issue number, so
// numbers of an earlier run never count against this one's.
std::string newClientRunId();

class RemoteTreeClient : public ListenerDetacher {
 public:
  struct Settings {
    std::string store;  // how the log names the far end: "the server", "the service"
    size_t maxWaitingWrites = 10'000;
    size_t maxWaitingBytes = 32u << 20;
    // True when the store itself tells a conditional write sent again after a lost connection
    // from a new one (it answers the first one's result); otherwise a resent update whose node
    // holds its answer counts as stored.
    bool storeKnowsResentUpdates = false;
  };

  // One operation handed from a device thread to the I/O thread.
  struct Op {
    enum class Type { kWrite, kRead, kAttach, kDetach, kSettle, kUpdate, kAnswers, kDeliveries };
    Type type = Type::kWrite;
    uint64_t seq = 0;  // issue order; the store's transport may use it as the request's number
    TreePath path;
    NodePtr value;  // kWrite; kUpdate: the answer last sent
    ReadContinuation done;
    std::shared_ptr<ListenerRegistration> registration;
    std::shared_ptr<SettleWaiter> waiter;
    size_t bytes = 0;    // kWrite, kUpdate: what it costs to keep while it waits
    bool again = false;  // sent before, and the connection broke before the store answered
    WriteOrigin origin;  // kWrite, kUpdate: whose write it is; no writer: this client's own
    WriteDone writeDone;  // kWrite, may be empty
    // kUpdate
    UpdateFn change;
    UpdateDone updateDone;
    int attempts = 0;
    bool conditionalSent = false;  // `expected` and `value` went out as a conditional write
    NodePtr expected;
  };

  // A listener's last value of its node.
  struct Listener {
    std::shared_ptr<ListenerRegistration> registration;
    bool known = false;  // `tree` is what the listener last saw (false until the first value)
    NodePtr tree;
    uint64_t attachSeq = 0;  // the attach operation, done once the store listens
  };

  RemoteTreeClient(Settings settings, MainThreadQueue& queue, Log& log);
  virtual ~RemoteTreeClient() = default;
  RemoteTreeClient(const RemoteTreeClient&) = delete;
  RemoteTreeClient& operator=(const RemoteTreeClient&) = delete;

  // The backend's operations, from any thread.
  bool settle(std::chrono::milliseconds timeout);
  bool awaitAnswers(std::chrono::milliseconds timeout);
  bool awaitDeliveries(std::chrono::milliseconds timeout);
  void write(const TreePath& path, NodePtr value, WriteDone done, WriteOrigin origin = {});
  void read(const TreePath& path, ReadContinuation done);
  void update(const TreePath& path, UpdateFn change, UpdateDone done, WriteOrigin origin = {});
  void listen(std::shared_ptr<ListenerRegistration> registration);
  void detach(const std::shared_ptr<ListenerRegistration>& registration) override;

  // Whether the I/O thread was online when it last looked. Any thread.
  bool online() const { return onlineFlag_.load(std::memory_order_acquire); }

 protected:
  // ---- the transport's side ------------------------------------------------------------------

  friend class RemoteTreeDatabase;
  // Starts the I/O thread, which connects at once.
  virtual void start() = 0;
  // Waits up to the transport's grace for the waiting writes, says in the log which the store did
  // not confirm, and ends the I/O thread. Continuations of reads still in flight are not called.
  virtual void stop() = 0;

  // Hands `op` (numbered already) to the I/O thread, which calls accept() with it; called with
  // the numbering lock held, so operations arrive in issue order.
  virtual void handOver(Op op) = 0;
  // Send one operation. The client keeps writes and reads until they are answered.
  virtual void sendWrite(const Op& op) = 0;
  virtual void sendRead(const Op& op) = 0;
  // Starts listening to the node of listener `key`; false when it can't go out yet (it stays at
  // the head of the queue and pump() tries again).
  virtual bool sendListen(uint64_t key, Listener& listener) = 0;
  // The update at work: its read, or its conditional write (`expected` to `value`).
  virtual void sendUpdateRead(const Op& update) = 0;
  virtual void sendUpdateWrite(const Op& update) = 0;
  // Online: tells `waiter` `ok` once the changes of everything answered before have arrived.
  virtual void sendBarrier(std::shared_ptr<SettleWaiter> waiter, bool ok) = 0;
  // A listener was attached (also while offline) or detached; the transport's own bookkeeping.
  virtual void listenerAdded(uint64_t, Listener&) {}
  virtual void listenerRemoved(uint64_t, const std::shared_ptr<ListenerRegistration>&) {}
  // True while the transport must not send writes or updates yet (a read it makes in steps must
  // not see this device's later writes); pump() is called again once it is false.
  virtual bool holdsWrites() const { return false; }
  // Online again: onlineAgain() first, then listenerRestarts() for each listener as it is queued
  // to listen anew.
  virtual void onlineAgain() {}
  virtual void listenerRestarts(uint64_t, Listener&) {}

  void submit(Op op);
  // A number from the same sequence as the operations' (for the transport's own requests).
  uint64_t nextNumber();

  void accept(Op op);
  // Sends what is queued, in order, while online and no update is at work.
  void pump();

  // The connection: being made (operations wait for it, as for a slow store), made, lost.
  void connecting();
  // `again` names the store for the log line "connected to ... again".
  void cameOnline(const std::string& again);
  // What the store did not answer is sent again (writes, updates) or fails (reads). `tell` logs
  // why, before anyone can see the client offline.
  void connectionLost(const std::function<void()>& tell);
  // Logs that the store can't be reached: as a warning when `always` or the first time in this
  // outage, else as a debug line.
  void tellOutage(const std::string& line, bool always);
  bool isOnline() const { return state_ == State::kOnline; }
  bool isConnecting() const { return state_ == State::kConnecting; }
  // Reads wait while a connection is being made; only a store known to be away fails them.
  bool reachable() const { return state_ != State::kOffline; }

  // What came back.
  void writeAnswered(uint64_t seq, bool stored, const std::string& reason);
  void readAnswered(uint64_t seq, NodePtr node);
  void readFailed(uint64_t seq, const std::string& why);
  // The update numbered `seq` (others are ignored): its node as read or as it is now (the change
  // runs on it), its conditional write stored, or it failed (logged as `why`).
  void updateRead(uint64_t seq, const NodePtr& now);
  void updateStored(uint64_t seq);
  // The update's conditional write is applied and waits only for the store's confirmation (its
  // replicas): what was issued after it goes out meanwhile, behind it on the same connection.
  void updateApplied(uint64_t seq);
  void updateFailed(uint64_t seq, const std::string& why);
  void updateRefused(uint64_t seq, const std::string& reason);
  // A listened node's value: the first gives the attach events, every later one the changes.
  void deliver(Listener& listener, NodePtr node);
  // The store listens to listener `key`'s node now: its attach operation is done.
  void listenerAttached(Listener& listener);
  void noteSkipped(size_t skipped, const std::string& path);

  // Quitting: stop taking writes, say what never reached the store, tell every waiter no.
  void stopTakingWrites() { quitting_ = true; }
  size_t unsentWrites() const { return unsentWrites_; }
  void reportUnconfirmed();
  void failWaiters();
  // Lets go of every operation still kept (their continuations are never called).
  void forgetOperations();
  // The device's client is gone: deliveries it already queued must not run either.
  void deactivateListeners();

  std::map<uint64_t, Listener>& listeners() { return listeners_; }
  const Settings& settings() const { return settings_; }
  MainThreadQueue& queue_;
  Log& log_;

 private:
  enum class State { kOffline, kConnecting, kOnline };

  // Hands the I/O thread a barrier of `type` and waits for it on this thread; `untilSignalled`:
  // a barrier given up on with the connection counts as passed too.
  bool awaitBarrier(Op::Type type, std::chrono::milliseconds timeout, bool untilSignalled);

  // The outbox holds writes, reads, updates and listens in issue order: a listen waits behind an
  // update at work like any operation, so its first value holds every write issued before it.
  struct Queued {
    enum class Kind { kWrite, kRead, kUpdate, kListen } kind;
    Op op;
    uint64_t listener = 0;
  };

  void drop(Op op);
  void failRead(ReadContinuation done);
  void complete(uint64_t seq);
  void checkAnswers();
  void checkSettles();
  void sendUpdate();
  void attemptUpdate(const NodePtr& now);
  void finishUpdate(bool stored, NodePtr value);
  void answerUpdate(Op u, bool stored, NodePtr value);
  bool isUpdateAtWork(uint64_t seq) const { return update_ && update_->seq == seq; }

  const Settings settings_;
  // Set by the backend before start(); runs on the I/O thread at each connection after the first.
  std::function<void()> reconnected_;
  std::atomic<bool> onlineFlag_{false};
  std::mutex issueMutex_;
  uint64_t nextSeq_ = 0;

  // Everything below belongs to the I/O thread.
  State state_ = State::kOffline;
  bool quitting_ = false;
  bool reportedOutage_ = false;
  bool onlineBefore_ = false;
  bool reportedFull_ = false;
  size_t droppedWrites_ = 0;  // dropped at the bound during this outage
  size_t unsentWrites_ = 0;   // writes and updates the store has not confirmed (queued or sent)
  size_t unsentBytes_ = 0;
  std::map<uint64_t, Listener> listeners_;  // by attach order
  std::map<const ListenerRegistration*, uint64_t> byRegistration_;
  std::deque<Queued> outbox_;
  std::map<uint64_t, Op> sent_;  // writes and reads sent and not answered yet, by issue number
  std::optional<Op> update_;     // the update at work; nothing issued after it is sent meanwhile
  std::map<uint64_t, Op> applied_;  // updates applied, not confirmed yet, by issue number
  std::set<uint64_t> outstanding_;
  // Writes dropped and not yet reported by a settle, as ranges of issue numbers (none holds a
  // settle's number, since a settle starts a new range).
  std::deque<std::pair<uint64_t, uint64_t>> dropped_;
  std::set<uint64_t> refused_;  // writes and updates the store refused, not yet reported by a settle
  uint64_t lastSettleSeq_ = 0;
  std::deque<std::pair<uint64_t, std::shared_ptr<SettleWaiter>>> settleWaiting_;
  std::deque<std::pair<uint64_t, std::shared_ptr<SettleWaiter>>> answerWaiting_;
};

// A networked backend: the tree database's operations handed to its client, which its
// transport derives from RemoteTreeClient.
class RemoteTreeDatabase : public TreeDatabase {
 public:
  // Stops the client (see RemoteTreeClient::stop).
  ~RemoteTreeDatabase() override;

  // True when every write issued before the call reached the store (offline it waits for the
  // store to come back, so it is false when `timeout` runs out first), was not refused by it (a
  // full server, a cap, a rule) and was not dropped at the waiting bound. A refused or dropped
  // write is reported by the first settle issued after it.
  bool doSettle(std::chrono::milliseconds timeout) override;

  // Offline it returns at once; online, a request unanswered for the command time-out ends the
  // connection, which also ends the wait.
  bool awaitAnswers(std::chrono::milliseconds timeout) override;
  // Online, one barrier through the store's change messages; offline at once.
  bool awaitDeliveries(std::chrono::milliseconds timeout) override;

  // Whether the I/O thread was online when it last looked. Any thread.
  bool online() const;

 protected:
  // Starts `client`.
  RemoteTreeDatabase(std::shared_ptr<RemoteTreeClient> client, MainThreadQueue& queue, Log& log, const Clock& clock);

  void doWrite(const TreePath& path, NodePtr value, WriteDone done) override;
  void doRead(const TreePath& path, ReadContinuation done) override;
  ListenerHandle doListen(std::shared_ptr<ListenerRegistration> registration) override;
  // The change runs on the I/O thread.
  void doUpdate(const TreePath& path, UpdateFn change, UpdateDone done) override;
  // The transport decides what the origin means (the Redis backend's write records).
  void doWriteFor(const WriteOrigin& origin, const TreePath& path, NodePtr value, WriteDone done) override;
  void doUpdateFor(const WriteOrigin& origin, const TreePath& path, UpdateFn change, UpdateDone done) override;
  // For a transport that keeps write records: the confirmation goes to the client as a write.
  void confirmThroughClient(const WriteOrigin& origin, const TreePath& path, WriteDone done);

 private:
  std::shared_ptr<RemoteTreeClient> client_;
};

}  // namespace quorvalle
