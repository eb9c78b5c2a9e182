// AudioSink: hears every command of every audio source of one device. The desktop front-end plays
// the clips (WAV files under assets/sounds/); tests record. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvalle::engine {

class AudioSource;

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual void play(const AudioSource& source) = 0;
  virtual void oneShot(const AudioSource& source, std::string_view clip, float volume) = 0;
  virtual void stop(const AudioSource& source) = 0;
  virtual void pause(const AudioSource& source) = 0;
  virtual void unPause(const AudioSource& source) = 0;
  virtual void volumeChanged(const AudioSource& source) = 0;
  // The source is being destroyed; forget it.
  virtual void forget(const AudioSource& /*source*/) {}
};

// Keeps "play tick", "oneshot pop", "pause tick", ... lines, each with the object's name:
// "play videoPlay tick".
class RecordingAudioSink final : public AudioSink {
 public:
  void play(const AudioSource& source) override;
  void oneShot(const AudioSource& source, std::string_view clip, float volume) override;
  void stop(const AudioSource& source) override;
  void pause(const AudioSource& source) override;
  void unPause(const AudioSource& source) override;
  void volumeChanged(const AudioSource& source) override;

  const std::vector<std::string>& events() const { return events_; }
  void clear() { events_.clear(); }

 private:
  void note(std::string_view verb, const AudioSource& source, std::string_view clip);
  std::vector<std::string> events_;
};

}  // namespace quorvalle::engine
