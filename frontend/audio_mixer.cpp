/*
 * Changes arrive as edits to one vector of voices, and mix() walks that vector, adding each
 * unpaused voice to the buffer from its own read position. Both sides take the same mutex, so a
 * change takes effect between two buffers. Pausing sets only a flag: the position stays put and
 * the voice still counts.
 */
#include "frontend/audio_mixer.h"

#include <algorithm>

namespace quorvalle::frontend {

void AudioMixer::play(Owner owner, std::shared_ptr<const AudioClip> clip, float volume, bool loop) {
  std::lock_guard lock(mutex_);
  // This comes before the clip is checked, so playing a null or empty clip silences the source's
  // played voice and leaves its one-shots.
  std::erase_if(voices_, [&](const Voice& v) { return v.owner == owner && !v.oneShot; });
  if (!clip || clip->samples.empty()) return;
  voices_.push_back({owner, std::move(clip), 0, volume, loop, false, false});
}

void AudioMixer::oneShot(Owner owner, std::shared_ptr<const AudioClip> clip, float volume) {
  if (!clip || clip->samples.empty()) return;
  std::lock_guard lock(mutex_);
  voices_.push_back({owner, std::move(clip), 0, volume, false, false, true});
}

void AudioMixer::stop(Owner owner) {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [&](const Voice& v) { return v.owner == owner; });
}

void AudioMixer::pause(Owner owner) {
  std::lock_guard lock(mutex_);
  for (auto& v : voices_)
    if (v.owner == owner) v.paused = true;
}

void AudioMixer::unPause(Owner owner) {
  std::lock_guard lock(mutex_);
  for (auto& v : voices_)
    if (v.owner == owner) v.paused = false;
}

void AudioMixer::setVolume(Owner owner, float volume) {
  std::lock_guard lock(mutex_);
  for (auto& v : voices_)
    if (v.owner == owner && !v.oneShot) v.volume = volume;
}

size_t AudioMixer::voiceCount() const {
  std::lock_guard lock(mutex_);
  return voices_.size();
}

void AudioMixer::mix(float* out, int frames) {
  const size_t n = size_t(std::max(frames, 0)) * size_t(channels_);
  std::fill(out, out + n, 0.f);
  std::lock_guard lock(mutex_);
  for (auto& v : voices_) {
    if (v.paused) continue;
    const auto& s = v.clip->samples;
    size_t i = 0;
    while (i < n) {
      // Empty clips are turned away when a voice is added; one in a looping voice would keep this
      // loop from ever ending.
      if (v.position >= s.size()) {
        if (!v.loop) break;
        v.position = 0;
      }
      // Of 5 samples wanted from a looping clip of 3, this takes 3, then 2 after the wrap.
      const size_t take = std::min(n - i, s.size() - v.position);
      for (size_t k = 0; k < take; ++k) out[i + k] += s[v.position + k] * v.volume;
      i += take;
      v.position += take;
    }
  }
  std::erase_if(voices_,
                [](const Voice& v) { return !v.loop && v.position >= v.clip->samples.size(); });
  for (size_t i = 0; i < n; ++i) out[i] = std::clamp(out[i], -1.f, 1.f);
}

}  // namespace quorvalle::frontend
