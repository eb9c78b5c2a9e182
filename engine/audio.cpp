/*
 * Turns each audio command into one line of text, kept in call order; every command goes through
 * note().
 */
#include "engine/audio.h"

#include "engine/scene_object.h"

namespace quorvalle::engine {

void RecordingAudioSink::note(std::string_view verb, const AudioSource& source, std::string_view clip) {
  events_.push_back(std::string(verb) + " " + source.object().name() + " " + std::string(clip));
}

void RecordingAudioSink::play(const AudioSource& s) { note("play", s, s.clip); }
// The volume is not recorded, so a loud and a quiet one-shot give the same line.
void RecordingAudioSink::oneShot(const AudioSource& s, std::string_view clip, float) { note("oneshot", s, clip); }
void RecordingAudioSink::stop(const AudioSource& s) { note("stop", s, s.clip); }
void RecordingAudioSink::pause(const AudioSource& s) { note("pause", s, s.clip); }
void RecordingAudioSink::unPause(const AudioSource& s) { note("unpause", s, s.clip); }
void RecordingAudioSink::volumeChanged(const AudioSource& s) {
  // Whole percent, rounded by adding a half before the cut: 0.258 gives 26.3, noted as 26.
  note("volume", s, std::to_string(int(s.volume * 100 + 0.5f)));
}

}  // namespace quorvalle::engine
