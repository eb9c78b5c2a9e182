#include "app/game_device.h"

#include <cstdlib>

#include "app/game_services.h"
#include "app/scenario_readings.h"
#include "frontend/ttf_text_measure.h"
#include "boards/boards_scripts.h"
#include "core/core_scripts.h"
#include "online/online_scripts.h"
#include "platform/data_folder.h"
#include "platform/treedb/embedded_tree_database.h"
#include "rounds/anagrams/anagram_scripts.h"
#include "rounds/letters/letters_scripts.h"
#include "rounds/numbers/numbers_scripts.h"

namespace quorvalle::app {

std::shared_ptr<engine::ScriptRegistry> gameScriptRegistry() {
  auto registry = std::make_shared<engine::ScriptRegistry>();
  core::registerCoreScripts(*registry);
  letters::registerLettersScripts(*registry);
  numbers::registerNumbersScripts(*registry);
  anagrams::registerAnagramScripts(*registry);
  boards::registerBoardsScripts(*registry);
  online::registerOnlineScripts(*registry);
  return registry;
}

std::filesystem::path defaultAssetsDir() {
  // The variable's value is used as it stands, without checking that the folder exists.
  if (const char* env = std::getenv("QUORVALLE_ASSETS")) return env;
  return std::filesystem::path(QUORVALLE_SOURCE_DIR) / "assets";
}

engine::ScenarioDeviceFactory gameDeviceFactory() {
  auto scripts = gameScriptRegistry();
  // The devices of one scenario share one embedded tree, as two players on one server would.
  auto store = std::make_shared<std::shared_ptr<EmbeddedTreeStore>>();
  return [scripts, store](const engine::ScenarioDeviceOptions& o) {
    // One running game per data folder, as for the desktop game: a folder another game (a window,
    // another runner, another device of this script) holds is refused.
    bool inUse = false;
    std::string error;
    auto lock = DataFolderLock::take(o.dataDir, inUse, error);
    if (!lock) {
      engine::ScenarioDevice refused;
      refused.error = inUse ? "the data folder " + o.dataDir.string() + " is in use by another running game"
                            : "the data folder cannot be locked: " + error;
      return refused;
    }
    engine::ScenarioDevice d = engine::makeScenarioDevice(o, scripts);
    d.device->provide(std::move(lock));
    warnWhenDataFolderIsOpen(o.dataDir, d.device->log());
    if (!*store) *store = openEmbeddedStore(o.dataDir, d.device->log());
    GameServiceOptions services;
    if (o.configFile.empty()) {
      services.config = loadConfigOrEmpty(defaultConfigFile(), d.device->log());
    } else {
      // A configuration the script names is the one it plays with: one that cannot be read fails.
      auto loaded = loadConfig(o.configFile, d.device->log());
      if (!loaded.config) {
        engine::ScenarioDevice refused;
        refused.error = loaded.error;
        return refused;
      }
      services.config = *loaded.config;
    }
    services.openUrlsForReal = false;
    if (o.noOpener) {
      // The desktop's opener on a computer where no program opens an address: a program that is
      // not there, so each address shows at once in the game's notice, and a clipboard that takes it.
      services.openUrlsForReal = true;
      services.opener = (o.dataDir / "no-opener").string();
      services.clipboard = [](const std::string&) { return true; };
    }
    if (!o.region.empty()) services.region = o.region;
    services.db = o.db;
    services.embeddedStore = *store;
    provideGameServices(*d.device, std::move(services));
    provideScenarioReadings(*d.device);
    // The layout checks measure texts as the window draws them.
    d.device->provide<engine::TextMeasure>(std::make_unique<frontend::TtfTextMeasure>());
    return d;
  };
}

}  // namespace quorvalle::app
