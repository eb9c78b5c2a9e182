// FakeAnalytics: keeps the recorded events for a test to read, and can refuse them (a full disk).
// Test code only; main thread, as the interface.
#pragma once

#include <string>
#include <vector>

#include "platform/analytics.h"

namespace quorvalle {

class FakeAnalytics final : public Analytics {
 public:
  void logSelectContent(std::string_view content) override {
    if (!refuse_) contents_.emplace_back(content);
  }
  // Refused events are lost, as with a full disk.
  void refuse(bool refuse) { refuse_ = refuse; }
  const std::vector<std::string>& contents() const { return contents_; }

 private:
  std::vector<std::string> contents_;
  bool refuse_ = false;
};

}  // namespace quorvalle
