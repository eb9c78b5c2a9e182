/*
 * Keeps the values in a memory store and logs every write before looking at the refusal flag, so a
 * refused write shows in the log while the values stay as they were. Reads go straight to the
 * memory store.
 */
#include "platform/testing/fake_preference_store.h"

namespace quorvalle {

int32_t FakePreferenceStore::getInt(std::string_view key, int32_t defaultValue) const {
  return values_.getInt(key, defaultValue);
}

std::string FakePreferenceStore::getString(std::string_view key, std::string_view defaultValue) const {
  return values_.getString(key, defaultValue);
}

void FakePreferenceStore::setInt(std::string_view key, int32_t value) {
  writes_.push_back({std::string(key), value, std::nullopt, refuseWrites_});
  if (!refuseWrites_) values_.setInt(key, value);
}

void FakePreferenceStore::setString(std::string_view key, std::string_view value) {
  writes_.push_back({std::string(key), std::nullopt, std::string(value), refuseWrites_});
  if (!refuseWrites_) values_.setString(key, value);
}

bool FakePreferenceStore::hasKey(std::string_view key) const { return values_.hasKey(key); }

void FakePreferenceStore::deleteKey(std::string_view key) {
  writes_.push_back({std::string(key), std::nullopt, std::nullopt, refuseWrites_});
  if (!refuseWrites_) values_.deleteKey(key);
}

int FakePreferenceStore::writesTo(std::string_view key) const {
  int n = 0;
  // Each comparison adds 1 or 0, so deletes and single values of a batch count alike.
  for (const auto& w : writes_) n += w.key == key;
  return n;
}

// Works in two passes, logging first and storing second, so a refused batch is logged in full
// before the early return. An empty batch logs nothing but still uses up a batch number.
bool FakePreferenceStore::setAll(std::span<const PreferenceValue> values) {
  const int batch = ++batches_;
  for (const auto& v : values) {
    Write w{v.key, std::nullopt, std::nullopt, refuseWrites_, batch};
    if (const auto* i = std::get_if<int32_t>(&v.value))
      w.intValue = *i;
    else
      w.textValue = std::get<std::string>(v.value);
    writes_.push_back(std::move(w));
  }
  if (refuseWrites_) return false;
  for (const auto& v : values) {
    if (const auto* i = std::get_if<int32_t>(&v.value))
      values_.setInt(v.key, *i);
    else
      values_.setString(v.key, std::get<std::string>(v.value));
  }
  return true;
}

}  // namespace quorvalle
