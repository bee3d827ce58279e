// A map's sounds count against its memory budget, and a sound too big to be an effect is
// refused by its header before it is decoded.
#include "tests/support/engine_fixture.h"

#include "platform/audio/audio.h"
#include "tests/support/audio_fixtures.h"

namespace {

// A FLAC file of nothing but its stream header: 42 bytes claiming the given frames.
std::string FlacHeader(uint64_t frames, int channels, int rate) {
  std::string s = "fLaC";
  s += char(0x80); // last metadata block, STREAMINFO
  s += std::string("\0\0\x22", 3);
  s += std::string("\x10\x00\x10\x00", 4); // block sizes 4096
  s += std::string(6, '\0');               // frame sizes unknown
  // 20 bits rate, 3 bits channels - 1, 5 bits bits per sample - 1 (16), 36 bits frames.
  uint64_t packed = (uint64_t(rate) << 44) | (uint64_t(channels - 1) << 41) | (uint64_t(15) << 36) |
                    (frames & 0xFFFFFFFFFull);
  for (int k = 7; k >= 0; --k) s += char((packed >> (8 * k)) & 0xFF);
  s += std::string(16, '\0'); // MD5 unknown
  return s;
}

class SoundBudget : public EngineFixture {
protected:
  void SetUp() override {
    audio::SetManualLoopback(true);
    EngineFixture::SetUp();
    InitEngine();
    oldCwd_ = std::filesystem::current_path();
    // Sound names are relative to the current folder.
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(oldCwd_);
    EngineFixture::TearDown();
  }
  // A map naming one file under `count` sound names.
  void WriteSoundsMap(const std::string& file, int count) {
    std::string body = std::string(Vessa3DVersion) + "\r\n{?SOUNDS\r\n";
    for (int k = 0; k < count; ++k)
      body += "Sound=S" + std::to_string(k) + ";Vol=100;File=" + file + ";\r\n";
    WriteFile("Maps/Sounds.map", body + "END}\r\n");
  }
  int Loaded() const {
    int n = 0;
    for (const auto& a : engine->Sound->SoundInfos) n += a->SoundIndex != -1;
    return n;
  }
  int LogCount(const std::string& line) const {
    int n = 0;
    for (const auto& l : log->Memo1) n += l == line;
    return n;
  }
  std::filesystem::path oldCwd_;
};

// Ten minutes of stereo in 42 bytes, named 40 times: each is refused unread.
TEST_F(SoundBudget, ASoundTooBigIsRefusedByItsHeader) {
  const uint64_t frames = 44100ull * 600;
  WriteFile("Sounds/Silence.flac", FlacHeader(frames, 2, 44100));
  WriteSoundsMap("Sounds\\Silence.flac", 40);
  EXPECT_TRUE(engine->LoadMap("Maps\\Sounds.map"));
  EXPECT_EQ(Loaded(), 0);
  const std::string refused =
      "ERROR> Sound Sounds\\Silence.flac refused: " + std::to_string(frames * 4) +
      " bytes decoded, more than " + std::to_string(audio::kMaxSoundBytes);
  EXPECT_EQ(LogCount(refused), 40);
  // The game's own sounds go the kit's way: refused there too.
  std::vector<int16_t> samples;
  int rate = 0, channels = 0;
  std::string error;
  EXPECT_FALSE(audio::Buffer::Decode("Sounds/Silence.flac", samples, rate, channels, error));
  EXPECT_EQ(error, "sound too big: " + std::to_string(frames * 4) + " bytes decoded, more than " +
                       std::to_string(audio::kMaxSoundBytes));
  EXPECT_TRUE(samples.empty());
}

// The same file named under many names is decoded for each, and each counts.
TEST_F(SoundBudget, SoundsCountAgainstTheMapsBudget) {
  std::filesystem::create_directories(dir_ / "Sounds");
  ASSERT_TRUE(audio_fixtures::WriteTone((dir_ / "Sounds/Tone.wav").string(), 0.5, 44100, 2));
  const uint64_t kept = 22050 * 2; // mono after the downmix
  engine->MapMemoryLimit = 10 * kept + kept / 2;
  WriteSoundsMap("Sounds\\Tone.wav", 14);
  EXPECT_TRUE(engine->LoadMap("Maps\\Sounds.map"));
  EXPECT_EQ(Loaded(), 10);
  EXPECT_EQ(LogCount("ERROR> Sound Sounds\\Tone.wav refused: its " + std::to_string(kept) +
                     " bytes pass the map's memory budget"),
            4);
  EXPECT_TRUE(boxes.empty());
  // The next map has a budget of its own.
  engine->Clear();
  EXPECT_TRUE(engine->LoadMap("Maps\\Sounds.map"));
  EXPECT_EQ(Loaded(), 10);
}

} // namespace
