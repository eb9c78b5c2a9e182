// Helpers shared by the platform tests: a private temporary folder per test. Test code only.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace quorvalle::testing {

// A fresh folder under the test temp directory, removed with everything in it when destroyed.
// The path is kept short: the link hand-over socket must fit in a Unix socket address.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = "/tmp/qv-XXXXXX";
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace quorvalle::testing
