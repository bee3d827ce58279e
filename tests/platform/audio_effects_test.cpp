#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/audio/audio.h"
#include "tests/support/audio_fixtures.h"

using namespace audio_fixtures;

namespace {

class AudioEffects : public testing::Test {
protected:
  void SetUp() override {
    audio::SetManualLoopback(true);
    std::string error;
    ctx = audio::OpenContext(error);
    ASSERT_TRUE(ctx) << error;
    ASSERT_TRUE(ctx->Loopback());
  }
  // The mixer eases a new source in from the last one's settings over one slice; levels are
  // measured after it.
  std::vector<int16_t> Settled(double seconds) {
    Render(0.02);
    return Render(seconds);
  }
  std::vector<int16_t> Render(double seconds) {
    std::vector<int16_t> out(size_t(seconds * ctx->Frequency()) * 2);
    ctx->Render(out.data(), int(out.size() / 2));
    return out;
  }
  std::shared_ptr<audio::Context> ctx;
  TempDir dir{"tarn-audio"};
};

// Opened ahead on its own thread, the context is the one the first open returns, and it closes
// with its last user as an opened one does.
TEST(AudioContext, APreparedContextIsTheOneOpened) {
  audio::SetManualLoopback(false);
  audio::SetForceSilentSink(true);
  audio::PrepareContext();
  audio::PrepareContext(); // a second call while the first runs changes nothing
  std::string error;
  std::shared_ptr<audio::Context> a = audio::OpenContext(error);
  ASSERT_TRUE(a) << error;
  EXPECT_TRUE(a->Loopback());
  EXPECT_EQ(audio::OpenContext(error), a);
  std::weak_ptr<audio::Context> held = a;
  a.reset();
  EXPECT_TRUE(held.expired());
  audio::SetForceSilentSink(false);
  audio::SetManualLoopback(true);
}

// The silent sink mixes on its own thread: a sound that has ended there is found gone, though
// nothing else was played or mixed by hand in between.
TEST(AudioContext, ASilentSinkReapsWhatEndedInItsOwnMixing) {
  audio::SetManualLoopback(false);
  audio::SetForceSilentSink(true);
  std::string error;
  std::shared_ptr<audio::Context> ctx = audio::OpenContext(error);
  ASSERT_TRUE(ctx) << error;
  std::vector<int16_t> tone(441, 1000); // 10 ms
  auto buf = audio::Buffer::FromSamples(ctx, tone, 44100, error);
  ASSERT_TRUE(buf) << error;
  audio::Path path(ctx, audio::PathKind::Mono);
  ASSERT_TRUE(path.Play(buf, 0));
  ASSERT_TRUE(path.Play(buf, 0));
  bool gone = false;
  for (int i = 0; i < 1000 && !gone; ++i) { // up to ten seconds for the audio thread
    gone = path.LiveSources() == 0;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
  path.Stop();
  audio::SetForceSilentSink(false);
  audio::SetManualLoopback(true);
}

TEST(AudioGain, MillibelsToGain) {
  struct Case {
    int32_t mB;
    float gain;
  } cases[] = {{0, 1.0f},           {-2000, 0.1f},  {-6000, 0.001f},
               {-9999, 1.0011e-5f}, {-10000, 0.0f}, {-20000, 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(audio::MillibelsToGain(c.mB), c.gain, 1e-6f) << c.mB;
}

TEST_F(AudioEffects, ToneRendersAtAHealthyLevel) {
  std::string file = dir.File("tone.wav");
  ASSERT_TRUE(WriteTone(file, 0.3, 22050, 1, 440.0, 0.5));
  std::string error;
  auto buf = audio::Buffer::Load(ctx, file, error);
  ASSERT_TRUE(buf) << error;
  audio::Path path(ctx, audio::PathKind::Positional);
  ASSERT_TRUE(path.Play(buf, 0));
  float peak = Peak(Settled(0.2));
  EXPECT_GT(peak, 0.2f);  // not silent
  EXPECT_LT(peak, 0.98f); // not clipped
  // After its end nothing sounds and the source is gone.
  Render(0.3);
  EXPECT_FALSE(path.IsPlaying(buf.get()));
  EXPECT_EQ(path.LiveSources(), 0);
  EXPECT_LT(Peak(Render(0.05)), 0.001f);
}

TEST_F(AudioEffects, StereoFileEndsMono) {
  std::string file = dir.File("stereo.wav");
  ASSERT_TRUE(WriteTone(file, 0.1, 22050, 2));
  std::string error;
  auto buf = audio::Buffer::Load(ctx, file, error);
  ASSERT_TRUE(buf) << error;
  EXPECT_EQ(buf->SourceChannels(), 2);
  EXPECT_EQ(buf->Frames(), 2205);
  EXPECT_EQ(buf->Rate(), 22050);
}

TEST_F(AudioEffects, SilentAtMinimumGainAndOverlappingPlays) {
  std::string file = dir.File("tone.wav");
  ASSERT_TRUE(WriteTone(file, 0.5, 22050, 1));
  std::string error;
  auto buf = audio::Buffer::Load(ctx, file, error);
  ASSERT_TRUE(buf) << error;
  audio::Path path(ctx, audio::PathKind::Positional);
  path.SetGain(audio::MillibelsToGain(-10000));
  ASSERT_TRUE(path.Play(buf, 0));
  ASSERT_TRUE(path.Play(buf, 0));
  EXPECT_EQ(path.LiveSources(), 2);
  EXPECT_LT(Peak(Settled(0.1)), 1e-4f); // dither at most
  // The path's gain reaches what is already sounding.
  path.SetGain(1.0f);
  EXPECT_GT(Peak(Render(0.1)), 0.2f);
  path.StopBuffer(buf.get());
  EXPECT_EQ(path.LiveSources(), 0);
}

// Voices that end in a mix are gone after it, whichever order they ended in, and the ones
// still sounding stay through plays with no mix between them.
TEST_F(AudioEffects, VoicesThatEndInAMixAreGoneAfterIt) {
  std::string error;
  auto shortTone = audio::Buffer::FromSamples(ctx, std::vector<int16_t>(2205, 1000), 22050, error);
  auto longTone = audio::Buffer::FromSamples(ctx, std::vector<int16_t>(11025, 1000), 22050, error);
  ASSERT_TRUE(shortTone && longTone) << error;
  audio::Path path(ctx, audio::PathKind::Mono);
  ASSERT_TRUE(path.Play(longTone, 0));
  ASSERT_TRUE(path.Play(shortTone, 0));
  ASSERT_TRUE(path.Play(longTone, 0));
  EXPECT_EQ(path.LiveSources(), 3);
  Render(0.2); // the short one ends
  EXPECT_EQ(path.LiveSources(), 2);
  EXPECT_FALSE(path.IsPlaying(shortTone.get()));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(path.Play(shortTone, 0));
  EXPECT_EQ(path.LiveSources(), 5);
  EXPECT_TRUE(path.IsPlaying(shortTone.get()));
  Render(0.2); // the new short ones end
  EXPECT_EQ(path.LiveSources(), 2);
  Render(0.2);
  EXPECT_EQ(path.LiveSources(), 0);
}

// A full path gives its oldest voice to the next sound, which plays once even where the voice
// it takes was looping.
TEST_F(AudioEffects, AFullPathPlaysTheNextSoundOnItsOldestVoice) {
  std::string error;
  auto shortTone = audio::Buffer::FromSamples(ctx, std::vector<int16_t>(2205, 1000), 22050, error);
  auto loop = audio::Buffer::FromSamples(ctx, std::vector<int16_t>(2205, 1000), 22050, error);
  ASSERT_TRUE(shortTone && loop) << error;
  audio::Path path(ctx, audio::PathKind::Mono);
  ASSERT_TRUE(path.Play(loop, -1));
  int full = 1;
  while (path.LiveSources() == full) {
    ASSERT_TRUE(path.Play(shortTone, 0));
    ++full;
  }
  --full; // the play that found the path full kept its size
  EXPECT_GT(full, 1);
  EXPECT_FALSE(path.IsPlaying(loop.get()));
  EXPECT_TRUE(path.IsPlaying(shortTone.get()));
  Render(0.3);
  EXPECT_EQ(path.LiveSources(), 0);
}

TEST_F(AudioEffects, RepeatsPlayTheBufferAgain) {
  std::string file = dir.File("short.wav");
  ASSERT_TRUE(WriteTone(file, 0.1, 22050, 1));
  std::string error;
  auto buf = audio::Buffer::Load(ctx, file, error);
  ASSERT_TRUE(buf) << error;
  audio::Path path(ctx, audio::PathKind::Mono);
  ASSERT_TRUE(path.Play(buf, 2)); // three times in all
  Render(0.25);
  EXPECT_TRUE(path.IsPlaying(buf.get()));
  Render(0.1);
  EXPECT_FALSE(path.IsPlaying(buf.get()));
  ASSERT_TRUE(path.Play(buf, -1)); // forever
  Render(1.0);
  EXPECT_TRUE(path.IsPlaying(buf.get()));
  path.Stop();
  EXPECT_FALSE(path.IsPlaying(buf.get()));
}

TEST_F(AudioEffects, UnreadableFilesFail) {
  std::string error;
  EXPECT_FALSE(audio::Buffer::Load(ctx, dir.File("missing.wav"), error));
  std::string junk = dir.File("junk.wav");
  FILE* f = std::fopen(junk.c_str(), "wb");
  std::fputs("RIFF....WAVEjunkjunk", f);
  std::fclose(f);
  EXPECT_FALSE(audio::Buffer::Load(ctx, junk, error));
}

TEST_F(AudioEffects, DistanceAttenuates) {
  std::string file = dir.File("tone.wav");
  ASSERT_TRUE(WriteTone(file, 0.5, 22050, 1));
  std::string error;
  auto buf = audio::Buffer::Load(ctx, file, error);
  ASSERT_TRUE(buf) << error;
  audio::Path near(ctx, audio::PathKind::Positional);
  ASSERT_TRUE(near.Play(buf, 0));
  float nearPeak = Peak(Settled(0.1));
  near.Stop();
  audio::Path far(ctx, audio::PathKind::Positional);
  far.SetPosition(0, 0, 10); // inverse distance: a tenth at ten units
  ASSERT_TRUE(far.Play(buf, 0));
  float farPeak = Peak(Settled(0.1));
  EXPECT_NEAR(farPeak / nearPeak, 0.1f, 0.03f);
}

} // namespace
