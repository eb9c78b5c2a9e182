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
  for (const auto& w : writes_) n += w.key == key;
  return n;
}

}  // namespace quorvalle
