// SceneManager: which scenes are loaded, in load order (the first is the main scene; additive
// scenes are drawn on top in the order they came). Loads and unloads asked for during a frame take
// effect at the end of that frame, in the order they were asked; the handler that asked keeps
// running. A scene that fails to build is logged as an error and changes nothing; one that does not exist
// (a button leading to a scene not made yet) is logged as information and changes nothing.
//
//   load(name, kSingle):   build the new scene; on success shut down every loaded scene (last
//                          loaded first), then the new one wakes (awake) and starts next frame.
//   load(name, kAdditive): build and add on top; refused (logged) if already loaded.
//   unload(name):          shut down that additive scene.
//
// Main thread only. Scene files are read from <assets>/scenes/<name>.scene and parsed once.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene.h"
#include "engine/style_sheet.h"

namespace quorvalle::engine {

enum class LoadMode { kSingle, kAdditive };

class SceneManager {
 public:
  SceneManager(Device& device, std::filesystem::path scenesDir);
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;
  ~SceneManager();

  void load(std::string name, LoadMode mode = LoadMode::kSingle);
  void unload(std::string name);
  // Applies what load()/unload() asked for. The device calls it at the end of every frame; the
  // device's boot calls it once before the first frame.
  void applyPending();
  // Whether a load or unload waits for the frame's end.
  bool hasPending() const { return !pending_.empty(); }
  void unloadAll();

  bool isLoaded(std::string_view name) const { return find(name) != nullptr; }
  Scene* find(std::string_view name) const;
  std::vector<std::string> loadedNames() const;
  const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
  bool sceneFileExists(std::string_view name) const;

  // Parses a scene file (cached). Throws SceneError.
  const SceneFile& sceneFile(std::string_view name);
  const std::filesystem::path& scenesDir() const { return scenesDir_; }
  // The scenes folder's style sheet (theme.styles), read once. Throws SceneError when it is
  // malformed (every load that needs it fails with the message).
  const StyleSheet& styles();
  // The sheet read so far (empty before the first scene is built): for the front-end.
  const StyleSheet& loadedStyles() const { return styles_; }

 private:
  struct Request {
    std::string name;
    bool unload;
    LoadMode mode;
  };
  void applyLoad(const Request& r);

  Device& device_;
  std::filesystem::path scenesDir_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::vector<Request> pending_;
  std::map<std::string, SceneFile, std::less<>> files_;
  StyleSheet styles_;
  bool stylesRead_ = false;
  std::string stylesError_;
};

}  // namespace quorvalle::engine
