// AudioMixer: the voices sounding now, summed into the audio device's buffer. Each audio source
// has at most one played voice (play() restarts it) plus any number of one-shots; every voice is
// keyed by the source it belongs to, so stopping, pausing or forgetting a source reaches all its
// voices. The main thread changes voices; the audio device's thread calls mix(). One mutex guards
// the voices and is held only for the short mix of one buffer. Clips are immutable and shared.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace quorvalle::frontend {

// Decoded sound: interleaved float samples in the mixer's channel count and rate.
struct AudioClip {
  std::vector<float> samples;
};

class AudioMixer {
 public:
  using Owner = const void*;  // the audio source a voice belongs to; never dereferenced

  explicit AudioMixer(int channels) : channels_(channels) {}
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // Main thread.
  void play(Owner owner, std::shared_ptr<const AudioClip> clip, float volume, bool loop);
  void oneShot(Owner owner, std::shared_ptr<const AudioClip> clip, float volume);
  void stop(Owner owner);  // the played voice and the one-shots
  void pause(Owner owner);
  void unPause(Owner owner);
  void setVolume(Owner owner, float volume);  // the played voice
  void forget(Owner owner) { stop(owner); }
  size_t voiceCount() const;

  // Audio thread: writes `frames` frames (frames * channels floats), silence where nothing plays.
  // Voices that reach their end are dropped; looping ones start over.
  void mix(float* out, int frames);

 private:
  struct Voice {
    Owner owner;
    std::shared_ptr<const AudioClip> clip;
    size_t position = 0;  // in samples
    float volume = 1;
    bool loop = false;
    bool paused = false;
    bool oneShot = false;
  };
  const int channels_;
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
};

}  // namespace quorvalle::frontend
