#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/audio/song.h"
#include "tests/support/audio_fixtures.h"

using namespace audio_fixtures;

namespace {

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
