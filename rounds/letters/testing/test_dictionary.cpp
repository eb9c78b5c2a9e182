#include "rounds/letters/testing/test_dictionary.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

namespace quorvalle::letters::testing {
namespace {

std::vector<std::string> readLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

void sortUnique(std::vector<std::string>& words) {
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
}

// The game's filter: a capital marks a proper noun and apostrophes or accents cannot be typed on
// the tiles, so only plain lower-case words of 2 to 9 letters are kept, upper-cased.
std::vector<std::string> filterSystemList(const std::vector<std::string>& lines) {
  std::vector<std::string> words;
  for (const std::string& line : lines) {
    if (line.size() < 2 || line.size() > 9) continue;
    if (!std::all_of(line.begin(), line.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
      continue;
    std::string w = line;
    for (char& c : w) c = char(c - 'a' + 'A');
    words.push_back(w);
  }
  return words;
}

}  // namespace

std::vector<std::string> syntheticDictionary(size_t count) {
  // Letters weighted roughly as the pools are, so that random rounds find words of every length.
  const std::string_view weighted =
      "AAAAAAAEEEEEEEEEEIIIIIIOOOOOOUUU"
      "BBCCCDDDDDDFFGGGHHJKLLLLLMMMMNNNNNNNNPPPPQRRRRRRRRRSSSSSSSSSTTTTTTTTTVWXYZ";
  std::mt19937_64 rng(0x51c0);
  std::uniform_int_distribution<int> length(2, 9);
  std::uniform_int_distribution<size_t> letter(0, weighted.size() - 1);
  std::vector<std::string> words;
  while (words.size() < count) {
    std::string w(size_t(length(rng)), ' ');
    for (char& c : w) c = weighted[letter(rng)];
    words.push_back(w);
  }
  sortUnique(words);
  return words;
}

TestDictionary deviceDictionaryForTests() {
  const std::filesystem::path root = QUORVALLE_SOURCE_DIR;
  for (const char* name : {"assets/words/en.txt", "assets/words/en"}) {
    if (std::filesystem::is_regular_file(root / name)) {
      TestDictionary d{readLines(root / name), std::string("the game's device word list ") + name};
      sortUnique(d.words);
      return d;
    }
  }
  const std::filesystem::path system = "/usr/share/dict/british-english";
  if (std::filesystem::is_regular_file(system)) {
    TestDictionary d{filterSystemList(readLines(system)), system.string() + ", filtered"};
    sortUnique(d.words);
    return d;
  }
  return {syntheticDictionary(40000), "a synthetic seeded list"};
}

}  // namespace quorvalle::letters::testing
