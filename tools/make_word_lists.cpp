// make_word_lists: writes the game's word lists (assets/words) from the Debian word lists and
// WordNet installed on this machine. Run by the `regenerate_words` build target; the same
// packages give the same files byte for byte (tools/check_words_reproducible.sh checks that).
//
//   make_word_lists --out DIR [--large FILE] [--small FILE] [--wordnet DIR] [--doc DIR]
//                   [--blocklists DIR]
//
// Every word of the block lists (every *.txt in the block-list folder, by default the source
// tree's assets/words/blocklists) is kept out of both dictionaries, and so out of the puzzles.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

#include "words/word_mix_words.h"
#include "tools/word_sources.h"

namespace fs = std::filesystem;
using namespace quorvalle::words;
using namespace quorvalle::tools;

namespace {

// Fixed seeds of the puzzle orders: changing one reorders every daily conundrum or word mix.
constexpr uint64_t kNineLetterSeed = 0x51c0'9e1e'77a1'0001ULL;
constexpr uint64_t kWordMixSeed = 0x51c0'9e1e'77a1'0002ULL;

// Packages whose copyright files travel with the assets.
const char* const kSourcePackages[] = {"wbritish-large", "wbritish", "wordnet-base"};

struct Options {
  fs::path out;
  fs::path large = "/usr/share/dict/british-english-large";
  fs::path small = "/usr/share/dict/british-english";
  fs::path wordnet = "/usr/share/wordnet";
  fs::path doc = "/usr/share/doc";
  fs::path blocklists = QUORVALLE_BLOCKLISTS_DIR;
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// One entry per line, every line ended by a line feed.
std::string lines(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& entry : entries) text += entry + '\n';
  return text;
}

// The word mix reader splits at carriage returns and trims each entry, so every line but the
// last ends in CR LF and the last in a bare LF: exactly one entry per line, none empty.
std::string carriageReturnLines(const std::vector<std::string>& entries) {
  std::string text;
  for (size_t i = 0; i < entries.size(); ++i) {
    text += entries[i];
    text += i + 1 < entries.size() ? "\r\n" : "\n";
  }
  return text;
}

std::string lowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Every word of every *.txt in `folder`, read in name order.
std::set<std::string> blockedWords(const fs::path& folder) {
  std::vector<fs::path> lists;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".txt") lists.push_back(entry.path());
  if (lists.empty()) throw std::runtime_error("no block list (*.txt) in " + folder.string());
  std::sort(lists.begin(), lists.end());
  std::set<std::string> blocked;
  for (const fs::path& list : lists) blocked.merge(blockListWords(readFile(list), list.string()));
  return blocked;
}

std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\n\v\f\r");
  if (first == std::string::npos) return "";
  const size_t last = s.find_last_not_of(" \t\n\v\f\r");
  return s.substr(first, last - first + 1);
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) throw std::runtime_error("missing value after " + flag);
    const fs::path value = argv[++i];
    if (flag == "--out")
      options.out = value;
    else if (flag == "--large")
      options.large = value;
    else if (flag == "--small")
      options.small = value;
    else if (flag == "--wordnet")
      options.wordnet = value;
    else if (flag == "--doc")
      options.doc = value;
    else if (flag == "--blocklists")
      options.blocklists = value;
    else
      throw std::runtime_error("unknown option " + flag);
  }
  if (options.out.empty()) throw std::runtime_error("--out DIR is required");
  return options;
}

void run(const Options& options) {
  const std::set<std::string> blocked = blockedWords(options.blocklists);
  const std::vector<std::string> player =
      withoutBlocked(dictionaryWords(readFile(options.large)), blocked);
  const std::vector<std::string> device =
      withoutBlocked(dictionaryWords(readFile(options.small)), blocked);
  const WordNet wordnet = WordNet::load(options.wordnet);

  std::vector<std::string> definitions;
  definitions.reserve(player.size());
  for (const std::string& word : player) definitions.push_back(wordnet.definition(lowerCase(word)));
  const auto indexOf = [&](const std::string& word) {
    const auto at = std::lower_bound(player.begin(), player.end(), word);
    if (at == player.end() || *at != word) {
      throw std::runtime_error(word + " of the smaller list is missing from the larger list");
    }
    return static_cast<size_t>(at - player.begin());
  };
  const auto clueOf = [](const std::string& definition) {
    return trimmed(wordMixClue(definition));
  };

  std::vector<std::string> nineLetterWords;
  // A word mix answer and the definition its clue comes from: the first sense whose clue does not
  // give the answer away.
  std::vector<std::pair<std::string, std::string>> answers;
  for (const std::string& word : device) {
    // indexOf also proves that every device word is a player word.
    const std::string& definition = definitions[indexOf(word)];
    if (definition.empty()) continue;
    if (word.size() == 9) nineLetterWords.push_back(word);
    if (word.size() == kWordMixLetters) {
      if (auto chosen = wordMixDefinition(word, wordnet.senses(lowerCase(word)), clueOf)) {
        answers.emplace_back(word, std::move(*chosen));
      }
    }
  }
  seededShuffle(nineLetterWords, kNineLetterSeed);
  std::vector<std::string> answerWords;
  for (const auto& answer : answers) answerWords.push_back(answer.first);
  seededShuffle(answerWords, kWordMixSeed);
  // A prime count keeps the daily word mix index (9 * round + 70 * day) mod N from repeating
  // within N days.
  answerWords.resize(static_cast<size_t>(largestPrimeAtMost(answerWords.size())));
  // The round derives the clue from the player dictionary's definition, so an answer's
  // definition becomes the sense its clue is made from.
  std::map<std::string, std::string> chosenDefinition(answers.begin(), answers.end());
  std::vector<std::string> clues;
  for (const std::string& answer : answerWords) {
    const std::string& definition = chosenDefinition.at(answer);
    definitions[indexOf(answer)] = definition;
    clues.push_back(clueOf(definition));
  }

  fs::create_directories(options.out / "LICENSES");
  writeFile(options.out / "enlarge.txt", lines(player));
  writeFile(options.out / "definitions.txt", lines(definitions));
  writeFile(options.out / "en.txt", lines(device));
  writeFile(options.out / "nineletterwords.txt", lines(nineLetterWords));
  writeFile(options.out / "wordanswers.txt", carriageReturnLines(answerWords));
  writeFile(options.out / "clues.txt", carriageReturnLines(clues));
  for (const char* package : kSourcePackages) {
    writeFile(options.out / "LICENSES" / (std::string(package) + ".copyright"),
              readFile(options.doc / package / "copyright"));
  }

  const auto defined = std::count_if(definitions.begin(), definitions.end(),
                                     [](const std::string& d) { return !d.empty(); });
  std::cout << "block lists " << blocked.size() << " words; player dictionary " << player.size()
            << " words (" << defined << " with a definition), device dictionary " << device.size()
            << ", nine-letter words " << nineLetterWords.size() << ", word mix answers "
            << answerWords.size() << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  try {
    run(parse(argc, argv));
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "make_word_lists: " << e.what() << '\n';
    return 1;
  }
}
