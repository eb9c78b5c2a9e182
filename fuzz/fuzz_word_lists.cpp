// The word-list files: the four lists of the letters and conundrum rounds and the word mix's two
// files load from any bytes or fail with an AssetError naming the file and line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "words/asset_text.h"
#include "words/word_lists.h"
#include "words/word_mix_words.h"

using namespace quorvalle;
using namespace quorvalle::words;

namespace {

// The input split into `count` parts at each "\x1e" (record separator); missing parts are empty.
std::vector<std::string> parts(std::string_view text, size_t count) {
  std::vector<std::string> out(count);
  size_t i = 0;
  for (char c : text) {
    if (c == '\x1e' && i + 1 < count) ++i;
    else out[i] += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto four = parts(text, 4);
  try {
    auto lists = WordLists::fromTexts({four[0], four[1], four[2], four[3]});
    for (auto word : lists->words()) (void)lists->dict().contains(word);
  } catch (const AssetError&) {
  }
  auto two = parts(text, 2);
  try {
    (void)WordMixWords::fromTexts(two[0], two[1]);
  } catch (const AssetError&) {
  }
  (void)wordMixClue(text);
  return 0;
}
