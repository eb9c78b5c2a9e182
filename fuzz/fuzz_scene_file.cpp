// Scene files: the parser and the scene builder (every attribute's value, animator states, handler
// and object checks) take any text; a bad file is a SceneError, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/scene.h"
#include "engine/scene_file.h"
#include "engine/scene_object.h"
#include "engine/testing/engine_fixture.h"

using namespace quorvalle::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The probe scripts give the builder handlers and objects to check the file against.
  static testing::ProbeDevice probe(1, "");
  try {
    SceneFile file = parseSceneFile(text, "fuzz.scene");
    auto scene = buildScene(*probe.device, file);
    // The animators of a built scene run a few frames on what the file gave them.
    for (auto& root : scene->roots())
      forEachObject(*root, [](SceneObject& o) {
        if (auto* animator = o.get<Animator>())
          for (int i = 0; i < 3; ++i) animator->advance(1.f / 60);
      });
  } catch (const SceneError&) {
  }
  return 0;
}
