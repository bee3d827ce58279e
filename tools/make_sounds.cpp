// Synthesises the demo data's sounds (mono 22050 Hz, short, none clipping), the songs of the
// menu and the three levels, and a short video clip used as a texture. Usage: make_sounds DATA
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sndfile.h>

#include "platform/rtl/random.h"
#include "platform/video/video.h"
#include "tools/tool_args.h"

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

  // Rocket: a whoosh, noise swelling then falling away, its colour sweeping down.
  Signal rocket = Make(0.7, [](double, double u) {
    return Noise() * std::min(1.0, u * 12) * Decay(u, 2.5) * (1 - u);
  });
  LowPass(rocket, [](double u) { return 4000 * (1 - u) * (1 - u) + 250; });
  ok &= Write(dir / "Rocket.wav", rocket, 0.6f);

  double phase = 0;
  ok &= Write(dir / "Laser.wav",
              Make(0.15,
                   [&](double, double u) {
                     phase += 2 * kPi * (1800 - 1500 * u) / kRate;
                     return (0.6 * Square(phase) + 0.4 * std::sin(phase)) * Decay(u, 2);
                   }),
              0.14f); // fired several times a second: held, it stays a little under the songs

  // Hit: a short thud, a falling low tone under a tick of noise.
  phase = 0;
  Signal hit = Make(0.16, [&](double, double u) {
    phase += 2 * kPi * (160 - 90 * u) / kRate;
    return std::sin(phase) * Decay(u, 6) + Noise() * 0.5 * Decay(u, 30);
  });
  LowPass(hit, [](double) { return 2500; });
  ok &= Write(dir / "Hit.wav", hit, 0.6f);

  // Explosion: a crack, then a rumble with a long tail.
  phase = 0;
  Signal explosion = Make(1.3, [&](double, double u) {
    phase += 2 * kPi * (70 - 35 * u) / kRate;
    return Noise() * (0.5 * Decay(u, 25) + 0.6 * Decay(u, 3.5)) +
           0.45 * std::sin(phase) * Decay(u, 4);
  });
  LowPass(explosion, [](double u) { return 3500 * std::exp(-u * 8) + 150; });
  // Several go off at once when a wave dies: each one low enough that they stay under the clip.
  ok &= Write(dir / "Explosion.wav", explosion, 0.45f);

  // The boss's end: three booms one after the other, the last the deepest, a long tail.
  phase = 0;
  Signal boss = Make(2.4, [&](double t, double u) {
    double v = 0;
    for (double at : {0.0, 0.35, 0.8}) {
      double d = t - at;
      if (d >= 0) v += Noise() * (0.6 * std::exp(-d * 14) + 0.5 * std::exp(-d * 2.2));
    }
    phase += 2 * kPi * (55 - 25 * u) / kRate;
    return v + 0.5 * std::sin(phase) * Decay(u, 1.8);
  });
  LowPass(boss, [](double u) { return 2500 * std::exp(-u * 5) + 100; });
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

  // Sonar: a ping and two fainter echoes.
  ok &= Write(dir / "Sonar.wav",
              Make(1.4,
                   [](double t, double) {
                     double v = 0, g = 1;
                     for (double at : {0.0, 0.45, 0.9}) {
                       double d = t - at;
                       if (d >= 0) v += g * std::sin(2 * kPi * 1150 * d) * std::exp(-d * 7);
                       g *= 0.4;
                     }
                     return v;
                   }),
              0.6f);

  phase = 0;
  ok &= Write(dir / "UfoBossRay.wav",
              Make(0.4,
                   [&](double t, double) {
                     phase += 2 * kPi * (300 + 250 * std::sin(2 * kPi * 14 * t)) / kRate;
                     return 0.7 * std::sin(phase) + 0.3 * Square(phase * 0.5);
                   }),
              0.45f);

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

  // Click: a tick with some body under it, long enough to be heard over the menu's song.
  Signal click = Make(0.08, [](double t, double u) {
    return (std::sin(2 * kPi * 1400 * t) * 0.6 + std::sin(2 * kPi * 700 * t) * 0.4 +
            Noise() * 0.25 * Decay(u, 20)) *
           Decay(u, 4);
  });
  ok &= Write(dir / "Menu" / "Click.wav", click, 0.9f);
  return ok;
}

// ------------------------------------------------------------------ songs

// A small sequencer: a chord progression, a bass line, an arpeggio, a lead drawn from the
// chord tones, and drums, arranged in sections so that a song lasts a whole level (songs are
// played once, not looped).
struct SongStyle {
  double Bpm;
  std::vector<std::array<int, 3>> Chords; // MIDI notes of each bar's triad, repeated in order
  int Bars;                               // total length in bars
  double Drive;                           // 0 calm .. 1 driving (drums, arpeggio speed)
  double Brightness;                      // lead and arpeggio level
  uint32_t Seed;
  int SectionBars = 8; // bars per section: short songs come in sooner
};

double Midi(int n) {
  return 440.0 * std::pow(2.0, (n - 69) / 12.0);
}

// One voice, added into the stereo buffer at a time with a pan (-1 left .. 1 right).
void AddNote(std::vector<float>& st, double start, double length, double freq, double gain,
             double pan, int kind) {
  int i0 = int(start * kRate), n = int((length + (kind == 0 ? 0.8 : 0.15)) * kRate);
  double phase = 0, phase2 = 0, lp = 0;
  for (int i = 0; i < n; ++i) {
    size_t k = size_t(i0 + i);
    if (k * 2 + 1 >= st.size()) break;
    double t = double(i) / kRate;
    double env, v;
    switch (kind) {
    case 0: // pad: two detuned sines, slow attack and release
      env = std::min(1.0, t / 0.4) * (t < length ? 1.0 : std::exp(-(t - length) * 5));
      phase += 2 * kPi * freq / kRate;
      phase2 += 2 * kPi * freq * 1.004 / kRate;
      v = 0.5 * (std::sin(phase) + std::sin(phase2)) + 0.15 * std::sin(2 * phase);
      break;
    case 1: // bass: a filtered saw with a plucked envelope
      env = std::min(1.0, t / 0.005) * std::exp(-t * 3.5) *
            (t < length ? 1.0 : std::exp(-(t - length) * 30));
      phase += freq / kRate;
      v = 2 * (phase - std::floor(phase)) - 1;
      lp += (1 - std::exp(-2 * kPi * (300 + 900 * std::exp(-t * 8)) / kRate)) * (v - lp);
      v = lp;
      break;
    case 2: // arpeggio pluck: a soft square
      env = std::min(1.0, t / 0.003) * std::exp(-t * 9);
      phase += 2 * kPi * freq / kRate;
      v = std::tanh(3 * std::sin(phase)) * 0.6;
      break;
    default: // lead: triangle-ish with a late vibrato
      env = std::min(1.0, t / 0.02) *
            (t < length ? 0.85 + 0.15 * std::exp(-t * 4) : std::exp(-(t - length) * 12));
      phase +=
          2 * kPi * freq * (1 + 0.006 * std::sin(2 * kPi * 5.5 * t) * std::min(1.0, t * 2)) / kRate;
      v = std::asin(std::sin(phase)) * 0.8 + 0.2 * std::sin(2 * phase);
      break;
    }
    double s = v * env * gain;
    st[k * 2] += float(s * (1 - pan) * 0.5);
    st[k * 2 + 1] += float(s * (1 + pan) * 0.5);
  }
}

void AddDrum(std::vector<float>& st, double start, int kind, double gain) {
  int i0 = int(start * kRate), n = int((kind == 0 ? 0.35 : kind == 1 ? 0.2 : 0.05) * kRate);
  double phase = 0, hp = 0, prev = 0;
  for (int i = 0; i < n; ++i) {
    size_t k = size_t(i0 + i);
    if (k * 2 + 1 >= st.size()) break;
    double t = double(i) / kRate, v;
    if (kind == 0) { // kick: a falling sine
      phase += 2 * kPi * (45 + 110 * std::exp(-t * 25)) / kRate;
      v = std::sin(phase) * std::exp(-t * 9);
    } else { // snare and hat: noise, high-passed for the hat
      double nz = Noise();
      hp = 0.7 * (hp + nz - prev);
      prev = nz;
      v = kind == 1 ? (0.6 * nz + 0.4 * std::sin(2 * kPi * 190 * t)) * std::exp(-t * 18)
                    : hp * std::exp(-t * 70);
    }
    st[k * 2] += float(v * gain);
    st[k * 2 + 1] += float(v * gain);
  }
}

// The Ogg writer picks the stream's serial number from the clock; a fixed one (and the page
// checksums that cover it) makes a rebuild give the same bytes.
bool FixOggSerial(const std::filesystem::path& path, uint32_t serial) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  auto crc = [](const uint8_t* p, size_t n) {
    uint32_t c = 0;
    for (size_t i = 0; i < n; ++i) {
      c ^= uint32_t(p[i]) << 24;
      for (int k = 0; k < 8; ++k) c = c & 0x80000000u ? (c << 1) ^ 0x04c11db7u : c << 1;
    }
    return c;
  };
  size_t at = 0;
  while (at + 27 <= b.size()) {
    if (std::memcmp(&b[at], "OggS", 4) != 0) return false;
    size_t segments = b[at + 26], len = 27 + segments;
    if (at + len > b.size()) return false;
    for (size_t i = 0; i < segments; ++i) len += b[at + 27 + i];
    if (at + len > b.size()) return false;
    for (int k = 0; k < 4; ++k) {
      b[at + 14 + size_t(k)] = uint8_t(serial >> (8 * k));
      b[at + 22 + size_t(k)] = 0;
    }
    uint32_t c = crc(&b[at], len);
    for (int k = 0; k < 4; ++k) b[at + 22 + size_t(k)] = uint8_t(c >> (8 * k));
    at += len;
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  return at == b.size();
}

bool WriteSong(const std::filesystem::path& path, const SongStyle& sg) {
  rtl::RandSeed(sg.Seed);
  const double beat = 60.0 / sg.Bpm, bar = 4 * beat;
  const double seconds = sg.Bars * bar + 2;
  std::vector<float> st(size_t(seconds * kRate) * 2, 0.0f);
  int lastLead = sg.Chords[0][0] + 12;
  for (int b = 0; b < sg.Bars; ++b) {
    const auto& ch = sg.Chords[size_t(b) % sg.Chords.size()];
    double t0 = b * bar;
    // Sections (eight bars unless the song says otherwise): 0 intro (pad, bass), then bass and
    // drums come in, the lead from the third section; every fourth section falls back to a
    // breather; the last bar ends.
    int section = b / sg.SectionBars;
    bool breather = section > 0 && section % 4 == 3;
    bool drums = section >= 1 && !breather;
    bool lead = section >= 2 && !breather;
    bool last = b == sg.Bars - 1;
    for (int k = 0; k < 3; ++k)
      AddNote(st, t0, bar * 0.98, Midi(ch[size_t(k)]), 0.10, (k - 1) * 0.6, 0);
    if (last) {
      AddNote(st, t0, bar, Midi(ch[0] - 12), 0.3, 0, 1);
      break;
    }
    // Bass: root on the beats, the fifth on the off-beat when driving.
    for (int q = 0; q < 4; ++q) {
      int note = ch[0] - 12 - (q == 3 && sg.Drive > 0.5 ? 5 : 0);
      AddNote(st, t0 + q * beat, beat * 0.9, Midi(note), section == 0 ? 0.2 : 0.3, 0, 1);
      if (sg.Drive > 0.4 && section > 0)
        AddNote(st, t0 + (q + 0.5) * beat, beat * 0.4, Midi(note + 12), 0.14, 0, 1);
    }
    // Arpeggio: chord tones up an octave, in eighths or sixteenths.
    if (section > 0 && !breather) {
      int steps = sg.Drive > 0.6 ? 16 : 8;
      for (int q = 0; q < steps; ++q) {
        int note = ch[size_t(q % 3)] + 12 + (q % 6 >= 3 ? 12 : 0);
        AddNote(st, t0 + q * bar / steps, bar / steps, Midi(note), 0.07 * sg.Brightness,
                q % 2 ? 0.5 : -0.5, 2);
      }
    }
    // Lead: chord tones near the last note, a rhythm of quarters and eighths with rests.
    if (lead) {
      double t = 0;
      while (t < 4 - 1e-9) {
        double len = rtl::Random(3) == 0 ? 0.5 : rtl::Random(4) == 0 ? 2 : 1;
        if (t + len > 4) len = 4 - t;
        if (rtl::Random(5) != 0) {
          int best = lastLead, bestD = 99;
          for (int k = 0; k < 3; ++k)
            for (int o : {12, 24}) {
              int n = ch[size_t(k)] + o;
              int d = std::abs(n - lastLead) + rtl::Random(5);
              if (d < bestD && n != lastLead) {
                bestD = d;
                best = n;
              }
            }
          lastLead = best;
          AddNote(st, t0 + t * beat, len * beat * 0.9, Midi(best), 0.16 * sg.Brightness, 0.15, 3);
        }
        t += len;
      }
    }
    if (drums)
      for (int q = 0; q < 4; ++q) {
        AddDrum(st, t0 + q * beat, 0, q % 2 == 0 || sg.Drive > 0.7 ? 0.5 : 0.0);
        if (q % 2 == 1) AddDrum(st, t0 + q * beat, 1, 0.25 * sg.Drive + 0.08);
        for (int e = 0; e < 2; ++e) AddDrum(st, t0 + (q + 0.5 * e) * beat, 2, 0.12);
      }
  }
  // Normalise below full scale, fade the ends.
  float peak = 0;
  for (float v : st) peak = std::max(peak, std::fabs(v));
  const size_t frames = st.size() / 2;
  for (size_t i = 0; i < frames; ++i) {
    double t = double(i) / kRate;
    double g = std::min(1.0, t / 1.0) * std::min(1.0, (seconds - t) / 2.0);
    st[i * 2] = float(st[i * 2] * 0.8 / peak * g);
    st[i * 2 + 1] = float(st[i * 2 + 1] * 0.8 / peak * g);
  }
  std::filesystem::create_directories(path.parent_path());
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* f = sf_open(path.string().c_str(), SFM_WRITE, &info);
  if (!f) return false;
  double quality = 0.1;
  sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
  // In blocks: the encoder does not take a whole song in one call.
  for (size_t i = 0; i < frames; i += 4096)
    sf_writef_float(f, st.data() + i * 2, sf_count_t(std::min<size_t>(4096, frames - i)));
  sf_close(f);
  std::printf("%s\n", path.string().c_str());
  return FixOggSerial(path, sg.Seed);
}

bool WriteSongs(const std::filesystem::path& music) {
  bool ok = true;
  // Menu: calm, A minor, chords only at first.
  ok &= WriteSong(music / "Menu.ogg",
                  {84, {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}}, 48, 0.2, 0.7, 11});
  // Level 1, the coast at dusk: bright and moving.
  ok &=
      WriteSong(music / "Level1.ogg",
                {124, {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}}, 112, 0.6, 1.0, 21});
  // Level 2, open sea at night: slower, in D minor, darker.
  ok &=
      WriteSong(music / "Level2.ogg",
                {104, {{50, 53, 57}, {46, 50, 53}, {43, 46, 50}, {45, 49, 52}}, 96, 0.45, 0.8, 31});
  // Level 3, the volcanic field: driving, E with a flat second.
  ok &=
      WriteSong(music / "Level3.ogg",
                {140, {{52, 55, 59}, {53, 57, 60}, {52, 55, 59}, {50, 54, 57}}, 128, 0.9, 1.0, 41});
  // The intro, 16 s: a fanfare in C that builds every two bars and ends with the flight.
  ok &= WriteSong(
      music / "Intro.ogg",
      {120, {{48, 52, 55}, {53, 57, 60}, {55, 59, 62}, {52, 55, 59}}, 8, 0.7, 1.0, 51, 2});
  // Success: bright, in G major, the lead in early.
  ok &= WriteSong(
      music / "Success.ogg",
      {112, {{55, 59, 62}, {52, 55, 59}, {48, 52, 55}, {50, 54, 57}}, 64, 0.5, 1.0, 61, 4});
  return ok;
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
  int exit = 0;
  auto folder = kit::OutputFolder(argc, argv, "make_sounds",
                                  "the sounds, the songs and the video clip", exit);
  if (!folder) return exit;
  const std::filesystem::path data = *folder;
  rtl::RandSeed(1984);
  bool ok = WriteSounds(data);
  ok &= WriteSongs(data / "Music");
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
