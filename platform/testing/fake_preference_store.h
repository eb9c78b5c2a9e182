// FakePreferenceStore: a profile in memory that records every write and can refuse writes (a full
// disk). Test code only; main thread, as the interface.
#pragma once

#include "platform/preference_store.h"

namespace quorvalle {

// Records every set and delete in order and can refuse writes on demand (a full disk): a refused
// write changes nothing, as with SqlitePreferenceStore, and is still recorded with `refused`.
class FakePreferenceStore final : public PreferenceStore {
 public:
  struct Write {
    std::string key;
    std::optional<int32_t> intValue;      // set by setInt
    std::optional<std::string> textValue; // set by setString; both empty for deleteKey
    bool refused = false;
    int batch = 0;  // which setAll call stored it (1 for the first); 0 for a single set or delete
  };

  int32_t getInt(std::string_view key, int32_t defaultValue) const override;
  std::string getString(std::string_view key, std::string_view defaultValue) const override;
  void setInt(std::string_view key, int32_t value) override;
  void setString(std::string_view key, std::string_view value) override;
  bool hasKey(std::string_view key) const override;
  void deleteKey(std::string_view key) override;
  // A refused batch records each of its values as refused and stores none of them.
  bool setAll(std::span<const PreferenceValue> values) override;

  void refuseWrites(bool refuse) { refuseWrites_ = refuse; }
  const std::vector<Write>& writes() const { return writes_; }
  // How many writes (refused ones included) went to `key`.
  int writesTo(std::string_view key) const;

 private:
  MemoryPreferenceStore values_;
  std::vector<Write> writes_;
  bool refuseWrites_ = false;
  int batches_ = 0;
};

}  // namespace quorvalle
