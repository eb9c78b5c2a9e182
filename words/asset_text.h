// Asset texts: reading a text asset whole and reporting what is wrong with its content.
// A missing or malformed asset is a broken installation, not an expected failure: loaders throw
// AssetError once, at load, with the file and line named. Callable from any thread; no state.
#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvalle::words {

// What a loader throws when an asset is missing or its content breaks the asset's rules.
// what() reads "<asset>: line <n>: <problem>" (or "<asset>: <problem>" when no line applies).
class AssetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws AssetError naming `asset` and, when `line` is not 0, the 1-based line.
[[noreturn]] void throwAssetError(std::string_view asset, size_t line, std::string_view problem);

// The whole file as bytes, unchanged. Throws AssetError when it cannot be opened or read.
std::string readAssetText(const std::filesystem::path& path);

}  // namespace quorvalle::words
