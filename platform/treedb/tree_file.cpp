/*
 * Each text or integer of the tree becomes one row, with its joined path as the key and its
 * encodeLeaf form as the value. store() turns a change of one node into row deletes and inserts
 * between begin_ and commit_; load() feeds the rows back through parsePath and decodeLeaf into a
 * TreeBuilder. open() creates the table before prepare() compiles the statements, which live as
 * long as the object and are reused by later store() calls.
 */
#include "platform/treedb/tree_file.h"

#include <sqlite3.h>

#include <vector>

namespace quorvalle {

namespace {

// SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as full + "/" may be gone
// before the statement runs.
bool bindText(sqlite3_stmt* stmt, int index, const std::string& text) {
  return sqlite3_bind_text(stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

// The reset comes before the result is judged, so a failed statement can be bound and run again
// too. SQLITE_DONE is the only success because these statements return no rows.
bool runStatement(sqlite3_stmt* stmt) {
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return rc == SQLITE_DONE;
}

}  // namespace

std::unique_ptr<TreeFile> TreeFile::open(const std::filesystem::path& file, std::string& error) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    error = db ? sqlite3_errmsg(db) : "out of memory";
    // SQLite may hand out a connection even when opening fails, so it is closed here, after its
    // message has been copied.
    sqlite3_close(db);
    return nullptr;
  }
  // From here the TreeFile owns the connection, and the early returns below close it through the
  // destructor.
  std::unique_ptr<TreeFile> tree(new TreeFile(db));
  const char* schema =
      "PRAGMA journal_mode=WAL;"
      "PRAGMA synchronous=NORMAL;"
      "CREATE TABLE IF NOT EXISTS leaves(path TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;";
  char* message = nullptr;
  if (sqlite3_exec(db, schema, nullptr, nullptr, &message) != SQLITE_OK) {
    error = message ? message : "schema failed";
    sqlite3_free(message);
    return nullptr;
  }
  if (!tree->prepare(error)) return nullptr;
  return tree;
}

// Statements go first because sqlite3_close refuses to close a connection that still has some.
// Finalizing nullptr does nothing, so a half-finished prepare() is covered.
TreeFile::~TreeFile() {
  sqlite3_finalize(deleteNode_);
  sqlite3_finalize(deleteLeaf_);
  sqlite3_finalize(insertLeaf_);
  sqlite3_finalize(begin_);
  sqlite3_finalize(commit_);
  sqlite3_close(db_);
}

std::string TreeFile::lastError() const { return sqlite3_errmsg(db_); }

bool TreeFile::prepare(std::string& error) {
  // Paths below P are exactly those between "P/" and "P0" ('0' follows '/').
  const char* sql[] = {
      "DELETE FROM leaves WHERE path = ?1 OR (path > ?2 AND path < ?3)",
      "DELETE FROM leaves WHERE path = ?1",
      "INSERT OR REPLACE INTO leaves(path, value) VALUES(?1, ?2)",
      "BEGIN IMMEDIATE",
      "COMMIT",
  };
  sqlite3_stmt** out[] = {&deleteNode_, &deleteLeaf_, &insertLeaf_, &begin_, &commit_};
  for (size_t i = 0; i < 5; ++i) {
    if (sqlite3_prepare_v2(db_, sql[i], -1, out[i], nullptr) != SQLITE_OK) {
      error = lastError();
      return false;
    }
  }
  return true;
}

NodePtr TreeFile::load(size_t& skipped, std::string& error) {
  skipped = 0;
  sqlite3_stmt* select = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT path, value FROM leaves", -1, &select, nullptr) != SQLITE_OK) {
    error = lastError();
    return nullptr;
  }
  TreeBuilder builder;
  int rc;
  while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
    const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
    const std::string_view pathText(p ? p : "", size_t(sqlite3_column_bytes(select, 0)));
    const std::string_view value(v ? v : "", size_t(sqlite3_column_bytes(select, 1)));
    auto path = parsePath(pathText);
    NodePtr leaf = decodeLeaf(value);
    // A row with the empty path would stand for the root, and adding it would wipe everything read
    // before it.
    if (!path || path->empty() || !leaf) {
      ++skipped;
      continue;
    }
    builder.add(*path, std::move(leaf));
  }
  // The tree read so far is returned even then, and an empty table also gives nullptr, so `error`
  // alone tells a failed read.
  if (rc != SQLITE_DONE) error = lastError();
  sqlite3_finalize(select);
  return builder.build();
}

bool TreeFile::store(const TreePath& path, const NodePtr& value, std::string& error) {
  const std::string full = joinPath(path);
  bool ok = runStatement(begin_);
  if (ok && value) {
    std::string ancestor;
    // For a/b/c this deletes the rows "a" and "a/b". A removal skips it, since withSubtree also
    // leaves a leaf above the removed place alone.
    for (size_t i = 0; ok && i + 1 < path.size(); ++i) {
      if (i) ancestor += '/';
      ancestor += path[i];
      ok = bindText(deleteLeaf_, 1, ancestor) && runStatement(deleteLeaf_);
    }
  }
  // For "a/b" the range takes "a/b/c" but leaves the siblings "a/bc" and "a/b-c".
  ok = ok && bindText(deleteNode_, 1, full) && bindText(deleteNode_, 2, full + "/") &&
       bindText(deleteNode_, 3, full + "0") && runStatement(deleteNode_);
  if (ok && value) {
    // forEachLeaf can't be stopped, so after a failure `ok` turns the remaining visits into
    // no-ops.
    forEachLeaf(value, [&](const std::string& place, const TreeNode& leaf) {
      ok = ok && bindText(insertLeaf_, 1, full + place) && bindText(insertLeaf_, 2, encodeLeaf(leaf)) &&
           runStatement(insertLeaf_);
    });
  }
  if (ok) ok = runStatement(commit_);
  if (!ok) {
    // Read before the rollback, which would replace the message.
    error = lastError();
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  return ok;
}

}  // namespace quorvalle
