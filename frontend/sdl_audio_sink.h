// SdlAudioSink: plays the device's audio sources through SDL's default audio device. A clip named
// NAME is <sounds>/NAME.wav, decoded on first use into the mixer's format and kept. Without an
// audio device (a machine with no sound card, CI, SDL's dummy driver refused) the sink stays
// silent and never fails, with one line in the log saying so (the sound libraries' own noise
// on stderr is kept out); a missing or unreadable clip is logged once and then stays silent.
// Main thread for every call; SDL's audio thread runs the mixer (see audio_mixer.h). The sink
// initialises SDL's audio for as long as it lives.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/audio.h"
#include "frontend/audio_mixer.h"
#include "platform/log.h"

namespace quorvalle::frontend {

inline constexpr int kMixRate = 44100;
inline constexpr int kMixChannels = 2;

// Decodes a WAV file into float samples at `rate` with `channels`; empty with `error` set when it
// cannot be read or converted.
std::optional<AudioClip> loadWav(const std::filesystem::path& file, int channels, int rate,
                                 std::string& error);

class SdlAudioSink final : public engine::AudioSink {
 public:
  // `log` must outlive the sink (the device owns both and destroys the sink first). With
  // `openDevice` false the sink is silent from the start (offscreen rendering).
  SdlAudioSink(std::filesystem::path soundsDir, Log& log, bool openDevice = true);
  ~SdlAudioSink() override;
  SdlAudioSink(const SdlAudioSink&) = delete;
  SdlAudioSink& operator=(const SdlAudioSink&) = delete;

  bool hasDevice() const { return device_ != 0; }

  void play(const engine::AudioSource& source) override;
  void oneShot(const engine::AudioSource& source, std::string_view clip, float volume) override;
  void stop(const engine::AudioSource& source) override;
  void pause(const engine::AudioSource& source) override;
  void unPause(const engine::AudioSource& source) override;
  void volumeChanged(const engine::AudioSource& source) override;
  void forget(const engine::AudioSource& source) override;

 private:
  std::shared_ptr<const AudioClip> clip(std::string_view name);
  void openAudioDevice(std::string& error);  // error set when there is none

  std::filesystem::path soundsDir_;
  Log& log_;
  AudioMixer mixer_{kMixChannels};
  uint32_t device_ = 0;  // SDL_AudioDeviceID; 0 = silent
  bool audioInitialised_ = false;
  std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips_;
  std::set<std::string, std::less<>> unplayable_;  // logged once each
};

}  // namespace quorvalle::frontend
