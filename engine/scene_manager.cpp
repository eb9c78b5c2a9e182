/*
 * Collects load and unload requests in a queue and carries them out in one pass, so the set of
 * scenes changes only at a chosen moment. applyPending() hands each request to applyLoad(), which
 * checks it, gets the parsed file from sceneFile() and builds the scene before it touches scenes_.
 * Parsed files and the style sheet are kept for the manager's lifetime. A SceneError thrown while
 * parsing or building ends in applyLoad() as a log line.
 */
#include "engine/scene_manager.h"

#include <fstream>
#include <sstream>

#include "engine/device.h"

namespace quorvalle::engine {

namespace {
// Accepts 1 to 64 ASCII letters, digits or underscores. "../probe" fails at its first dot, so a
// name cannot climb out of the scenes folder.
bool validSceneName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  return true;
}
}  // namespace

SceneManager::SceneManager(Device& device, std::filesystem::path scenesDir)
    : device_(device), scenesDir_(std::move(scenesDir)) {}

SceneManager::~SceneManager() { unloadAll(); }

void SceneManager::load(std::string name, LoadMode mode) {
  pending_.push_back({std::move(name), false, mode});
}

// The mode is only a filler: applyLoad() handles an unload and returns before it looks at the
// mode.
void SceneManager::unload(std::string name) { pending_.push_back({std::move(name), true, LoadMode::kAdditive}); }

bool SceneManager::sceneFileExists(std::string_view name) const {
  // Names come from button tags and code; only plain names map to files, never paths.
  return validSceneName(name) && std::filesystem::is_regular_file(scenesDir_ / (std::string(name) + ".scene"));
}

// The reference stays good while other scenes are read, because map nodes do not move and nothing
// here erases from files_. A file that fails to parse is not cached, so the next request reads it
// again.
const SceneFile& SceneManager::sceneFile(std::string_view name) {
  if (auto it = files_.find(name); it != files_.end()) return it->second;
  if (!sceneFileExists(name)) throw SceneError("there is no scene named '" + std::string(name) + "'");
  const auto path = scenesDir_ / (std::string(name) + ".scene");
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Shared fragments live in the scenes folder's common/ and are found by name only.
  const auto fragments = [this](std::string_view fragment) -> std::optional<SceneFragment> {
    const auto file = scenesDir_ / "common" / (std::string(fragment) + ".fragment");
    if (!std::filesystem::is_regular_file(file)) return std::nullopt;
    std::ifstream f(file, std::ios::binary);
    std::stringstream t;
    t << f.rdbuf();
    return SceneFragment{t.str(), file.string()};
  };
  auto file = parseSceneFile(text.str(), path.string(), fragments);
  if (file.header.name != name)
    throw SceneError(path.string() + ":1: the file names its scene '" + file.header.name + "'");
  return files_.emplace(std::string(name), std::move(file)).first->second;
}

const StyleSheet& SceneManager::styles() {
  if (!stylesRead_) {
    // Set before the read, so a malformed sheet is not read again; its message is kept and thrown
    // on each later call.
    stylesRead_ = true;
    try {
      styles_ = StyleSheet::load(scenesDir_);
    } catch (const SceneError& e) {
      stylesError_ = e.what();
    }
  }
  if (!stylesError_.empty()) throw SceneError(stylesError_);
  return styles_;
}

void SceneManager::applyPending() {
  // Loads asked for while applying (by awake steps) wait for the next frame's end.
  auto requests = std::move(pending_);
  pending_.clear();
  // Walks the moved-out queue: a load() from a waking script grows pending_, which would
  // invalidate a loop over it.
  for (auto& r : requests) applyLoad(r);
}

void SceneManager::applyLoad(const Request& r) {
  if (r.unload) {
    for (size_t i = 0; i < scenes_.size(); ++i) {
      if (scenes_[i]->name() != r.name) continue;
      // The last scene left is kept. A first scene with others above it can go, and the next one
      // then becomes index 0.
      if (i == 0 && scenes_.size() == 1) {
        device_.log().error("cannot unload '" + r.name + "': it is the only scene");
        return;
      }
      // Taken out of scenes_ before shutDown(), so find() no longer returns a scene that is
      // closing.
      auto scene = std::move(scenes_[i]);
      scenes_.erase(scenes_.begin() + long(i));
      scene->shutDown();
      return;
    }
    device_.log().error("cannot unload '" + r.name + "': it is not loaded");
    return;
  }
  if (r.mode == LoadMode::kAdditive && isLoaded(r.name)) {
    device_.log().error("scene '" + r.name + "' is already loaded; additive load ignored");
    return;
  }
  if (!sceneFileExists(r.name)) {
    // A button may lead to a scene the game does not have yet: worth a note, not an error.
    device_.log().info("there is no scene named '" + r.name + "' yet; staying where we are");
    return;
  }
  std::unique_ptr<Scene> scene;
  try {
    scene = buildScene(device_, sceneFile(r.name));
  } catch (const SceneError& e) {
    device_.log().error(std::string("scene load failed, staying where we are: ") + e.what());
    return;
  }
  // A single load of a scene already loaded gets here too and acts as a restart: the old copy
  // lives until the new one is built.
  if (r.mode == LoadMode::kSingle) unloadAll();
  scenes_.push_back(std::move(scene));
  scenes_.back()->markShown();
  scenes_.back()->awakeScripts();
}

void SceneManager::unloadAll() {
  while (!scenes_.empty()) {
    auto scene = std::move(scenes_.back());
    scenes_.pop_back();
    scene->shutDown();
  }
}

// The scene stays owned by scenes_, so the pointer must not be kept past its unload.
Scene* SceneManager::find(std::string_view name) const {
  for (auto& s : scenes_)
    if (s->name() == name) return s.get();
  return nullptr;
}

std::vector<std::string> SceneManager::loadedNames() const {
  std::vector<std::string> out;
  for (auto& s : scenes_) out.push_back(s->name());
  return out;
}

}  // namespace quorvalle::engine
