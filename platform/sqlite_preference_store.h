// SqlitePreferenceStore: the player's profile kept in an SQLite file in the data folder.
// Every set is one committed transaction (WAL journal, synchronous=FULL), so a process killed at
// any moment keeps every value whose set had returned, and the file always opens cleanly. Two
// game processes on one data folder share the file safely: a writer waits (busy timeout) for the
// other's transaction instead of failing. Main thread only, like every PreferenceStore.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/log.h"
#include "platform/preference_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quorvalle {

class SqlitePreferenceStore final : public PreferenceStore {
 public:
  // Opens (creating when missing) the store at `file`. Empty, with the reason logged as an error,
  // when the file cannot be opened or is not a preference store; the caller then decides whether
  // the device runs with a MemoryPreferenceStore. `log` must outlive the store.
  static std::unique_ptr<SqlitePreferenceStore> open(const std::filesystem::path& file, Log& log);

  ~SqlitePreferenceStore() override;
  SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
  SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

  int32_t getInt(std::string_view key, int32_t defaultValue) const override;
  std::string getString(std::string_view key, std::string_view defaultValue) const override;
  // A set that the database refuses (disk full, file removed) is logged as an error and leaves the
  // stored value as it was.
  void setInt(std::string_view key, int32_t value) override;
  void setString(std::string_view key, std::string_view value) override;
  bool hasKey(std::string_view key) const override;
  void deleteKey(std::string_view key) override;
  // One committed transaction for the whole batch; a value the database refuses rolls the batch
  // back (logged as an error, false).
  bool setAll(std::span<const PreferenceValue> values) override;

  // SQLite's own consistency check of the whole file; true when it reports no damage.
  bool checkIntegrity() const;

 private:
  struct Statements;
  SqlitePreferenceStore(sqlite3* db, Log& log);
  bool prepare();
  // Steps the lookup of `key`; true when it found a row.
  bool found(sqlite3_stmt* get, std::string_view key) const;
  // False, with the reason logged, when the database refuses the value.
  bool store(std::string_view key, const int32_t* intValue, std::string_view textValue);
  bool exec(const char* sql, std::string_view what);

  sqlite3* db_;
  Log& log_;
  std::unique_ptr<Statements> statements_;
};

}  // namespace quorvalle
