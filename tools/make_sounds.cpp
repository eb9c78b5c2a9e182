// quorvalle-make-sounds: synthesises the game's short sound effects as 16-bit mono WAV files.
//
//   quorvalle-make-sounds OUTDIR      (the committed copies live in assets/sounds/)
//
// Every sound is made here from sine tones and envelopes, so the game ships no recorded audio.
// The output is the same on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;

using Samples = std::vector<float>;

// A tone gliding from f0 to f1 Hz over `seconds`, shaped by a short attack and an exponential
// decay (`decay` per second), with a little of the second and third harmonic for body.
void tone(Samples& out, double start, double seconds, double f0, double f1, double decay,
          double level, double harmonics = 0.25) {
  const size_t first = size_t(start * kRate), n = size_t(seconds * kRate);
  if (out.size() < first + n) out.resize(first + n, 0.f);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    const double f = f0 + (f1 - f0) * (t / seconds);
    phase += 2 * std::numbers::pi * f / kRate;
    const double attack = std::min(1.0, t / 0.004);
    const double release = std::min(1.0, (seconds - t) / 0.006);  // no click at the end
    const double env = attack * release * std::exp(-decay * t);
    const double wave =
        std::sin(phase) + harmonics * std::sin(2 * phase) + harmonics * 0.5 * std::sin(3 * phase);
    out[first + i] += float(level * env * wave / (1 + 1.5 * harmonics));
  }
}

Samples tick() {
  Samples s;
  tone(s, 0, 0.03, 2200, 1800, 120, 0.6, 0.1);
  return s;
}

Samples pop() {
  Samples s;
  tone(s, 0, 0.09, 320, 960, 30, 0.8, 0.15);
  return s;
}

Samples coin() {
  Samples s;
  tone(s, 0, 0.08, 988, 988, 8, 0.55);      // B5
  tone(s, 0.07, 0.32, 1319, 1319, 9, 0.6);  // E6
  return s;
}

Samples fifty() {
  // Two notes fall away, as half the choices do.
  Samples s;
  tone(s, 0, 0.12, 784, 784, 10, 0.6);    // G5
  tone(s, 0.11, 0.22, 523, 523, 9, 0.6);  // C5
  return s;
}

Samples share() {
  // A quick rising sweep under a bright arpeggio: off it goes.
  Samples s;
  tone(s, 0, 0.28, 300, 1200, 6, 0.35, 0.05);
  tone(s, 0.02, 0.1, 1047, 1047, 14, 0.35);  // C6
  tone(s, 0.1, 0.1, 1319, 1319, 14, 0.35);   // E6
  tone(s, 0.18, 0.2, 1568, 1568, 12, 0.35);  // G6
  return s;
}

Samples tap() {
  // A short wooden knock: a letter tile pressed.
  Samples s;
  tone(s, 0, 0.05, 660, 520, 60, 0.55, 0.3);
  return s;
}

Samples hint() {
  // Two soft rising notes: a letter given away.
  Samples s;
  tone(s, 0, 0.1, 880, 880, 14, 0.45);     // A5
  tone(s, 0.08, 0.18, 1175, 1175, 12, 0.45);  // D6
  return s;
}

Samples badges() {
  // A bright chime of three quick notes over a held one: coins spent on a letter.
  Samples s;
  tone(s, 0, 0.4, 784, 784, 6, 0.3, 0.1);       // G5, held
  tone(s, 0, 0.09, 1568, 1568, 16, 0.4);        // G6
  tone(s, 0.07, 0.09, 1976, 1976, 16, 0.4);     // B6
  tone(s, 0.14, 0.22, 2349, 2349, 10, 0.4);     // D7
  return s;
}

Samples shuffleSound() {
  // A quick flutter of falling and rising glides: the tiles change places.
  Samples s;
  for (int i = 0; i < 4; ++i) tone(s, 0.045 * i, 0.06, i % 2 ? 500 : 900, i % 2 ? 900 : 500, 30, 0.4, 0.1);
  return s;
}

Samples level() {
  // A rising major arpeggio with a held top note: a new level.
  Samples s;
  tone(s, 0, 0.14, 523, 523, 8, 0.5);      // C5
  tone(s, 0.12, 0.14, 659, 659, 8, 0.5);   // E5
  tone(s, 0.24, 0.14, 784, 784, 8, 0.5);   // G5
  tone(s, 0.36, 0.5, 1047, 1047, 4, 0.55);  // C6
  return s;
}

Samples message() {
  // Two light taps, the second higher: a chat line arrives or goes out.
  Samples s;
  tone(s, 0, 0.07, 1175, 1175, 22, 0.4, 0.1);     // D6
  tone(s, 0.08, 0.12, 1568, 1568, 18, 0.4, 0.1);  // G6
  return s;
}

void put16(std::ofstream& f, uint16_t v) {
  const char b[2] = {char(v & 0xff), char(v >> 8)};
  f.write(b, 2);
}
void put32(std::ofstream& f, uint32_t v) {
  put16(f, uint16_t(v & 0xffff));
  put16(f, uint16_t(v >> 16));
}

bool writeWav(const std::filesystem::path& path, const Samples& s) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  const uint32_t bytes = uint32_t(s.size() * 2);
  f.write("RIFF", 4);
  put32(f, 36 + bytes);
  f.write("WAVEfmt ", 8);
  put32(f, 16);
  put16(f, 1);  // PCM
  put16(f, 1);  // mono
  put32(f, kRate);
  put32(f, kRate * 2);
  put16(f, 2);
  put16(f, 16);
  f.write("data", 4);
  put32(f, bytes);
  for (float v : s) put16(f, uint16_t(int16_t(std::lround(std::clamp(v, -1.f, 1.f) * 32767))));
  return bool(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quorvalle-make-sounds OUTDIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::pair<const char*, std::function<Samples()>> sounds[] = {
      {"tick", tick}, {"pop", pop}, {"coin", coin}, {"fifty", fifty}, {"share", share},
      {"tap", tap},   {"hint", hint}, {"badges", badges}, {"shuffle", shuffleSound}, {"level", level},
      {"message", message}};
  for (auto& [name, make] : sounds) {
    const auto path = dir / (std::string(name) + ".wav");
    if (!writeWav(path, make())) {
      std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
      return 1;
    }
    std::printf("%s\n", path.string().c_str());
  }
  return 0;
}
