#include "core/game_start.h"

#include <filesystem>

#include "core/profile.h"
#include "core/shared_state.h"
#include "words/word_lists.h"
#include "words/word_mix_words.h"

namespace quorvalle::core {

void addGameStart(engine::Device& device) {
  device.addBootStep([&device] {
    auto& s = device.get<SharedState>();
    getUserDefaults(s, device.get<PreferenceStore>());
    // An assets folder without word data (the front-end's test scenes) has no round to play.
    const auto folder = device.assetsDir() / "words";
    if (!std::filesystem::is_directory(folder)) {
      device.log().info("no word data in " + folder.string() + ": the rounds cannot be played");
      return;
    }
    if (!s.wordLists) s.wordLists = words::WordLists::load(folder);
    if (!s.wordMixWords) s.wordMixWords = words::WordMixWords::load(folder);
  });
}

}  // namespace quorvalle::core
