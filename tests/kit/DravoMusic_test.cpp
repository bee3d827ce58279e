/*
 * Plays generated tones through TDravoMusic and checks position, level and the handling of bad
 * files. The fixture selects manual loopback before it opens the audio context, so sound is
 * produced when a test calls Render, and playback time advances by the length rendered. A song is
 * loaded from its file name, opened, played and finally released. The volume and pan conversions
 * are tested without a context.
 */
#include <gtest/gtest.h>

#include "kit/DravoMusic.h"
#include "platform/audio/audio.h"
#include "platform/audio/song.h"
#include "tests/support/audio_fixtures.h"

using namespace audio_fixtures;

namespace {

TEST(DravoMusicTables, VolumeAndPan) {
  struct Case {
    // Volume follows 1000 * log10(volume / 100): 50 gives -301 and 10 gives -1000. Zero and below
    // have no logarithm and take the floor, -10000.
    int32_t in, out;
  } volumes[] = {{100, 0}, {50, -301}, {10, -1000}, {1, -2000}, {0, -10000}, {-7, -10000}};
  for (const Case& c : volumes) EXPECT_EQ(VolumeToAttenuation(c.in), c.out) << c.in;
  // Pan uses the same curve on what is left of the other side: 50 leaves half, giving 301, and 99
  // leaves a hundredth, giving 2000. The sign follows the pan.
  Case pans[] = {{50, 301},    {-50, -301},  {99, 2000},     {-99, -2000},
                 {100, 10000}, {130, 10000}, {-100, -10000}, {0, 0}};
  for (const Case& c : pans) EXPECT_EQ(PanToBalance(c.in), c.out) << c.in;
  TSongListItem song;
  song.SetVolume(150);
  EXPECT_EQ(song.Volume, 100);
  song.SetPan(-130);
  EXPECT_EQ(song.Pan, -100);
}

class DravoMusic : public testing::Test {
protected:
  void SetUp() override {
    audio::SetManualLoopback(true);
    std::string error;
    ctx = audio::OpenContext(error);
    ASSERT_TRUE(ctx) << error;
    ASSERT_TRUE(WriteTone(dir.File("second.wav"), 1.0, 22050, 1));
    music = std::make_unique<TDravoMusic>(nullptr);
  }
  std::vector<int16_t> Render(double seconds) {
    // The buffer holds two interleaved samples per frame, so Render is given half its size.
    std::vector<int16_t> out(size_t(std::lround(seconds * ctx->Frequency())) * 2);
    ctx->Render(out.data(), int(out.size() / 2));
    return out;
  }
  // Members are destroyed in reverse order: the music goes first, then the folder with its files,
  // then the context.
  std::shared_ptr<audio::Context> ctx;
  TempDir dir{"tarn-music"};
  std::unique_ptr<TDravoMusic> music;
};

TEST_F(DravoMusic, OneSecondSong) {
  TSongListItem* song = music->Songs->Add();
  song->Play(); // before Open: nothing
  EXPECT_FALSE(song->IsPlaying());
  song->FileName = dir.File("second.wav");
  music->OpenAll();
  ASSERT_TRUE(song->Loaded);
  ASSERT_TRUE(song->Opened);
  EXPECT_DOUBLE_EQ(song->GetDuration(), 1.0);
  EXPECT_DOUBLE_EQ(song->GetPosition(), 0.0);
  EXPECT_TRUE(song->IsPlaying()); // standing at its start
  song->Play();
  float peak = Peak(Render(0.5));
  EXPECT_GT(peak, 0.2f);
  EXPECT_LT(peak, 0.98f);
  EXPECT_NEAR(song->GetPosition(), 0.5, 0.001);
  EXPECT_TRUE(song->IsPlaying());
  Render(0.6);
  EXPECT_DOUBLE_EQ(song->GetPosition(), 1.0);
  // IsPlaying tells whether the position is short of the end, not whether sound is running. It is
  // therefore true after opening and after Stop, and false here.
  EXPECT_FALSE(song->IsPlaying());
  EXPECT_LT(Peak(Render(0.1)), 1e-4f); // played once, not repeated
  song->Stop();
  EXPECT_DOUBLE_EQ(song->GetPosition(), 0.0);
  EXPECT_TRUE(song->IsPlaying());
  // Play twice restarts from the start.
  song->Play();
  Render(0.3);
  song->Play();
  Render(0.1);
  // Resuming would give 0.4; a position of 0.1 shows that the second Play went back to the start.
  EXPECT_NEAR(song->GetPosition(), 0.1, 0.001);
}

TEST_F(DravoMusic, SeekIsExact) {
  TSongListItem* song = music->Songs->Add();
  song->LoadFromFile(dir.File("second.wav"));
  song->Open();
  song->SetPosition(0.2);
  EXPECT_DOUBLE_EQ(song->GetPosition(), 0.2);
  song->Play(); // from the start again
  Render(0.2);
  EXPECT_NEAR(song->GetPosition(), 0.2, 0.001);
  song->SetPosition(0.75); // while running
  Render(0.1);
  EXPECT_NEAR(song->GetPosition(), 0.85, 0.001);
  song->SetPosition(7.0); // beyond the end: clamped
  EXPECT_DOUBLE_EQ(song->GetPosition(), 1.0);
}

TEST_F(DravoMusic, QuietVolumeAndBalance) {
  TSongListItem* song = music->Songs->Add();
  song->FileName = dir.File("second.wav");
  // The field is set directly before Open, which has to apply it. SetVolume further down changes a
  // song that is already running.
  song->Volume = 0;
  song->Open();
  song->Play();
  Render(0.02);
  EXPECT_LT(Peak(Render(0.1)), 1e-4f);
  song->SetVolume(100);
  Render(0.02);
  EXPECT_GT(Peak(Render(0.1)), 0.2f);
}

TEST_F(DravoMusic, LoadFailures) {
  TSongListItem* song = music->Songs->Add();
  song->LoadFromFile(""); // nothing, no error
  EXPECT_FALSE(song->Loaded);
  try {
    song->LoadFromFile(dir.File("missing.ogg"));
    FAIL();
  } catch (const EMusicError& e) {
    EXPECT_EQ(std::string(e.what()), "Error loading file: " + dir.File("missing.ogg"));
  }
  EXPECT_FALSE(song->Loaded);
  // Not a song at all.
  std::string junk = dir.File("junk.mp3");
  // The file exists and has a music extension, so it must be refused for its content.
  FILE* f = std::fopen(junk.c_str(), "wb");
  for (int i = 0; i < 1000; ++i) std::fputc(i * 7 & 0xFF, f);
  std::fclose(f);
  EXPECT_THROW(song->LoadFromFile(junk), EMusicError);
  EXPECT_FALSE(song->Loaded);
  song->Open(); // no file name: marked opened, nothing to play
  song->Play();
  EXPECT_FALSE(song->IsPlaying());
}

TEST_F(DravoMusic, ReleaseFreesThePlayer) {
  TSongListItem* song = music->Songs->Add();
  song->FileName = dir.File("second.wav");
  song->Open();
  song->Play();
  Render(0.1);
  song->Release();
  EXPECT_EQ(song->Graph, nullptr);
  EXPECT_FALSE(song->Loaded);
  EXPECT_FALSE(song->IsPlaying());
  Render(0.02); // the mixer fades the stopped source out
  EXPECT_LT(Peak(Render(0.1)), 1e-4f);
}

// Names that are no local file never reach another protocol or a playlist demuxer.
TEST_F(DravoMusic, OnlyLocalFilesOfKnownFormats) {
  std::string error;
  audio::Song song(ctx);
  EXPECT_FALSE(song.Open("http://127.0.0.1:9/x.mp3", error));
  std::string list = dir.File("list.m3u");
  FILE* f = std::fopen(list.c_str(), "wb");
  // The playlist names a song that can be played, so a refusal is due to the list format and not
  // to a missing target.
  std::fprintf(f, "#EXTM3U\n#EXTINF:1,\n%s\n", dir.File("second.wav").c_str());
  std::fclose(f);
  EXPECT_FALSE(song.Open(list, error));
  std::string concat = dir.File("list.txt");
  f = std::fopen(concat.c_str(), "wb");
  std::fprintf(f, "ffconcat version 1.0\nfile '%s'\n", dir.File("second.wav").c_str());
  std::fclose(f);
  EXPECT_FALSE(song.Open(concat, error));
  // The same object opens a real file after three refusals, so a failed Open leaves it usable.
  EXPECT_TRUE(song.Open(dir.File("second.wav"), error)) << error;
}

} // namespace
