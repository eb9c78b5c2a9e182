// Scenario scripts: the runner reads any text step by step, against headless probe devices; a
// bad step is a failure with its file and line, never a crash. The runner plays what it reads, so
// this target keeps each input short in play time (few devices, short waits, no folders of its
// own choosing): it is the reading of steps that is under test here, not the length of a game.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scenario.h"
#include "engine/scene_file.h"
#include "engine/testing/engine_fixture.h"
#include "engine/testing/probe_scripts.h"

using namespace quorvalle::engine;

namespace {

// A number in a word ("2", "dt=0.5"), or a default when the word holds none.
double numberIn(const std::string& word, double otherwise) {
  const auto eq = word.find('=');
  const std::string value = eq == std::string::npos ? word : word.substr(eq + 1);
  char* end = nullptr;
  const double v = std::strtod(value.c_str(), &end);
  return end && *end == '\0' && !value.empty() ? v : otherwise;
}

// False for a script that would play long, make many devices or name folders: words as the
// runner splits them, up to the first line it would refuse to split. Lines the runner skips
// (blank, or a comment: '#' after any spaces) are skipped here too; a comment that would not
// split as a step must not end the reckoning while the runner plays on past it.
bool playsBriefly(std::string_view script) {
  int devices = 0, waitUntils = 0;
  double frames = 0;
  // The shortest frame any device may play a wait at: each device starts at 1/60 s, and a
  // `frames dt=` step changes only the devices started by then.
  double dt = 1.0 / 60;
  size_t pos = 0;
  for (int line = 1; pos < script.size(); ++line) {
    size_t end = script.find('\n', pos);
    if (end == std::string_view::npos) end = script.size();
    std::string_view text = script.substr(pos, end - pos);
    pos = end + 1;
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos || text[first] == '#') continue;
    text.remove_prefix(first);
    std::vector<std::string> words;
    try {
      words = splitWords(text, "fuzz.scenario", line);
    } catch (const SceneError&) {
      return true;  // the runner stops here
    }
    if (words.empty()) continue;
    for (const auto& w : words)
      if (w.rfind("data=", 0) == 0 || w.rfind("assets=", 0) == 0 || w.rfind("db=", 0) == 0) return false;
    const std::string& step = words[0];
    if (step == "device" && ++devices > 3) return false;
    // Only a frames step sets the frame time; elsewhere dt= is a plain word.
    if (step == "frames")
      for (const auto& w : words)
        if (w.rfind("dt=", 0) == 0) {
          const double set = numberIn(w, dt);
          dt = set >= 0.001 ? std::min(dt, set) : 0.001;
        }
    if (step == "frames" && words.size() > 1) frames += std::max(0.0, numberIn(words[1], 0));
    if (step == "wait" && words.size() > 1) frames += std::max(0.0, numberIn(words[1], 0)) / dt;
    if (step == "wait-until") {
      double limit = 10;
      for (const auto& w : words)
        if (w.rfind("limit=", 0) == 0) limit = numberIn(w, limit);
      // Each frame of a wait also gives the game's threads a little real time: these count more.
      frames += 10 * std::max(0.0, limit) / dt;
      if (++waitUntils > 2) return false;
    }
    if (!(frames <= 2000)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  if (size > 4096 || !playsBriefly(script)) return -1;  // not added to the corpus
  static const auto factory = plainDeviceFactory(testing::probeRegistry());
  static const auto assets = testing::testAssetsDir();
  (void)runScenario(script, "fuzz.scenario", factory, assets);
  return 0;
}
