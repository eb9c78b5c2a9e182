/*
 * Drives the mixer with short mono clips whose sums can be worked out by hand, then from two
 * threads at once. Voices keep their positions between mixes, so within a test an expected buffer
 * depends on the ones taken before it.
 */
#include "frontend/audio_mixer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quorvalle::frontend {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::Pointwise;

std::shared_ptr<const AudioClip> clip(std::vector<float> samples) {
  return std::make_shared<const AudioClip>(AudioClip{std::move(samples)});
}

std::vector<float> mixFrames(AudioMixer& m, int frames) {
  std::vector<float> out(size_t(frames), 99.f);  // mono; 99 shows an unwritten sample
  m.mix(out.data(), frames);
  return out;
}

const int kSourceA = 0, kSourceB = 0;  // two sources: only their addresses matter

TEST(AudioMixer, SumsVoicesByVolumeAndDropsThemAtTheirEnd) {
  AudioMixer m(1);
  m.play(&kSourceA, clip({0.5f, 0.5f, 0.5f}), 0.5f, false);
  m.oneShot(&kSourceB, clip({0.2f, 0.2f}), 1.f);
  // Both voices sound for two frames, 0.5 * 0.5 + 0.2 = 0.45; then the longer one alone gives
  // 0.25, and the fourth frame is silent.
  EXPECT_THAT(mixFrames(m, 4), Pointwise(FloatNear(1e-6), {0.45f, 0.45f, 0.25f, 0.f}));
  EXPECT_EQ(m.voiceCount(), 0u);
  EXPECT_THAT(mixFrames(m, 2), ElementsAre(0.f, 0.f));
}

TEST(AudioMixer, LoopsPausesAndClampsLoudSums) {
  AudioMixer m(1);
  m.play(&kSourceA, clip({0.1f, 0.2f, 0.3f}), 1.f, true);
  EXPECT_THAT(mixFrames(m, 5), Pointwise(FloatNear(1e-6), {0.1f, 0.2f, 0.3f, 0.1f, 0.2f}));
  m.pause(&kSourceA);
  EXPECT_THAT(mixFrames(m, 2), ElementsAre(0.f, 0.f));
  m.unPause(&kSourceA);  // goes on where it paused
  // Five frames of a three-sample loop left the position at 2, so the third sample comes first and
  // then the loop wraps.
  EXPECT_THAT(mixFrames(m, 2), Pointwise(FloatNear(1e-6), {0.3f, 0.1f}));
  m.oneShot(&kSourceB, clip({0.9f, -0.9f}), 2.f);
  // The loop adds 0.2 and 0.3 to 1.8 and -1.8; the sums 2.0 and -1.5 are then clamped.
  EXPECT_THAT(mixFrames(m, 2), Pointwise(FloatNear(1e-6), {1.f, -1.f}));
}

TEST(AudioMixer, PlayRestartsTheSourcesVoiceAndStopEndsItsOneShotsToo) {
  AudioMixer m(1);
  m.play(&kSourceA, clip({0.1f, 0.2f}), 1.f, true);
  mixFrames(m, 1);
  m.play(&kSourceA, clip({0.4f}), 1.f, true);  // replaces, from its start
  m.oneShot(&kSourceA, clip({0.5f, 0.5f, 0.5f}), 1.f);
  EXPECT_EQ(m.voiceCount(), 2u);
  m.setVolume(&kSourceA, 0.5f);  // the played voice only
  // 0.4 * 0.5 from the played voice plus 0.5 from the one-shot, whose volume is still 1.
  EXPECT_THAT(mixFrames(m, 1), Pointwise(FloatNear(1e-6), {0.7f}));
  m.stop(&kSourceA);
  EXPECT_EQ(m.voiceCount(), 0u);
}

// The audio thread mixes while the main thread starts and stops voices (ThreadSanitizer watches).
TEST(AudioMixer, MainThreadChangesWhileTheAudioThreadMixes) {
  AudioMixer m(2);
  std::atomic<bool> done{false};
  std::atomic<int> buffers{0};
  std::thread audio([&] {
    std::vector<float> out(512);
    while (!done) {
      m.mix(out.data(), 256);
      ++buffers;
    }
  });
  const auto beep = clip(std::vector<float>(300, 0.25f));
  // Going on until ten buffers are mixed makes the threads overlap even when the audio thread
  // starts late.
  for (int i = 0; i < 2000 || buffers < 10; ++i) {
    m.play(&kSourceA, beep, 1.f, i % 2 == 0);
    m.oneShot(&kSourceB, beep, 0.5f);
    if (i % 3 == 0) m.pause(&kSourceA);
    if (i % 5 == 0) m.stop(&kSourceB);
    m.unPause(&kSourceA);
  }
  // Without this the join would wait forever.
  done = true;
  audio.join();
  m.forget(&kSourceA);
  m.forget(&kSourceB);
  EXPECT_EQ(m.voiceCount(), 0u);
}

}  // namespace
}  // namespace quorvalle::frontend
