/*
 * Assembles a device for tests from a manual clock, a recording log and a recording audio sink,
 * then drives it headlessly. The device takes ownership of these parts, while the fixture keeps
 * plain pointers for inspecting them.
 */
#include "engine/testing/engine_fixture.h"

#include <cstdlib>

namespace quorvalle::engine::testing {

std::filesystem::path testAssetsDir() {
  const char* env = std::getenv("QUORVALLE_SOURCE_DIR");
#ifdef QUORVALLE_SOURCE_DIR
  if (!env) env = QUORVALLE_SOURCE_DIR;
#endif
  return std::filesystem::path(env ? env : ".") / "tests" / "assets";
}

ProbeDevice::ProbeDevice(uint64_t seed, const std::string& firstScene) {
  DeviceSetup setup;
  setup.assetsDir = testAssetsDir();
  setup.seed = seed;
  setup.scripts = probeRegistry();
  auto c = std::make_unique<ManualClock>(*parseUtcTime("2026-04-10T12:00:00Z"));
  // The pointer is taken before the move, which leaves the local unique_ptr null.
  clock = c.get();
  setup.clock = std::move(c);
  auto l = std::make_unique<RecordingLog>();
  log = l.get();
  setup.log = std::move(l);
  auto a = std::make_unique<RecordingAudioSink>();
  audio = a.get();
  setup.audio = std::move(a);
  device = std::make_unique<Device>(std::move(setup));
  events = &device->provide(std::make_unique<ProbeLog>());
  driver = std::make_unique<HeadlessDriver>(*device, clock);
  // Booting comes after the ProbeLog is provided, because probe scripts drop their events when
  // they find none. An empty scene name skips the boot.
  if (!firstScene.empty()) device->boot(firstScene);
}

ProbeScript* ProbeDevice::probe(const std::string& scene) const {
  Scene* s = device->scenes().find(scene);
  return s ? s->script<ProbeScript>() : nullptr;
}

}  // namespace quorvalle::engine::testing
