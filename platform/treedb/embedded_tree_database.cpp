/*
 * Keeps one tree in memory behind a lock, writes changes through to a file when there is one, and
 * lets several devices read, write, update and listen to it. A device's call goes straight to the
 * store on the calling thread, and its answer is posted to that device's own queue, so callbacks
 * run when the queue is drained. Nodes are shared and never altered: a write swaps the root, and
 * comparing pointers tells whether something changed. Updates use this to run their change without
 * the store's lock and try again when the node was written meanwhile.
 */
#include "platform/treedb/embedded_tree_database.h"

#include <algorithm>

namespace quorvalle {

EmbeddedTreeStore::EmbeddedTreeStore(const std::filesystem::path& dataFolder, Log& log) {
  std::error_code ec;
  // A failure here is not reported by itself; only the result of opening the file decides whether
  // the store is persistent.
  std::filesystem::create_directories(dataFolder, ec);
  std::string error;
  file_ = TreeFile::open(dataFolder / kFileName, error);
  if (!file_) {
    log.error("tree database: can't open " + (dataFolder / kFileName).string() + " (" + error +
              "); community data of this session is kept in memory only");
    return;
  }
  size_t skipped = 0;
  root_ = file_->load(skipped, error);
  if (!error.empty()) {
    log.error("tree database: can't read " + (dataFolder / kFileName).string() + " (" + error +
              "); community data of this session is kept in memory only");
    // With the file dropped, later writes can't reach data that could not be read, and the session
    // starts from an empty tree.
    file_.reset();
    root_ = nullptr;
    return;
  }
  if (skipped) log.warning("tree database: skipped " + std::to_string(skipped) + " unreadable stored values");
}

EmbeddedTreeStore::~EmbeddedTreeStore() = default;

bool EmbeddedTreeStore::persistent() const {
  std::lock_guard lock(mutex_);
  return file_ != nullptr;
}

void EmbeddedTreeStore::write(const TreePath& path, const NodePtr& value, Log& log) {
  std::lock_guard lock(mutex_);
  writeLocked(path, value, log);
}

bool EmbeddedTreeStore::writeIf(const TreePath& path, const NodePtr& seen, const NodePtr& value, Log& log) {
  std::lock_guard lock(mutex_);
  // Compared under the same lock as the write, so no other write can slip in between. An equal
  // write made meanwhile leaves the pointer alone and doesn't fail the update; a node absent both
  // times (null) matches too.
  if (subtree(root_, path) != seen) return false;
  writeLocked(path, value, log);
  return true;
}

void EmbeddedTreeStore::writeLocked(const TreePath& path, const NodePtr& value, Log& log) {
  // The old root is held until the end, because listeners are told by comparing their node in both
  // trees. A write to a/b looks up the listeners under "a", and one at a/c gets nothing, as its
  // node is the same in both.
  const NodePtr before = root_;
  const NodePtr after = withSubtree(before, path, value);
  if (after == before) return;  // an equal write (withSubtree keeps the pointer): no event
  root_ = after;
  // The events go out first, so listeners on other threads need not wait for the disk; all of it
  // happens under the lock, before the call returns, and in the same order for every device.
  if (auto it = listeners_.find(path.front()); it != listeners_.end()) {
    for (const auto& entry : it->second) {
      const TreePath& at = entry.registration->path;
      postChangeEvents(entry.registration, subtree(before, at), subtree(after, at));
    }
  }
  std::string error;
  if (file_ && !file_->store(path, value, error))
    log.error("tree database: the write to " + joinPath(path) + " was not stored on disk (" + error +
              "); it holds until the game quits");
}

NodePtr EmbeddedTreeStore::read(const TreePath& path) {
  std::lock_guard lock(mutex_);
  return subtree(root_, path);
}

void EmbeddedTreeStore::attach(const std::shared_ptr<ListenerRegistration>& registration) {
  std::lock_guard lock(mutex_);
  listeners_[registration->path.front()].push_back(Entry{registration});
  // Posted under the lock that added the entry, so a concurrent write is either part of this first
  // value or arrives as a change after it, never missed or out of order.
  postAttachEvents(registration, subtree(root_, registration->path));
}

void EmbeddedTreeStore::detach(const std::shared_ptr<ListenerRegistration>& registration) {
  std::lock_guard lock(mutex_);
  auto it = listeners_.find(registration->path.front());
  if (it == listeners_.end()) return;
  auto& entries = it->second;
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const Entry& e) { return e.registration == registration; }),
                entries.end());
  if (entries.empty()) listeners_.erase(it);
}

// Handles hold it weakly: once the device's client is gone, detaching does nothing more.
class EmbeddedTreeDatabase::Detacher final : public ListenerDetacher {
 public:
  explicit Detacher(EmbeddedTreeStore& store) : store_(store) {}
  void detach(const std::shared_ptr<ListenerRegistration>& registration) override {
    store_.detach(registration);
  }
  // Detaches whatever this device still has attached, when the device goes.
  void detachAll() {
    std::lock_guard lock(mutex_);
    for (auto& weak : attached_)
      if (auto r = weak.lock()) {
        // Cleared before detaching, so events already waiting in the queue are dropped when they
        // run.
        r->active.store(false, std::memory_order_release);
        store_.detach(r);
      }
    attached_.clear();
  }
  void remember(const std::shared_ptr<ListenerRegistration>& registration) {
    std::lock_guard lock(mutex_);
    // Expired entries are pruned at each new listener, so the list doesn't grow with every
    // listener a long session has had.
    attached_.erase(std::remove_if(attached_.begin(), attached_.end(),
                                   [](const auto& w) { return w.expired(); }),
                    attached_.end());
    attached_.push_back(registration);
  }

 private:
  EmbeddedTreeStore& store_;
  std::mutex mutex_;
  std::vector<std::weak_ptr<ListenerRegistration>> attached_;
};

EmbeddedTreeDatabase::EmbeddedTreeDatabase(EmbeddedTreeStore& store, MainThreadQueue& queue, Log& log,
                                           const Clock& clock)
    : TreeDatabase(queue, log, clock), store_(store), detacher_(std::make_shared<Detacher>(store)) {}

EmbeddedTreeDatabase::~EmbeddedTreeDatabase() { detacher_->detachAll(); }

bool EmbeddedTreeDatabase::doSettle(std::chrono::milliseconds) { return true; }

void EmbeddedTreeDatabase::doWrite(const TreePath& path, NodePtr value, WriteDone done) {
  store_.write(path, value, log());
  // True means the tree holds the value; a failed disk write is only logged.
  if (done) queue().post([done = std::move(done)] { done(true); });
}

void EmbeddedTreeDatabase::doRead(const TreePath& path, ReadContinuation done) {
  // The value is fixed now: a write made before the queue is drained doesn't show in this answer.
  TreeSnapshot snapshot(path.back(), store_.read(path));
  queue().post([done = std::move(done), snapshot = std::move(snapshot)] { done(snapshot); });
}

void EmbeddedTreeDatabase::doUpdate(const TreePath& path, UpdateFn change, UpdateDone done) {
  // Moves `done` away, so it may be called only once; each path below ends with it.
  auto finish = [&](bool stored, NodePtr value) {
    queue().post([done = std::move(done), result = UpdateResult{stored, TreeSnapshot(path.back(), std::move(value))}] {
      done(result);
    });
  };
  // Held while `change` runs, so a change that starts another update on this store would deadlock.
  std::lock_guard turn(store_.updating_);
  for (int attempt = 0; attempt < kMaxUpdateAttempts; ++attempt) {
    const NodePtr seen = store_.read(path);
    const std::optional<TreeValue> answer = change(TreeSnapshot(path.back(), seen));
    // No answer means leave the node as it is: this counts as success and returns the value seen.
    if (!answer) return finish(true, seen);
    NodePtr value = answer->toNode();
    const std::string problem = writeProblem(value, path.size());
    if (!problem.empty()) {
      log().error("tree database: refused the update of " + joinPath(path) + ": " + problem);
      noteRefused();
      return finish(false, nullptr);
    }
    if (store_.writeIf(path, seen, value, log())) return finish(true, std::move(value));
  }
  log().error("tree database: gave up the update of " + joinPath(path) + ": it was written by others " +
              std::to_string(kMaxUpdateAttempts) + " times in a row meanwhile");
  noteRefused();
  finish(false, nullptr);
}

ListenerHandle EmbeddedTreeDatabase::doListen(std::shared_ptr<ListenerRegistration> registration) {
  // Remembered before it is attached, so detachAll() knows every listener the store holds for this
  // device.
  detacher_->remember(registration);
  store_.attach(registration);
  return ListenerHandle(registration, detacher_);
}

}  // namespace quorvalle
