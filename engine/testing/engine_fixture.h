// A device on the probe scenes with a manual clock, a recorded log and a headless driver; the
// fixture tests of the engine build on it.
#pragma once

#include <memory>
#include <string>

#include "engine/headless_driver.h"
#include "engine/testing/probe_scripts.h"

namespace quorvalle::engine::testing {

std::filesystem::path testAssetsDir();  // <source>/tests/assets

struct ProbeDevice {
  explicit ProbeDevice(uint64_t seed = 1, const std::string& firstScene = "probe");

  std::unique_ptr<Device> device;
  ManualClock* clock = nullptr;
  RecordingLog* log = nullptr;
  RecordingAudioSink* audio = nullptr;
  ProbeLog* events = nullptr;
  std::unique_ptr<HeadlessDriver> driver;

  ProbeScript* probe(const std::string& scene = "probe") const;
};

}  // namespace quorvalle::engine::testing
