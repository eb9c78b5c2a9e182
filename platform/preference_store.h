// PreferenceStore: the player's profile on this device — integer and text values under text keys.
// Main thread only. A set is stored when it returns (durable implementations commit at once), so a
// value is never lost to a later crash. An integer key read as text (or the reverse) yields the
// default: the two kinds live side by side as the game's profile expects.
// Implementations: SqlitePreferenceStore (the game's, sqlite_preference_store.h),
// MemoryPreferenceStore (nothing on disk).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvalle {

// One value of a batch for PreferenceStore::setAll: an integer or a text under a key.
struct PreferenceValue {
  std::string key;
  std::variant<int32_t, std::string> value;
};

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;

  virtual int32_t getInt(std::string_view key, int32_t defaultValue) const = 0;
  virtual std::string getString(std::string_view key, std::string_view defaultValue) const = 0;
  virtual void setInt(std::string_view key, int32_t value) = 0;
  virtual void setString(std::string_view key, std::string_view value) = 0;
  virtual bool hasKey(std::string_view key) const = 0;
  virtual void deleteKey(std::string_view key) = 0;

  // Stores every value of the batch or none of them (one transaction): a refused write or a crash
  // half-way leaves every key as it was. Values are stored in order, so a key listed twice keeps
  // its last value. True when the whole batch was stored; an empty batch stores nothing and is
  // true.
  virtual bool setAll(std::span<const PreferenceValue> values) = 0;
};

// Kept in memory only; for tests and for a device that must not touch the disk.
class MemoryPreferenceStore final : public PreferenceStore {
 public:
  int32_t getInt(std::string_view key, int32_t defaultValue) const override;
  std::string getString(std::string_view key, std::string_view defaultValue) const override;
  void setInt(std::string_view key, int32_t value) override;
  void setString(std::string_view key, std::string_view value) override;
  bool hasKey(std::string_view key) const override;
  void deleteKey(std::string_view key) override;
  bool setAll(std::span<const PreferenceValue> values) override;  // cannot fail

  // How many sets ran (each value of a batch counts); lets a test prove that a value was stored once, not every frame.
  int writes() const { return writes_; }

 private:
  std::map<std::string, int32_t, std::less<>> ints_;
  std::map<std::string, std::string, std::less<>> strings_;
  int writes_ = 0;
};

}  // namespace quorvalle
