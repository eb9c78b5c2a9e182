// FakeUrlOpener: records the addresses it was asked to open and can refuse them all. Test code
// only; main thread, as the interface.
#pragma once

#include <string>
#include <vector>

#include "platform/url_opener.h"

namespace quorvalle {

class FakeUrlOpener final : public UrlOpener {
 public:
  bool open(std::string_view url) override {
    if (refuse_ || !isOpenableUrl(url)) return false;
    opened_.emplace_back(url);
    return true;
  }
  void refuse(bool refuse) { refuse_ = refuse; }
  const std::vector<std::string>& opened() const { return opened_; }

 private:
  std::vector<std::string> opened_;
  bool refuse_ = false;
};

}  // namespace quorvalle
