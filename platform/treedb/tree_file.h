// TreeFile: the embedded tree's SQLite file in the player's data folder. One row per text or
// integer, keyed by its full path, so one write touches only the rows of the changed node.
// Owned by EmbeddedTreeStore, which calls it under its own lock; not thread-safe by itself.
// Each store() is one transaction (WAL journal, synchronous=NORMAL): a crash of the game never
// leaves half a write behind.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/treedb/tree_node.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quorvalle {

class TreeFile {
 public:
  // Opens (creating when missing) the file. nullptr with `error` set when it can't be used.
  static std::unique_ptr<TreeFile> open(const std::filesystem::path& file, std::string& error);
  TreeFile(const TreeFile&) = delete;
  TreeFile& operator=(const TreeFile&) = delete;
  ~TreeFile();

  // The whole stored tree (the root's children are the top-level nodes). Rows with a refused
  // path or an unknown encoding are skipped and counted in `skipped`.
  NodePtr load(size_t& skipped, std::string& error);

  // Makes the node at `path` (at least one key) hold `value`; nullptr removes it. Texts and
  // integers on the way down are removed, as the write does in memory.
  bool store(const TreePath& path, const NodePtr& value, std::string& error);

 private:
  explicit TreeFile(sqlite3* db) : db_(db) {}
  bool prepare(std::string& error);
  std::string lastError() const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* deleteNode_ = nullptr;   // the node itself and everything below it
  sqlite3_stmt* deleteLeaf_ = nullptr;   // one row
  sqlite3_stmt* insertLeaf_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;        // prepared once: every write is a transaction
  sqlite3_stmt* commit_ = nullptr;
};

}  // namespace quorvalle
