#include "words/asset_text.h"

#include <fstream>

namespace quorvalle::words {

void throwAssetError(std::string_view asset, size_t line, std::string_view problem) {
  std::string message(asset);
  if (line != 0) message += ": line " + std::to_string(line);
  message += ": ";
  message += problem;
  throw AssetError(message);
}

std::string readAssetText(const std::filesystem::path& path) {
  std::error_code typeError;
  if (!std::filesystem::is_regular_file(path, typeError)) {
    throwAssetError(path.string(), 0, "is missing (no such file in the installation)");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throwAssetError(path.string(), 0, "cannot be opened");
  std::string text;
  std::error_code sizeError;
  const auto size = std::filesystem::file_size(path, sizeError);
  if (!sizeError) text.reserve(static_cast<size_t>(size));
  char chunk[1 << 16];
  // The last chunk usually comes up short and fails the stream, so gcount() is what keeps its
  // bytes: a 70000-byte file arrives as 65536 and then 4464.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) throwAssetError(path.string(), 0, "could not be read");
  return text;
}

}  // namespace quorvalle::words
