// TreeDatabase: one device's client of the real-time tree database (embedded or Redis backend).
// The device owns it; it holds the device's MainThreadQueue and Log by reference and must not
// outlive them. Any thread may read, write and push; listeners are attached and their handles
// destroyed on the device's main thread. Every listener delivery and every read continuation is
// posted to the MainThreadQueue and so runs on the main thread, at the next drain.
//
// Writes are fire-and-forget: nothing waits for them, and a write that is refused (a bad key,
// a value over the limits of tree_keys.h, a server error) is reported to the log and changes
// nothing. A read-modify-write goes through update(), which never loses another device's write. A backend that can lose its store (Redis) keeps writes while it is away and sends them
// when it is back; settle() tells whether they arrived. The root itself can't be written, read or listened to: every
// operation names at least a top-level node.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/main_thread_queue.h"
#include "platform/treedb/listener_registration.h"
#include "platform/treedb/tree_keys.h"
#include "platform/treedb/tree_snapshot.h"
#include "platform/treedb/tree_value.h"

namespace quorvalle {

// Text for a log line: control characters spelled out (\x0A), and past `limit` bytes cut with
// "..." (a key a player typed, or a line a server sent).
std::string printableText(std::string_view text, std::size_t limit = std::string_view::npos);

// A read that did not complete (offline, server error, a refused path) is std::nullopt. The
// continuation is called exactly once, on the main thread, unless the client is destroyed first.
using ReadResult = std::optional<TreeSnapshot>;
using ReadContinuation = std::function<void(const ReadResult&)>;

// An atomic update's change: given the node as it is now, what it becomes (TreeValue() removes
// it), or std::nullopt to leave it as it is. It may run several times (once more each time
// another write came in between) and on any thread, so it works out its answer from the node it
// is given and from values it captured only, and never uses the database.
using UpdateFn = std::function<std::optional<TreeValue>(const TreeSnapshot& now)>;

// What an update did. `stored`: the node held `value` right after the update — the change's
// answer, or what the change saw when it left the node as it was. Not stored: nothing was
// written, since the node kept changing under it kMaxUpdateAttempts times, the server refused
// the write, the answer was over the limits, or the write was dropped at the waiting bound; the
// reason is in the log.
struct UpdateResult {
  bool stored = false;
  TreeSnapshot value;
};
using UpdateDone = std::function<void(const UpdateResult&)>;

// Each lost attempt means a rival's write landed, and a device that is the slowest in every round
// loses to each of its rivals' updates in turn: at 64, four devices posting 25 updates each to one
// node left the slowest one giving up one run in six under AddressSanitizer. The bound only stops
// a loop that never ends.
inline constexpr int kMaxUpdateAttempts = 256;

// Who owns a player key (a display name followed by the region code), as the online service
// knows it: the first device identity to claim a key or write under it owns it for good.
enum class KeyClaim {
  kYours,      // this device's identity owns it (it claimed it now or before)
  kTaken,      // another identity owns it
  kCannotAsk,  // nobody could say: a backend without identities, or the service away or silent
};
using KeyClaimDone = std::function<void(KeyClaim)>;

// Whether a write reached the store (an equal value already there counts): false when it was
// refused here or by the server (a full server, a cap, a bad key) or dropped at the waiting bound.
using WriteDone = std::function<void(bool stored)>;

// Whose write it is, when a client writes for others (the online service, for its games): the
// writer's name on the store's write records (32 lowercase hex digits) and the write's issue
// number in that writer's order. A store that keeps write records (Redis) applies such a write
// only when the writer's record of the top-level node holds a lower number, and records it with
// the write in one step: a write that reaches the store twice (sent again after a lost answer,
// through another client of the same store) lands at most once, and never over what the writer
// wrote after it.
struct WriteOrigin {
  std::string writer;
  uint64_t number = 0;
  // Not a write of its own: the confirmation of the writer's earlier write `number` (see
  // TreeDatabase::confirmWrittenFor).
  bool confirmOnly = false;
};

// Keeps one listener attached. Move-only; destroying it, assigning over it or detach() detaches
// at once: no delivery runs after that, not even one already queued. Main thread only. May
// outlive its database (detaching then does nothing).
class ListenerHandle {
 public:
  ListenerHandle() = default;
  ListenerHandle(std::shared_ptr<ListenerRegistration> registration,
                 std::weak_ptr<ListenerDetacher> detacher)
      : registration_(std::move(registration)), detacher_(std::move(detacher)) {}
  ListenerHandle(ListenerHandle&& other) noexcept = default;
  ListenerHandle& operator=(ListenerHandle&& other) noexcept;
  ListenerHandle(const ListenerHandle&) = delete;
  ListenerHandle& operator=(const ListenerHandle&) = delete;
  ~ListenerHandle() { detach(); }

  void detach();
  bool attached() const { return registration_ != nullptr; }

 private:
  std::shared_ptr<ListenerRegistration> registration_;
  std::weak_ptr<ListenerDetacher> detacher_;
};

class TreeDatabase;

// A place in the tree, by path. A plain value: copy it freely; it stays usable while its
// database lives. A reference built from a refused key stays refused: each operation on it logs
// the reason and does nothing (a read gets std::nullopt, a listen an empty handle).
class DatabaseReference {
 public:
  DatabaseReference() = default;

  // A child by one key (no '/'); push() a child under a new push key (nothing is written yet).
  DatabaseReference child(std::string_view key) const;
  DatabaseReference push() const;

  bool valid() const { return db_ != nullptr && refused_.empty(); }
  const TreePath& path() const { return path_; }
  std::string pathText() const { return joinPath(path_); }
  // The last key ("" for the root).
  std::string key() const { return path_.empty() ? std::string() : path_.back(); }

  // Writes. Writing a value equal to the stored one changes nothing and raises no event. `done`,
  // when given, runs on the main thread once the store has answered (not at all if the client is
  // destroyed first): whoever waits on a write learns that it was refused.
  void setValue(std::string_view text, WriteDone done = {}) const;
  void setValue(int64_t value, WriteDone done = {}) const;
  void setValue(const TreeValue& value, WriteDone done = {}) const;  // TreeValue() removes, like removeValue()
  void removeValue(WriteDone done = {}) const;

  // Atomic read-modify-write of the node: `change` sees the node as it is and its answer is
  // stored only if nobody wrote the node (or anything below it) in between; otherwise it runs
  // again on the new value, up to kMaxUpdateAttempts times. `done` runs on the main thread,
  // exactly once unless the client is destroyed first. Later operations of this device wait for
  // it, so its writes stay in their order. Offline it waits for the server like a write.
  void update(UpdateFn change, UpdateDone done = {}) const;

  // One-shot read of the whole node.
  void read(ReadContinuation done) const;

  // Listeners. value-changed: once with the current value (also when the node does not exist),
  // then after every write that changes the node or anything below it. child-changed: for each
  // direct child that existed before a write and is changed by it (not when a child is created
  // or removed). child-added: each child present when attached, in key order, then each child
  // a write creates. One write raises at most one event per listener and child, and events arrive
  // in the order of the writes.
  ListenerHandle onValueChanged(ListenerFn handler) const;
  ListenerHandle onChildChanged(ListenerFn handler) const;
  ListenerHandle onChildAdded(ListenerFn handler) const;

 private:
  friend class TreeDatabase;
  DatabaseReference(TreeDatabase* db, TreePath path, std::string refused)
      : db_(db), path_(std::move(path)), refused_(std::move(refused)) {}

  TreeDatabase* db_ = nullptr;
  TreePath path_;
  std::string refused_;  // why this reference is refused; empty when it is valid
};

class TreeDatabase {
 public:
  TreeDatabase(const TreeDatabase&) = delete;
  TreeDatabase& operator=(const TreeDatabase&) = delete;
  virtual ~TreeDatabase() = default;

  DatabaseReference root() { return DatabaseReference(this, {}, {}); }
  // "a/b/c" from the root.
  DatabaseReference reference(std::string_view path);

  // Blocks the calling thread until every operation issued before the call has finished and
  // everything it delivers (events of this device's listeners, read continuations, also for
  // writes other devices made before theirs settled) has been posted to the MainThreadQueue;
  // the caller then drains. For the quit step, which must not leave before its last write, and
  // for tests. Offline, reads finish at once (they fail) and writes wait for the server. False
  // when `timeout` ran out or a write or update issued before the call did not reach the store
  // (refused here or by the server, dropped, given up); each such write makes one settle false.
  bool settle(std::chrono::milliseconds timeout);

  // Blocks the calling thread until every operation issued before the call has had its answer, or
  // the backend gave up waiting for it by its own time-out (a server that stops answering counts
  // as gone: its reads fail, its writes wait for it again), and everything the answers deliver has
  // been posted as for settle(). Unlike settle(), writes that wait for an absent server do not hold
  // it up. Whoever drives devices on a virtual clock waits for this between frames, so the
  // devices play the same on any backend. False only when `timeout` ran out first.
  virtual bool awaitAnswers(std::chrono::milliseconds timeout) { return settle(timeout); }
  // Blocks the calling thread until the changes the store had told of before the call have been
  // posted to the listeners, without waiting for the operations still at work (a write waiting
  // for its replicas holds up awaitAnswers(), not this): the changes of every write answered
  // before the call are among them. False only when `timeout` ran out first.
  virtual bool awaitDeliveries(std::chrono::milliseconds timeout) { return awaitAnswers(timeout); }

  // `handler` runs on the main thread each time the client is connected to its server again after
  // losing it (never for the first connection), once the writes that waited for the server have
  // gone out. The online service forgets a game's place in the lobby's queue when the game has
  // been gone a while; this is when a game still queued writes it again. The embedded backend,
  // which can't lose its store, never runs it. One handler per client; an empty one stops it.
  // Main thread.
  void onReconnected(std::function<void()> handler) { *reconnected_ = std::move(handler); }

  // Claims `playerKey` for this device's identity where the backend has identities (the online
  // service). `done` runs on the main thread, exactly once unless the client is destroyed first;
  // a service that is away or does not answer within its command time-out is kCannotAsk. The
  // backends without identities (embedded, direct Redis) answer kCannotAsk at once, before the
  // call returns. Main thread.
  virtual void claimPlayerKey(const std::string& playerKey, KeyClaimDone done);

  // A write or atomic update made for `origin`'s writer, as DatabaseReference's setValue() and
  // update() otherwise. The backends without write records (embedded, the online service) write
  // it as their own.
  void writeFor(const WriteOrigin& origin, const DatabaseReference& ref, NodePtr value, WriteDone done);
  void updateFor(const WriteOrigin& origin, const DatabaseReference& ref, UpdateFn change, UpdateDone done);
  // Whether the store applied `origin`'s write of that number at `ref`, asked as a write of
  // nothing: `done` gets true once it is confirmed as any write is (the Redis backend waits for
  // its replicas when told to), when the write record of the top-level node holds exactly that
  // number; false when it holds another or none, the store refuses, or the backend keeps no write
  // records (embedded, the online service). Writes nothing. Main thread.
  void confirmWrittenFor(const WriteOrigin& origin, const DatabaseReference& ref, WriteDone done);

 protected:
  TreeDatabase(MainThreadQueue& queue, Log& log, const Clock& clock)
      : queue_(queue), log_(log), pushKeys_(clock) {}

  MainThreadQueue& queue() { return queue_; }
  Log& log() { return log_; }

  // settle() of the backend: the writes it refused or dropped count, the ones refused before
  // they reached it are counted here.
  virtual bool doSettle(std::chrono::milliseconds timeout) = 0;
  // A write or update that will not reach the store, found at once where it was issued.
  void noteRefused() { refusedSinceSettle_.store(true, std::memory_order_release); }
  // The connection to the server is back (any thread): the onReconnected() handler is posted.
  void noteReconnected();

  // The backend's operations. The path has at least one key and every key is valid; a value
  // is within the limits (nullptr removes). Called on any thread. A write's `done` may be empty.
  virtual void doWrite(const TreePath& path, NodePtr value, WriteDone done) = 0;
  virtual void doRead(const TreePath& path, ReadContinuation done) = 0;
  virtual ListenerHandle doListen(std::shared_ptr<ListenerRegistration> registration) = 0;
  // `done` is never empty here.
  virtual void doUpdate(const TreePath& path, UpdateFn change, UpdateDone done) = 0;
  // For another writer (writeFor, updateFor); as the backend's own unless it keeps write records.
  virtual void doWriteFor(const WriteOrigin&, const TreePath& path, NodePtr value, WriteDone done) {
    doWrite(path, std::move(value), std::move(done));
  }
  virtual void doUpdateFor(const WriteOrigin&, const TreePath& path, UpdateFn change, UpdateDone done) {
    doUpdate(path, std::move(change), std::move(done));
  }
  // confirmWrittenFor(), `origin.confirmOnly` set; false unless the backend keeps write records.
  virtual void doConfirmWrittenFor(const WriteOrigin& origin, const TreePath& path, WriteDone done);

  // Why `value` can't be written at a path of `pathKeys` keys (keys, depth, sizes); empty when it
  // can. Backends check an update's answer with it.
  static std::string writeProblem(const NodePtr& value, size_t pathKeys);

 private:
  friend class DatabaseReference;
  friend class RemoteTreeClient;  // the networked backends' shared part checks updates with writeProblem
  void write(const DatabaseReference& ref, NodePtr value, WriteDone done, const WriteOrigin* origin = nullptr);
  void read(const DatabaseReference& ref, ReadContinuation done);
  ListenerHandle listen(const DatabaseReference& ref, ListenerKind kind, ListenerFn handler);
  void update(const DatabaseReference& ref, UpdateFn change, UpdateDone done, const WriteOrigin* origin = nullptr);
  bool refuse(const DatabaseReference& ref, std::string_view what);

  MainThreadQueue& queue_;
  Log& log_;
  PushKeyGenerator pushKeys_;
  std::atomic<bool> refusedSinceSettle_{false};
  std::shared_ptr<std::function<void()>> reconnected_ = std::make_shared<std::function<void()>>();
};

}  // namespace quorvalle
