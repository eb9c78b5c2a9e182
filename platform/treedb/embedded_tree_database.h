// The embedded backend: one in-process tree shared by every device of the process, kept in a
// SQLite file in the data folder so the player's own community data survives a restart. No
// server: the game plays offline and single-player with it, and tests run two devices on one
// store, each delivering to its own MainThreadQueue, so a test decides how the devices' frames
// and deliveries interleave by draining the queues in the order it wants.
//
// EmbeddedTreeStore is owned by whoever owns the devices (the app, a test) and must outlive
// every EmbeddedTreeDatabase on it. Both are thread-safe; a write is applied, stored and its
// events posted before the call returns, all under the store's lock, so every device sees the
// writes of the process in one order.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/treedb/tree_database.h"
#include "platform/treedb/tree_file.h"

namespace quorvalle {

class EmbeddedTreeStore {
 public:
  // Kept in memory only (tests, a device that must not touch the disk).
  EmbeddedTreeStore() = default;
  // Kept in `dataFolder`/tree.sqlite3 (the folder is created when missing). When the file can't
  // be opened or read, the error goes to `log` and the store runs in memory: the game goes on.
  EmbeddedTreeStore(const std::filesystem::path& dataFolder, Log& log);
  EmbeddedTreeStore(const EmbeddedTreeStore&) = delete;
  EmbeddedTreeStore& operator=(const EmbeddedTreeStore&) = delete;
  ~EmbeddedTreeStore();

  static constexpr const char* kFileName = "tree.sqlite3";

  // True when writes reach the file.
  bool persistent() const;

 private:
  friend class EmbeddedTreeDatabase;
  struct Entry {
    std::shared_ptr<ListenerRegistration> registration;
  };

  void write(const TreePath& path, const NodePtr& value, Log& log);
  // Writes `value` only when the node is still `seen` (the very node read before: nodes are
  // never changed, so an untouched node keeps its pointer). False when it was written meanwhile.
  bool writeIf(const TreePath& path, const NodePtr& seen, const NodePtr& value, Log& log);
  void writeLocked(const TreePath& path, const NodePtr& value, Log& log);
  NodePtr read(const TreePath& path);
  void attach(const std::shared_ptr<ListenerRegistration>& registration);
  void detach(const std::shared_ptr<ListenerRegistration>& registration);

  mutable std::mutex mutex_;
  // Updates of every device take turns (their changes run outside `mutex_`, and must not use the
  // database), so in one process they never make each other run again; a plain write still can.
  std::mutex updating_;
  NodePtr root_;
  std::unique_ptr<TreeFile> file_;
  // Listeners by top-level key: a write can only reach listeners under its own top-level node.
  std::map<std::string, std::vector<Entry>, std::less<>> listeners_;
};

// One device's client of the embedded store. Tests derive from it to stand in for what only the
// online service can answer (whose a player key is).
class EmbeddedTreeDatabase : public TreeDatabase {
 public:
  EmbeddedTreeDatabase(EmbeddedTreeStore& store, MainThreadQueue& queue, Log& log, const Clock& clock);
  ~EmbeddedTreeDatabase() override;

  // Everything is posted before each call returns: settles at once.
  bool doSettle(std::chrono::milliseconds timeout) override;

 protected:
  void doWrite(const TreePath& path, NodePtr value, WriteDone done) override;
  void doRead(const TreePath& path, ReadContinuation done) override;
  ListenerHandle doListen(std::shared_ptr<ListenerRegistration> registration) override;
  // The change runs on the calling thread, outside the store's lock, one update at a time.
  void doUpdate(const TreePath& path, UpdateFn change, UpdateDone done) override;

 private:
  class Detacher;
  EmbeddedTreeStore& store_;
  std::shared_ptr<Detacher> detacher_;
};

}  // namespace quorvalle
