#pragma once
// Tiny sound files written by the tests themselves, and a loopback render helper.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <sndfile.h>
#include <unistd.h>

#include "tests/support/temp_folder.h"

namespace audio_fixtures {

// A folder of its own under the system's temporary folder, removed by the destructor.
struct TempDir {
  std::filesystem::path Path;
  explicit TempDir(const std::string& name) { Path = NewTempFolder(name); }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
  std::string File(const std::string& name) const { return (Path / name).string(); }
};

// A sine tone of amplitude amp (0..1); stereo files carry the tone in the left channel and its
// negation at half level in the right one, so a downmix is recognisable.
inline bool WriteTone(const std::string& path, double seconds, int rate, int channels,
                      double freq = 440.0, double amp = 0.5,
                      int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  int frames = int(std::lround(seconds * rate));
  std::vector<float> data(size_t(frames) * size_t(channels));
  for (int i = 0; i < frames; ++i) {
    float v = float(amp * std::sin(2.0 * M_PI * freq * i / rate));
    for (int c = 0; c < channels; ++c)
      data[size_t(i) * size_t(channels) + c] = c == 0 ? v : -0.5f * v;
  }
  sf_writef_float(f, data.data(), frames);
  sf_close(f);
  return true;
}

inline float Peak(const std::vector<int16_t>& s) {
  int m = 0;
  for (int16_t v : s) m = std::max(m, std::abs(int(v)));
  return float(m) / 32768.0f;
}

} // namespace audio_fixtures
