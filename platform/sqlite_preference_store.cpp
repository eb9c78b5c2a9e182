#include "platform/sqlite_preference_store.h"

#include <sqlite3.h>

#include <chrono>
#include <limits>
#include <thread>

#include "platform/data_folder.h"

namespace quorvalle {

namespace {

// Long enough for another game process's write to finish; a write that still finds the file
// locked is logged and dropped rather than freezing the frame for longer.
constexpr int kBusyTimeoutMs = 5000;

// The value column has no declared type, so SQLite keeps each value's own kind (integer or text):
// a key stored as an integer reads back as the default when asked for text, and the reverse.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS preference (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) "
    "WITHOUT ROWID";

// Holds one prepared statement and resets it after every use.
class Use {
 public:
  explicit Use(sqlite3_stmt* s) : s_(s) {}
  ~Use() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
  sqlite3_stmt* operator*() const { return s_; }

 private:
  sqlite3_stmt* s_;
};

// WAL lets a second game process read while one writes; FULL syncs the WAL on every commit, so a
// committed set survives a crash of the process and of the machine. Switching the journal mode
// and creating the table can meet a lock of another process that SQLite reports at once, without
// waiting; those steps are retried until the busy timeout has passed. Returns an error text.
std::string setUp(sqlite3* db, std::string& journal) {
  auto keepJournal = [](void* out, int, char** values, char**) {
    *static_cast<std::string*>(out) = values[0] ? values[0] : "";
    return 0;
  };
  const char* steps[] = {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", kSchema};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (const char* step : steps) {
    for (;;) {
      char* message = nullptr;
      const int rc = sqlite3_exec(db, step, keepJournal, &journal, &message);
      std::string text = message ? message : sqlite3_errmsg(db);
      sqlite3_free(message);
      if (rc == SQLITE_OK) break;
      const bool busy = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
      if (!busy || std::chrono::steady_clock::now() > deadline) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return {};
}

void bindKey(sqlite3_stmt* s, std::string_view key) {
  sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

}  // namespace

struct SqlitePreferenceStore::Statements {
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* set = nullptr;
  sqlite3_stmt* remove = nullptr;
  ~Statements() {
    sqlite3_finalize(get);
    sqlite3_finalize(set);
    sqlite3_finalize(remove);
  }
};

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::open(const std::filesystem::path& file,
                                                                   Log& log) {
  // The profile is the player's alone: the file and its side files are private before SQLite
  // writes a byte.
  if (auto problem = preparePrivateDatabase(file); !problem.empty())
    log.warning("preference store: " + problem);
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    log.error("preference store: cannot open " + file.string() + ": " +
              (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // WAL lets a second game process read while one writes; FULL syncs the WAL on every commit, so
  // a committed set survives a crash of the process and of the machine.
  std::unique_ptr<SqlitePreferenceStore> store(new SqlitePreferenceStore(db, log));
  std::string journal;
  std::string problem = setUp(db, journal);
  if (!problem.empty()) {
    log.error("preference store: " + file.string() + " is not usable: " + problem);
    return nullptr;
  }
  // Without WAL (a file system without shared memory) each commit is still atomic and durable;
  // only a second process has to wait longer for its turn.
  if (journal != "wal")
    log.warning("preference store: " + file.string() + " runs in journal mode \"" + journal +
                "\" instead of WAL");
  if (!store->prepare()) return nullptr;
  return store;
}

SqlitePreferenceStore::SqlitePreferenceStore(sqlite3* db, Log& log)
    : db_(db), log_(log), statements_(std::make_unique<Statements>()) {}

SqlitePreferenceStore::~SqlitePreferenceStore() {
  statements_.reset();  // statements go before the connection
  sqlite3_close(db_);
}

bool SqlitePreferenceStore::prepare() {
  auto& s = *statements_;
  if (sqlite3_prepare_v2(db_, "SELECT value FROM preference WHERE key = ?1", -1, &s.get, nullptr) ||
      sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO preference (key, value) VALUES (?1, ?2)", -1,
                         &s.set, nullptr) ||
      sqlite3_prepare_v2(db_, "DELETE FROM preference WHERE key = ?1", -1, &s.remove, nullptr)) {
    log_.error(std::string("preference store: ") + sqlite3_errmsg(db_));
    return false;
  }
  return true;
}

bool SqlitePreferenceStore::found(sqlite3_stmt* get, std::string_view key) const {
  const int rc = sqlite3_step(get);
  if (rc == SQLITE_ROW) return true;
  // A read that fails (the file locked past the busy timeout, an I/O error) reads as absent.
  if (rc != SQLITE_DONE)
    log_.error("preference store: cannot read \"" + std::string(key) + "\": " + sqlite3_errmsg(db_));
  return false;
}

int32_t SqlitePreferenceStore::getInt(std::string_view key, int32_t defaultValue) const {
  Use get(statements_->get);
  bindKey(*get, key);
  if (!found(*get, key) || sqlite3_column_type(*get, 0) != SQLITE_INTEGER) return defaultValue;
  const sqlite3_int64 v = sqlite3_column_int64(*get, 0);
  // Only setInt writes integers, but the file is outside input: a value out of range is not ours.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    return defaultValue;
  return static_cast<int32_t>(v);
}

std::string SqlitePreferenceStore::getString(std::string_view key, std::string_view defaultValue) const {
  Use get(statements_->get);
  bindKey(*get, key);
  if (!found(*get, key) || sqlite3_column_type(*get, 0) != SQLITE_TEXT) return std::string(defaultValue);
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(*get, 0));
  return std::string(text, static_cast<size_t>(sqlite3_column_bytes(*get, 0)));
}

bool SqlitePreferenceStore::hasKey(std::string_view key) const {
  Use get(statements_->get);
  bindKey(*get, key);
  return found(*get, key);
}

bool SqlitePreferenceStore::store(std::string_view key, const int32_t* intValue, std::string_view textValue) {
  Use set(statements_->set);
  bindKey(*set, key);
  if (intValue)
    sqlite3_bind_int64(*set, 2, *intValue);
  else
    sqlite3_bind_text(*set, 2, textValue.data(), static_cast<int>(textValue.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(*set) == SQLITE_DONE) return true;
  log_.error("preference store: cannot store \"" + std::string(key) + "\": " + sqlite3_errmsg(db_));
  return false;
}

void SqlitePreferenceStore::setInt(std::string_view key, int32_t value) { store(key, &value, {}); }

void SqlitePreferenceStore::setString(std::string_view key, std::string_view value) {
  store(key, nullptr, value);
}

void SqlitePreferenceStore::deleteKey(std::string_view key) {
  Use remove(statements_->remove);
  bindKey(*remove, key);
  if (sqlite3_step(*remove) != SQLITE_DONE)
    log_.error("preference store: cannot delete \"" + std::string(key) + "\": " + sqlite3_errmsg(db_));
}

bool SqlitePreferenceStore::exec(const char* sql, std::string_view what) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  log_.error("preference store: cannot " + std::string(what) + ": " +
             (message ? message : sqlite3_errmsg(db_)));
  sqlite3_free(message);
  return false;
}

bool SqlitePreferenceStore::setAll(std::span<const PreferenceValue> values) {
  if (values.empty()) return true;
  // IMMEDIATE takes the write lock up front (waiting out another process's transaction), so the
  // batch cannot fail half-way for a lock.
  if (!exec("BEGIN IMMEDIATE", "start a batch")) return false;
  for (const auto& v : values) {
    const auto* i = std::get_if<int32_t>(&v.value);
    if (!store(v.key, i, i ? std::string_view() : std::string_view(std::get<std::string>(v.value)))) {
      exec("ROLLBACK", "roll a batch back");
      return false;
    }
  }
  if (exec("COMMIT", "commit a batch")) return true;
  // A failed COMMIT may leave the transaction open; close it so later sets are not swallowed.
  if (!sqlite3_get_autocommit(db_)) exec("ROLLBACK", "roll a batch back");
  return false;
}

bool SqlitePreferenceStore::checkIntegrity() const {
  sqlite3_stmt* check = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &check, nullptr) != SQLITE_OK) return false;
  bool ok = sqlite3_step(check) == SQLITE_ROW &&
            std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
  ok = ok && sqlite3_step(check) == SQLITE_DONE;
  sqlite3_finalize(check);
  return ok;
}

}  // namespace quorvalle
