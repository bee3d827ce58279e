// Synthesises the demo data's sounds (mono 22050 Hz, each under half a second), the menu song
// and a short video clip used as a texture. Usage: make_sounds [data folder]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sndfile.h>

#include "platform/rtl/random.h"
#include "platform/video/video.h"

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Signal = std::vector<float>;

double Noise() {
  return rtl::RandomReal() * 2.0 - 1.0;
}

Signal Make(double seconds, const std::function<double(double t, double u)>& f) {
  int n = int(seconds * kRate);
  Signal s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) s[size_t(i)] = float(f(double(i) / kRate, double(i) / n));
  return s;
}

// Short fades at both ends, so that no sound starts or stops with a click.
void Fade(Signal& s) {
  size_t edge = std::min<size_t>(s.size() / 4, 110);
  for (size_t i = 0; i < edge; ++i) {
    float g = float(i) / float(edge);
    s[i] *= g;
    s[s.size() - 1 - i] *= g;
  }
}

// One-pole low-pass with a cutoff that may move over time (0..1 of the way through).
void LowPass(Signal& s, const std::function<double(double u)>& cutoff) {
  double y = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double a = 1.0 - std::exp(-2.0 * kPi * cutoff(double(i) / s.size()) / kRate);
    y += a * (s[i] - y);
    s[i] = float(y);
  }
}

void Normalise(Signal& s, float peak) {
  float m = 0;
  for (float v : s) m = std::max(m, std::fabs(v));
  if (m > 0)
    for (float& v : s) v *= peak / m;
}

bool Write(const std::filesystem::path& path, Signal s, float peak = 0.7f) {
  Normalise(s, peak);
  Fade(s);
  std::filesystem::create_directories(path.parent_path());
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.string().c_str(), SFM_WRITE, &info);
  if (!f) return false;
  sf_writef_float(f, s.data(), sf_count_t(s.size()));
  sf_close(f);
  return true;
}

double Square(double phase) {
  return std::sin(phase) >= 0 ? 1.0 : -1.0;
}

double Decay(double u, double k) {
  return std::exp(-k * u);
}

// The game's fourteen sounds, by their file names under the data folder.
bool WriteSounds(const std::filesystem::path& data) {
  const std::filesystem::path dir = data / "Sounds";
  bool ok = true;

  Signal rocket = Make(0.45, [](double, double u) { return Noise() * Decay(u, 3) * (1 - u); });
  LowPass(rocket, [](double u) { return 3000 * (1 - u) + 300; });
  ok &= Write(dir / "Rocket.wav", rocket);

  double phase = 0;
  ok &= Write(dir / "Laser.wav", Make(0.15, [&](double, double u) {
                phase += 2 * kPi * (1800 - 1500 * u) / kRate;
                return (0.6 * Square(phase) + 0.4 * std::sin(phase)) * Decay(u, 2);
              }));

  Signal hit = Make(0.08, [](double t, double u) {
    return (Noise() * 0.7 + std::sin(2 * kPi * 220 * t) * 0.3) * Decay(u, 5);
  });
  LowPass(hit, [](double) { return 4000; });
  ok &= Write(dir / "Hit.wav", hit);

  Signal explosion = Make(0.45, [](double, double u) { return Noise() * Decay(u, 4); });
  LowPass(explosion, [](double u) { return 1500 * (1 - u) + 120; });
  ok &= Write(dir / "Explosion.wav", explosion, 0.8f);

  Signal boss = Make(0.49, [](double t, double u) {
    return (Noise() * 0.8 + std::sin(2 * kPi * (60 - 20 * u) * t) * 0.5) * Decay(u, 2.5);
  });
  LowPass(boss, [](double u) { return 900 * (1 - u) + 80; });
  ok &= Write(dir / "BossExplosion.wav", boss, 0.85f);

  phase = 0;
  ok &= Write(dir / "Drunkenpod.wav", Make(0.3, [&](double t, double u) {
                phase += 2 * kPi * (500 + 180 * std::sin(2 * kPi * 9 * t)) / kRate;
                return std::sin(phase) * Decay(u, 1.5);
              }));

  Signal crash = Make(0.3, [](double t, double u) {
    return (Noise() * 0.6 + Square(2 * kPi * 97 * t) * 0.25 + Square(2 * kPi * 143 * t) * 0.2) *
           Decay(u, 4);
  });
  LowPass(crash, [](double) { return 2500; });
  ok &= Write(dir / "Crash.wav", crash);

  ok &= Write(dir / "HealthLow.wav",
              Make(0.35,
                   [](double t, double) {
                     bool on = t < 0.12 || (t > 0.2 && t < 0.32);
                     return on ? std::sin(2 * kPi * 880 * t) : 0.0;
                   }),
              0.5f);

  ok &= Write(
      dir / "Sonar.wav",
      Make(0.45, [](double t, double u) { return std::sin(2 * kPi * 1200 * t) * Decay(u, 6); }),
      0.6f);

  phase = 0;
  ok &= Write(dir / "UfoBossRay.wav",
              Make(0.4,
                   [&](double t, double) {
                     phase += 2 * kPi * (300 + 250 * std::sin(2 * kPi * 14 * t)) / kRate;
                     return 0.7 * std::sin(phase) + 0.3 * Square(phase * 0.5);
                   }),
              0.6f);

  ok &= Write(dir / "PickupSpawn.wav",
              Make(0.3,
                   [](double t, double u) {
                     static const double notes[] = {523.25, 659.25, 783.99, 1046.5};
                     double f = notes[std::min(3, int(u * 4))];
                     return std::sin(2 * kPi * f * t) * (1 - 0.5 * u);
                   }),
              0.6f);

  ok &= Write(dir / "Menu" / "BuyItem.wav",
              Make(0.25,
                   [](double t, double u) {
                     double f = t < 0.08 ? 987.77 : 1318.5;
                     return std::sin(2 * kPi * f * t) * Decay(u, 2);
                   }),
              0.6f);

  ok &= Write(dir / "Menu" / "Disabled.wav",
              Make(0.15, [](double t, double u) { return Square(2 * kPi * 150 * t) * (1 - u); }),
              0.4f);

  Signal click = Make(0.03, [](double t, double u) {
    return (std::sin(2 * kPi * 2000 * t) * 0.6 + Noise() * 0.4) * Decay(u, 8);
  });
  ok &= Write(dir / "Menu" / "Click.wav", click, 0.6f);
  return ok;
}

// A calm loop of chords over a bass line, as Ogg Vorbis: the menu map's song.
bool WriteSong(const std::filesystem::path& path) {
  constexpr double kBeat = 0.5;
  constexpr int kBeats = 48; // 24 seconds
  // Root notes of Am, F, C, G (two bars of four beats each... one chord per four beats).
  static const double roots[] = {220.0, 174.61, 261.63, 196.0};
  static const double thirds[] = {261.63, 220.0, 329.63, 246.94};
  static const double fifths[] = {329.63, 261.63, 392.0, 293.66};
  int frames = int(kBeats * kBeat * kRate);
  std::vector<float> stereo(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    double t = double(i) / kRate;
    int beat = int(t / kBeat);
    int chord = (beat / 4) % 4;
    double inBeat = t - beat * kBeat;
    double pad = (std::sin(2 * kPi * roots[chord] * t) + std::sin(2 * kPi * thirds[chord] * t) +
                  std::sin(2 * kPi * fifths[chord] * t)) /
                 3.0;
    double bass = std::sin(2 * kPi * roots[chord] / 2 * t) * std::exp(-3.0 * inBeat);
    double arp = std::sin(2 * kPi * (beat % 2 ? fifths[chord] : thirds[chord]) * 2 * t) *
                 std::exp(-6.0 * inBeat);
    double fadeIn = std::min(1.0, t / 2.0), fadeOut = std::min(1.0, (kBeats * kBeat - t) / 2.0);
    double g = fadeIn * fadeOut;
    stereo[size_t(i) * 2] = float(g * (0.25 * pad + 0.35 * bass + 0.15 * arp));
    stereo[size_t(i) * 2 + 1] = float(g * (0.25 * pad + 0.35 * bass + 0.05 * arp));
  }
  std::filesystem::create_directories(path.parent_path());
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* f = sf_open(path.string().c_str(), SFM_WRITE, &info);
  if (!f) return false;
  double quality = 0.2;
  sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
  sf_writef_float(f, stereo.data(), frames);
  sf_close(f);
  return true;
}

// Moving colour bands with a bouncing square: a clip that shows plainly that it plays.
void PaintClip(int frame, int w, int h, uint8_t* bgra, void*) {
  int bx = int((std::sin(frame * 2 * kPi / 24) * 0.35 + 0.5) * w);
  int by = int((std::cos(frame * 2 * kPi / 24) * 0.35 + 0.5) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = bgra + (size_t(y) * w + x) * 4;
      int band = ((x + y + frame * 4) / 8) % 3;
      p[0] = uint8_t(band == 0 ? 200 : 40);
      p[1] = uint8_t(band == 1 ? 160 : 30);
      p[2] = uint8_t(band == 2 ? 220 : 50);
      p[3] = 255;
      if (std::abs(x - bx) < 6 && std::abs(y - by) < 6) p[0] = p[1] = p[2] = 255;
    }
}

} // namespace

int main(int argc, char** argv) {
  std::filesystem::path data = argc > 1 ? argv[1] : "data";
  rtl::RandSeed(1984);
  bool ok = WriteSounds(data);
  ok &= WriteSong(data / "Music" / "Menu.ogg");
  std::string error;
  std::filesystem::create_directories(data / "Textures");
  if (!video::WriteClip((data / "Textures" / "Screen.avi").string(), "mpeg4", 64, 64, 12, 24,
                        PaintClip, nullptr, error)) {
    std::fprintf(stderr, "make_sounds: clip not written: %s\n", error.c_str());
    ok = false;
  }
  if (!ok) std::fprintf(stderr, "make_sounds: some files were not written\n");
  return ok ? 0 : 1;
}
