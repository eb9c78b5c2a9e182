/*
 * Turns named WAV files into float samples and feeds them to an SDL audio device through a mixer.
 * The constructor opens the device, which then pulls sound by calling the mixer on SDL's thread.
 * Play requests look the clip up by name, decode it on a miss and hand shared samples to the
 * mixer, with the source's address saying whose sound it is. Stop, pause and volume calls go
 * straight to the mixer.
 */
#include "frontend/sdl_audio_sink.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/scene_object.h"

namespace quorvalle::frontend {

namespace {

// SDL gives the buffer size in bytes while the mixer is given frames: 8192 bytes / (4-byte float *
// 2 channels) = 1024 frames.
void mixCallback(void* mixer, Uint8* stream, int bytes) {
  static_cast<AudioMixer*>(mixer)->mix(reinterpret_cast<float*>(stream),
                                       bytes / int(sizeof(float) * kMixChannels));
}

// Dots and slashes are refused, so a name such as "../escape" never becomes a path outside the
// sounds folder.
bool plainClipName(std::string_view s) {
  return !s.empty() && s.size() <= 64 && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-';
  });
}

}  // namespace

std::optional<AudioClip> loadWav(const std::filesystem::path& file, int channels, int rate,
                                 std::string& error) {
  SDL_AudioSpec spec;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(file.string().c_str(), &spec, &buffer, &length)) {
    error = SDL_GetError();
    return std::nullopt;
  }
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, Uint8(channels),
                        rate) < 0) {
    error = SDL_GetError();
    SDL_FreeWAV(buffer);
    return std::nullopt;
  }
  // SDL converts in place, so the buffer must have room for the largest intermediate size,
  // len_mult times the input, not just for the file's bytes.
  std::vector<Uint8> work(size_t(length) * size_t(std::max(cvt.len_mult, 1)));
  std::memcpy(work.data(), buffer, length);
  SDL_FreeWAV(buffer);
  cvt.buf = work.data();
  cvt.len = int(length);
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
    error = SDL_GetError();
    return std::nullopt;
  }
  // SDL_ConvertAudio is what sets len_cvt; when no conversion was needed the input length already
  // is the result's.
  const int bytes = cvt.needed ? cvt.len_cvt : int(length);
  AudioClip clip;
  clip.samples.resize(size_t(bytes) / sizeof(float));
  std::memcpy(clip.samples.data(), work.data(), clip.samples.size() * sizeof(float));
  return clip;
}

// While it lives, what the sound libraries under SDL write to stderr goes nowhere: on a machine
// without a sound card they print a dozen lines of their configuration's errors, where one line
// of ours says it better. Only while the device is opened at start-up; a line another thread
// writes then is lost too.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Redirects only if the original descriptor was saved, since otherwise the destructor could
    // not restore it.
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    // Flushed while stderr still points at /dev/null, so buffered noise does not surface after the
    // restore.
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

SdlAudioSink::SdlAudioSink(std::filesystem::path soundsDir, Log& log, bool openDevice)
    : soundsDir_(std::move(soundsDir)), log_(log) {
  if (!openDevice) return;
  // The message is carried out of the inner block so that stderr is restored before the log is
  // written.
  std::string silent;
  {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      silent = SDL_GetError();
    } else {
      audioInitialised_ = true;
      openAudioDevice(silent);
    }
  }
  if (!silent.empty()) log_.info("no sound device, the game plays silently (" + silent + ")");
}

void SdlAudioSink::openAudioDevice(std::string& error) {
  SDL_AudioSpec want{};
  want.freq = kMixRate;
  want.format = AUDIO_F32SYS;
  want.channels = kMixChannels;
  want.samples = 1024;
  want.callback = mixCallback;
  want.userdata = &mixer_;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the hardware wants.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    error = SDL_GetError();
    return;
  }
  // SDL opens devices paused; the callback starts running only from here.
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudioSink::~SdlAudioSink() {
  // Closing waits for a running callback, so the mixer outlives every use of it.
  if (device_) SDL_CloseAudioDevice(device_);
  if (audioInitialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::shared_ptr<const AudioClip> SdlAudioSink::clip(std::string_view name) {
  // Without a device nothing is decoded, so missing clips are not reported either.
  if (!device_) return nullptr;
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  if (unplayable_.count(name)) return nullptr;
  // Stands as the reason when the name is refused; loadWav overwrites it when decoding fails.
  std::string error = "not a clip name";
  std::optional<AudioClip> decoded;
  if (plainClipName(name))
    decoded = loadWav(soundsDir_ / (std::string(name) + ".wav"), kMixChannels, kMixRate, error);
  if (!decoded) {
    log_.warning("sound '" + std::string(name) + "' cannot be played: " + error);
    // Failures are remembered for the sink's lifetime, so a file added later is not picked up.
    unplayable_.emplace(name);
    return nullptr;
  }
  auto shared = std::make_shared<const AudioClip>(std::move(*decoded));
  clips_.emplace(std::string(name), shared);
  return shared;
}

// When the clip is unavailable the mixer is not called, so whatever this source was already
// playing is left alone.
void SdlAudioSink::play(const engine::AudioSource& s) {
  if (auto c = clip(s.clip)) mixer_.play(&s, std::move(c), s.volume, s.loop);
}
void SdlAudioSink::oneShot(const engine::AudioSource& s, std::string_view name, float volume) {
  if (auto c = clip(name)) mixer_.oneShot(&s, std::move(c), volume);
}
void SdlAudioSink::stop(const engine::AudioSource& s) {
  mixer_.stop(&s);
}
void SdlAudioSink::pause(const engine::AudioSource& s) {
  mixer_.pause(&s);
}
void SdlAudioSink::unPause(const engine::AudioSource& s) {
  mixer_.unPause(&s);
}
// The level is read from the source, which must therefore hold its new volume before this call.
void SdlAudioSink::volumeChanged(const engine::AudioSource& s) {
  mixer_.setVolume(&s, s.volume);
}
void SdlAudioSink::forget(const engine::AudioSource& s) {
  mixer_.forget(&s);
}

}  // namespace quorvalle::frontend
