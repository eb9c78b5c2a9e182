#include "frontend/sdl_audio_sink.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/device.h"
#include "engine/scene.h"
#include "engine/testing/engine_fixture.h"

namespace quorvalle::frontend {
namespace {

std::filesystem::path gameSounds() {
  return std::filesystem::path(QUORVALLE_SOURCE_DIR) / "assets" / "sounds";
}

// The game's committed sounds decode into the mixer's format.
TEST(SdlAudioSink, TheGamesSoundsDecode) {
  for (const char* name : {"tick", "pop", "coin", "fifty", "share", "message", "hint", "badges"}) {
    SCOPED_TRACE(name);
    std::string error;
    const auto clip =
        loadWav(gameSounds() / (std::string(name) + ".wav"), kMixChannels, kMixRate, error);
    ASSERT_TRUE(clip) << error;
    EXPECT_GT(clip->samples.size(), size_t(kMixRate / 50));  // at least 10 ms of stereo
    EXPECT_EQ(clip->samples.size() % kMixChannels, 0u);
  }
  std::string error;
  EXPECT_FALSE(loadWav(gameSounds() / "noSuchSound.wav", kMixChannels, kMixRate, error));
  EXPECT_FALSE(error.empty());
}

// A device whose audio goes to SDL (its dummy driver here): sources play, and a clip that is
// missing is reported once and otherwise ignored.
TEST(SdlAudioSink, PlaysSourcesAndReportsAMissingClipOnce) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto log = std::make_unique<RecordingLog>();
  RecordingLog& lines = *log;
  engine::DeviceSetup setup;
  setup.assetsDir = engine::testing::testAssetsDir();
  setup.scripts = engine::testing::probeRegistry();
  setup.log = std::move(log);
  auto sink = std::make_unique<SdlAudioSink>(gameSounds(), lines);
  const bool device = sink->hasDevice();
  setup.audio = std::move(sink);
  engine::Device d(std::move(setup));
  d.provide(std::make_unique<engine::testing::ProbeLog>());
  ASSERT_TRUE(d.boot("probe"));
  if (!device) GTEST_SKIP() << "SDL offers no audio device here";
  auto* clock = d.scenes().find("probe")->findComponent<engine::AudioSource>("clock");
  ASSERT_TRUE(clock);
  clock->play();  // tick, looping
  clock->setVolume(0.5f);
  clock->pause();
  clock->unPause();
  clock->playOneShot("coin");
  clock->playOneShot("noSuchSound");
  clock->playOneShot("noSuchSound");
  clock->playOneShot("../escape");
  clock->stop();
  const auto l = lines.lines();
  EXPECT_EQ(std::count_if(l.begin(), l.end(),
                          [](auto& x) { return x.text.find("noSuchSound") != std::string::npos; }),
            1);
  EXPECT_TRUE(lines.contains("'../escape' cannot be played: not a clip name", LogLevel::kWarning));
  EXPECT_FALSE(lines.contains("'tick'"));
  EXPECT_FALSE(lines.contains("'coin'"));
}

TEST(SdlAudioSink, WithoutADeviceItIsSilentAndSaysNothing) {
  RecordingLog log;
  SdlAudioSink sink(gameSounds(), log, /*openDevice=*/false);
  EXPECT_FALSE(sink.hasDevice());
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace quorvalle::frontend

namespace quorvalle::frontend {
namespace {

// Without a sound card the game printed a dozen lines of the sound libraries' errors: now one
// line of the log says the game plays silently, and whatever they write to stderr meanwhile is
// kept out of the terminal.
TEST(SdlAudioSink, NoSoundDeviceIsOneLineInTheLog) {
  setenv("SDL_AUDIODRIVER", "noSuchDriver", 1);
  RecordingLog log;
  {
    SdlAudioSink sink(gameSounds(), log);
    EXPECT_FALSE(sink.hasDevice());
  }
  unsetenv("SDL_AUDIODRIVER");
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LogLevel::kInfo);
  EXPECT_NE(lines[0].text.find("no sound device, the game plays silently"), std::string::npos) << lines[0].text;
}

}  // namespace
}  // namespace quorvalle::frontend
