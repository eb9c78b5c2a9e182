// FakeRegion: a region code and flag pictures a test sets. Test code only; not thread-safe while a
// test changes it.
#pragma once

#include <map>

#include "platform/region.h"

namespace quorvalle {

class FakeRegion final : public Region {
 public:
  explicit FakeRegion(std::string code = "GB") : code_(std::move(code)) {}
  void setRegionCode(std::string code) { code_ = std::move(code); }
  // Regions without an entry have no flag.
  void setFlag(std::string code, std::filesystem::path picture) { flags_[std::move(code)] = std::move(picture); }

  std::string regionCode() const override { return code_; }
  std::filesystem::path flagPicture(std::string_view code) const override {
    auto it = flags_.find(code);
    return it == flags_.end() ? std::filesystem::path() : it->second;
  }

 private:
  std::string code_;
  std::map<std::string, std::filesystem::path, std::less<>> flags_;
};

}  // namespace quorvalle
