#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/audio/song.h"
#include "platform/video/ffmpeg_lib.h"
#include "tests/support/audio_fixtures.h"

using namespace audio_fixtures;

namespace {

bool FFmpegInProcess() {
  void* lib =
      dlopen("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), RTLD_LAZY | RTLD_NOLOAD);
  if (lib) dlclose(lib);
  return lib != nullptr;
}

// A program starts without FFmpeg and its hundred libraries; songs the sound file library
// decodes leave it out, the first other song brings it in.
TEST(AudioSong, FFmpegComesOnlyWithASongItDecodes) {
  if (FFmpegInProcess()) GTEST_SKIP() << "an earlier test of this process opened media";
  TempDir dir("tarn-song");
  ASSERT_TRUE(WriteTone(dir.File("song.wav"), 0.2, 22050, 1));
  ASSERT_TRUE(
      WriteTone(dir.File("song.ogg"), 0.2, 22050, 2, 440.0, 0.5, SF_FORMAT_OGG | SF_FORMAT_VORBIS));
  std::string error;
  auto ctx = audio::OpenContext(error);
  ASSERT_TRUE(ctx) << error;
  audio::Song song(ctx);
  song.Close(); // closing what never opened loads nothing
  for (const char* name : {"song.wav", "song.ogg"}) {
    ASSERT_TRUE(song.Open(dir.File(name), error)) << name << ": " << error;
    EXPECT_DOUBLE_EQ(song.Duration(), 0.2) << name;
  }
  EXPECT_FALSE(FFmpegInProcess());
  const int mp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  if (!WriteTone(dir.File("song.mp3"), 0.5, 44100, 2, 440.0, 0.5, mp3))
    GTEST_SKIP() << "libsndfile writes no MPEG audio here";
  ASSERT_TRUE(song.Open(dir.File("song.mp3"), error)) << error;
  EXPECT_TRUE(FFmpegInProcess());
}

// An Ogg song through the sound file library: exact duration and seeks, and it plays out to
// its end.
TEST(AudioSong, AnOggSongSeeksExactlyAndPlaysToItsEnd) {
  TempDir dir("tarn-ogg");
  ASSERT_TRUE(
      WriteTone(dir.File("song.ogg"), 1.0, 22050, 2, 440.0, 0.5, SF_FORMAT_OGG | SF_FORMAT_VORBIS));
  audio::SetManualLoopback(true);
  std::string error;
  auto ctx = audio::OpenContext(error);
  ASSERT_TRUE(ctx) << error;
  audio::Song song(ctx);
  ASSERT_TRUE(song.Open(dir.File("song.ogg"), error)) << error;
  EXPECT_DOUBLE_EQ(song.Duration(), 1.0);
  ASSERT_TRUE(song.Seek(0.8));
  EXPECT_DOUBLE_EQ(song.Position(), 0.8);
  song.Run();
  std::vector<int16_t> out(size_t(ctx->Frequency()) * 2);
  for (int i = 0; i < 8 && song.Running(); ++i) ctx->Render(out.data(), ctx->Frequency() / 2);
  EXPECT_FALSE(song.Running());
  EXPECT_DOUBLE_EQ(song.Position(), 1.0);
  ASSERT_TRUE(song.Seek(0.4)); // back from the end
  EXPECT_DOUBLE_EQ(song.Position(), 0.4);
  EXPECT_FALSE(song.Running());
}

// With a real (here: OpenAL Soft's null) device the audio thread refills the song while this
// thread sleeps.
TEST(AudioSong, TheAudioThreadKeepsASongGoing) {
  audio::SetManualLoopback(false);
  TempDir dir("tarn-song");
  // Longer than the queued buffers, so it only ends if the thread refills them.
  ASSERT_TRUE(WriteTone(dir.File("song.wav"), 0.6, 22050, 2));
  std::string error;
  auto ctx = audio::OpenContext(error);
  ASSERT_TRUE(ctx) << error;
  {
    audio::Song song(ctx);
    ASSERT_TRUE(song.Open(dir.File("song.wav"), error)) << error;
    EXPECT_DOUBLE_EQ(song.Duration(), 0.6);
    song.Run();
    EXPECT_TRUE(song.Running());
    for (int i = 0; i < 300 && song.Running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(song.Running());
    EXPECT_DOUBLE_EQ(song.Position(), 0.6);
  }
  ctx.reset();
  audio::SetManualLoopback(true);
}

// Without a sound device the loopback device stands in and still plays in real time, so that
// sounds end and songs advance as on a machine with sound.
TEST(AudioSong, TheSilentSinkKeepsTime) {
  audio::SetManualLoopback(false);
  audio::SetForceSilentSink(true);
  TempDir dir("tarn-sink");
  ASSERT_TRUE(WriteTone(dir.File("short.wav"), 0.2, 22050, 1));
  ASSERT_TRUE(WriteTone(dir.File("song.wav"), 0.6, 22050, 1));
  std::string error;
  auto ctx = audio::OpenContext(error);
  ASSERT_TRUE(ctx) << error;
  EXPECT_TRUE(ctx->Loopback());
  {
    auto buf = audio::Buffer::Load(ctx, dir.File("short.wav"), error);
    ASSERT_TRUE(buf) << error;
    audio::Path path(ctx, audio::PathKind::Positional);
    ASSERT_TRUE(path.Play(buf, 0));
    audio::Song song(ctx);
    ASSERT_TRUE(song.Open(dir.File("song.wav"), error)) << error;
    song.Run();
    for (int i = 0; i < 300 && (song.Running() || path.IsPlaying(buf.get())); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(path.IsPlaying(buf.get()));
    EXPECT_FALSE(song.Running());
    EXPECT_DOUBLE_EQ(song.Position(), 0.6);
  }
  ctx.reset();
  audio::SetForceSilentSink(false);
  audio::SetManualLoopback(true);
}

} // namespace

namespace {

// An MPEG audio stream may switch between stereo and mono from one frame to the next; the
// converter was set up for the first frame's channels and must not read planes a later frame
// lacks.
TEST(AudioSong, AChannelSwitchInsideTheStreamIsNoCrash) {
  TempDir dir("tarn-switch");
  const int mp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  if (!WriteTone(dir.File("a.mp3"), 0.5, 44100, 2, 440.0, 0.5, mp3) ||
      !WriteTone(dir.File("b.mp3"), 0.5, 44100, 1, 440.0, 0.5, mp3))
    GTEST_SKIP() << "libsndfile writes no MPEG audio here";
  std::string bytes;
  for (const char* name : {"a.mp3", "b.mp3"}) {
    std::ifstream in(dir.File(name), std::ios::binary);
    bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::ofstream(dir.File("switch.mp3"), std::ios::binary) << bytes;

  audio::SetManualLoopback(true);
  std::string error;
  auto ctx = audio::OpenContext(error);
  ASSERT_TRUE(ctx) << error;
  audio::Song song(ctx);
  ASSERT_TRUE(song.Open(dir.File("switch.mp3"), error)) << error;
  song.Run();
  std::vector<int16_t> out(size_t(ctx->Frequency()) * 2 * 2);
  for (int i = 0; i < 4 && song.Running(); ++i) ctx->Render(out.data(), ctx->Frequency() / 2);
  song.Run();
  EXPECT_GT(song.Position(), 0.4);
  // The same file as a sound effect.
  auto buffer = audio::Buffer::Load(ctx, dir.File("switch.mp3"), error);
  if (buffer) {
    EXPECT_GT(buffer->Frames(), 0);
  }
}

} // namespace
