/*
 * Keeps the profile in two maps, one for integers and one for texts, and counts writes. Each set
 * first erases the key from the other map, so a key has one kind at a time and reading it as the
 * other kind gives the default.
 */
#include "platform/preference_store.h"

namespace quorvalle {

int32_t MemoryPreferenceStore::getInt(std::string_view key, int32_t defaultValue) const {
  auto it = ints_.find(key);
  return it == ints_.end() ? defaultValue : it->second;
}

std::string MemoryPreferenceStore::getString(std::string_view key, std::string_view defaultValue) const {
  auto it = strings_.find(key);
  return it == strings_.end() ? std::string(defaultValue) : it->second;
}

void MemoryPreferenceStore::setInt(std::string_view key, int32_t value) {
  strings_.erase(std::string(key));
  ints_[std::string(key)] = value;
  ++writes_;
}

void MemoryPreferenceStore::setString(std::string_view key, std::string_view value) {
  ints_.erase(std::string(key));
  strings_[std::string(key)] = std::string(value);
  ++writes_;
}

bool MemoryPreferenceStore::hasKey(std::string_view key) const {
  return ints_.count(key) || strings_.count(key);
}

void MemoryPreferenceStore::deleteKey(std::string_view key) {
  ints_.erase(std::string(key));
  strings_.erase(std::string(key));
  // Counts even when the key was absent.
  ++writes_;
}

// ---- Batches ----

namespace {
void storeOne(PreferenceStore& store, const PreferenceValue& v) {
  if (const auto* i = std::get_if<int32_t>(&v.value))
    store.setInt(v.key, *i);
  else
    store.setString(v.key, std::get<std::string>(v.value));
}
}  // namespace

bool MemoryPreferenceStore::setAll(std::span<const PreferenceValue> values) {
  // Goes through setInt() and setString(), so a batch of three adds three to writes_, and a
  // repeated key ends with its last value and kind.
  for (const auto& v : values) storeOne(*this, v);
  return true;
}

}  // namespace quorvalle
