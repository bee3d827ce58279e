/*
 * Exercises the sound component without real playback, on a manual loopback and a replaced clock.
 * A play loads the sound if needed, picks a path by index or from a pool, and leaves the sound and
 * the path referring to each other. Time runs on two separate scales, the now field for the clock
 * and Render for the samples, and whether a sound counts as playing can depend on both. The tests
 * therefore move each by hand, and the loopback has to be chosen before the component is made.
 */
#include <gtest/gtest.h>

#include "kit/DravoSound3D2.h"
#include "platform/audio/audio.h"
#include "tests/support/audio_fixtures.h"

using namespace audio_fixtures;

namespace {

class Sound3D : public testing::Test {
protected:
  void SetUp() override {
    audio::SetManualLoopback(true);
    now = 1000;
    // The clock is static and captures this fixture, so TearDown removes it, after the component
    // that reads it has gone.
    TDravoSound3D::SetClock([this] { return now; });
    ASSERT_TRUE(WriteTone(dir.File("tone.wav"), 0.1, 22050, 1));
    ASSERT_TRUE(WriteTone(dir.File("stereo.wav"), 0.1, 22050, 2));
    s3d = std::make_unique<TDravoSound3D>(nullptr);
    ASSERT_TRUE(s3d->Performance->Loopback());
  }
  void TearDown() override {
    s3d.reset();
    TDravoSound3D::SetClock(nullptr);
  }
  // The device counts in frames of two interleaved samples: at 44,100 Hz, 0.2 s is 8,820 frames or
  // 17,640 values. Each call replaces the contents of last, and none moves now.
  void Render(double seconds) {
    std::vector<int16_t> out(size_t(seconds * s3d->Performance->Frequency()) * 2);
    s3d->Performance->Render(out.data(), int(out.size() / 2));
    last = std::move(out);
  }
  TSoundListItem* AddSound(const std::string& file) {
    TSoundListItem* s = s3d->SoundList->Add();
    s->SetFileName(file);
    return s;
  }
  // Three pooled 3-D paths.
  void AddPool() {
    for (int i = 0; i < 3; ++i) {
      TAudioPathListItem* p = s3d->AudioPathList->Add();
      p->Pool = true;
    }
    s3d->CreateAudioPaths();
  }

  TempDir dir{"tarn-sound3d"};
  uint32_t now = 0;
  std::unique_ptr<TDravoSound3D> s3d;
  std::vector<int16_t> last;
};

TEST_F(Sound3D, VolumeAndPanTable) {
  TAudioPathListItem* p = s3d->AudioPathList->Add();
  struct Case {
    int32_t in, out;
  } volumes[] = {{100, 0}, {0, -10000}, {150, 0}, {-5, -10000}, {50, -5000}};
  // Volume is clamped to 0..100 and mapped as (v - 100) * 100, so 50 gives -5000. Pan is clamped
  // to -100..100 and multiplied by 100, so 37 gives 3700. Neither needs the path to have been
  // created.
  for (const Case& c : volumes) {
    p->SetVolume(c.in);
    EXPECT_EQ(p->Volume, c.out) << c.in;
  }
  Case pans[] = {{-100, -10000}, {250, 10000}, {0, 0}, {37, 3700}};
  for (const Case& c : pans) {
    p->SetPan(c.in);
    EXPECT_EQ(p->Pan, c.out) << c.in;
  }
}

TEST_F(Sound3D, FindFreePathRotatesWhenEachSoundHasFinished) {
  AddPool();
  TSoundListItem* s = AddSound(dir.File("tone.wav"));
  s->AudioPathPool = app3D;
  std::vector<int32_t> chosen;
  for (int i = 0; i < 4; ++i) {
    chosen.push_back(s->Play()->Index());
    // Both steps are needed to free the path: 300 ms pass the 250 ms limit, and 0.2 s of samples
    // outlast the 0.1 s tone.
    now += 300;
    Render(0.2); // the sound has ended
  }
  // Each search starts one after the path chosen last, counting from 0 at first, hence 1 to begin
  // with and 0 on the third play.
  EXPECT_EQ(chosen, (std::vector<int32_t>{1, 2, 0, 1}));
}

TEST_F(Sound3D, FindFreePathReusesTheLastExaminedWhenAllAreBusy) {
  AddPool();
  std::vector<int32_t> chosen;
  // Four different sounds, all within 250 ms: each keeps its path busy.
  for (int i = 0; i < 4; ++i) {
    TSoundListItem* s = AddSound(dir.File("tone.wav"));
    s->AudioPathPool = app3D;
    chosen.push_back(s->Play()->Index());
    now += 10;
  }
  // The fourth search looks at 1, 2 and 0, finds them all busy and takes 0, the last one it looked
  // at.
  EXPECT_EQ(chosen, (std::vector<int32_t>{1, 2, 0, 0}));
}

TEST_F(Sound3D, NoPooledPathOfThatTypePlaysNothing) {
  AddPool();
  TSoundListItem* s = AddSound(dir.File("tone.wav"));
  s->AudioPathPool = appStereo;
  // Loading comes before the choice of a path, so the sound ends up loaded although nothing plays.
  EXPECT_EQ(s->Play(), nullptr);
  EXPECT_EQ(s->LastPath, nullptr);
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_TRUE(s->Loaded());
}

TEST_F(Sound3D, TheQuarterSecondRule) {
  s3d->AudioPathList->Add(); // the path exists but is never created: its plays fail
  s3d->AudioPathList->Add();
  s3d->AudioPathList->GetItem(1)->CreateAudioPath();
  TSoundListItem* a = AddSound(dir.File("tone.wav"));
  a->AudioPathIndex = 1;
  a->Play();
  // The segment has ended (0.1 s rendered twice over), but the play counts for 250 ms.
  Render(0.3);
  // The play began at 1000. At 1249 the difference is below 250 and it counts as playing; at 1250
  // it no longer does.
  now += 249;
  EXPECT_TRUE(a->IsPlaying());
  now += 1;
  EXPECT_FALSE(a->IsPlaying());
  // Still sounding after 250 ms: the playing test of the path decides.
  a->SetLoop(true);
  a->Play();
  now += 1000;
  Render(0.3);
  EXPECT_TRUE(a->IsPlaying());
  EXPECT_TRUE(s3d->IsPlaying());
  s3d->StopAll();
  EXPECT_FALSE(a->IsPlaying());
  // A second sound on the same path: the first reports False at once.
  TSoundListItem* b = AddSound(dir.File("stereo.wav"));
  b->AudioPathIndex = 1;
  a->Play();
  // The path remembers its latest sound, so the first one loses its claim even within its own 250
  // ms.
  b->Play();
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_TRUE(b->IsPlaying());
  // The unsigned difference copes with the clock wrapping round.
  now = 0xFFFFFFF0u;
  b->Play();
  // 0x20 - 0xFFFFFFF0 is 0x30 in unsigned 32-bit arithmetic, which is 48 ms.
  now = 0x20;
  EXPECT_TRUE(b->IsPlaying());
}

TEST_F(Sound3D, SecondPlayOnTheSamePathOverlaps) {
  TAudioPathListItem* p = s3d->AudioPathList->Add();
  s3d->CreateAudioPaths();
  TSoundListItem* s = AddSound(dir.File("tone.wav"));
  s->Play();
  s->Play();
  EXPECT_EQ(p->AudioPath->LiveSources(), 2);
  // A later sound's position moves what still sounds on the path.
  s->SetSoundPosition(1, 2, 3);
  s->Play();
  EXPECT_FLOAT_EQ(p->PositionZ, 3);
  // Stop silences the whole path, including the sources left by the earlier plays.
  s->Stop();
  EXPECT_EQ(p->AudioPath->LiveSources(), 0);
  EXPECT_EQ(p->Sound, nullptr);
}

TEST_F(Sound3D, SilentAtVolumeZero) {
  s3d->AudioPathList->Add();
  s3d->CreateAudioPaths();
  TSoundListItem* s = AddSound(dir.File("tone.wav"));
  s->Volume = 0;
  s->Play();
  Render(0.02);
  // The second render replaces the first, so the peak is taken from 20 to 70 ms after the play,
  // still inside the 0.1 s tone.
  Render(0.05);
  EXPECT_LT(Peak(last), 1e-4f);
  s->Volume = 100;
  s->Play();
  Render(0.02);
  Render(0.05);
  EXPECT_GT(Peak(last), 0.1f);
}

TEST_F(Sound3D, StopAndUnloadTwice) {
  s3d->AudioPathList->Add();
  s3d->CreateAudioPaths();
  TSoundListItem* never = AddSound(dir.File("tone.wav"));
  never->Stop(); // never loaded: nothing
  never->Unload();
  EXPECT_FALSE(never->Loaded());
  TSoundListItem* s = AddSound(dir.File("tone.wav"));
  s->Play();
  s->Unload();
  EXPECT_FALSE(s->Loaded());
  EXPECT_EQ(s->Segment, nullptr);
  s->Unload();
  EXPECT_FALSE(s->IsPlaying());
  // Played again, it loads again.
  EXPECT_NE(s->Play(), nullptr);
  EXPECT_TRUE(s->Loaded());
}

TEST_F(Sound3D, ErrorTexts) {
  s3d->AudioPathList->Add();
  s3d->CreateAudioPaths();
  TSoundListItem* s = AddSound("Sounds\\Missing.wav");
  // FAIL leaves the test when nothing was thrown. The catch is written out because EXPECT_THROW
  // checks the type but not the text.
  try {
    s->Load();
    FAIL();
  } catch (const ESound3DError& e) {
    EXPECT_STREQ(e.what(), "Error loading sound: Sounds\\Missing.wav");
  }
  EXPECT_FALSE(s->Loaded());

  // A file that decodes but cannot reach the device (here: none) is loaded without a segment.
  TSoundListItem* u = AddSound(dir.File("tone.wav"));
  u->AudioPathIndex = 0;
  // This copy keeps the device alive while the component has none, so that it can be put back
  // below.
  auto device = s3d->Performance;
  s3d->Performance.reset();
  try {
    u->Load();
    FAIL();
  } catch (const ESound3DError& e) {
    EXPECT_STREQ(e.what(), "Error downloading sound");
  }
  s3d->Performance = device;
  // Decoding alone makes a sound count as loaded. The Play below therefore does not mend the
  // missing segment and fails with the playing error.
  EXPECT_TRUE(u->Loaded());
  EXPECT_EQ(u->Segment, nullptr);
  try {
    u->Play();
    FAIL();
  } catch (const ESound3DError& e) {
    EXPECT_STREQ(e.what(), "Error playing sound");
  }

  // A path that was added but never created cannot play.
  TSoundListItem* t = AddSound(dir.File("tone.wav"));
  s3d->AudioPathList->Add();
  t->AudioPathIndex = 1;
  try {
    t->Play();
    FAIL();
  } catch (const ESound3DError& e) {
    EXPECT_STREQ(e.what(), "Error playing sound");
  }
  TAudioPathListItem* p = s3d->AudioPathList->GetItem(0);
  p->SetFrequency(44100);
  EXPECT_EQ(p->Frequency, 44100);
  try {
    p->SetFrequency(50);
    FAIL();
  } catch (const ESound3DError& e) {
    EXPECT_STREQ(e.what(), "Error setting frequency");
  }
  p->SetFrequency(-3); // below 0 is the buffer's own rate
  EXPECT_EQ(p->Frequency, 0);
  try {
    p->SetPosition(0, std::nanf(""), 0);
    FAIL();
  } catch (const ESound3DError& e) {
    EXPECT_STREQ(e.what(), "Error setting sound position");
  }
  try {
    s3d->SetListenerPositionX(std::numeric_limits<float>::infinity());
    FAIL();
  } catch (const ESound3DError& e) {
    EXPECT_STREQ(e.what(), "Error setting listener position");
  }
  app::Component other(nullptr);
  try {
    TSoundListCollection c(&other);
    FAIL();
  } catch (const ESound3DError& e) {
    EXPECT_STREQ(e.what(), "TSoundListCollection may only be created with TDravoSound3D as owner");
  }
  try {
    TModListCollection c(&other);
    FAIL();
  } catch (const ESound3DError& e) {
    EXPECT_STREQ(e.what(), "TModListCollection may only be created with TDravoSound3D as owner");
  }
  // A bad index raises the standard exception, not ESound3DError, so a handler for the latter does
  // not catch it.
  EXPECT_THROW(s3d->AudioPathList->GetItem(5), std::out_of_range);
}

TEST_F(Sound3D, ModulesNeverLoad) {
  TModListItem* m = s3d->ModList->Add();
  m->FileName = "song.mod";
  m->Stop();
  m->Unload();
  EXPECT_FALSE(m->IsPlaying());
  EXPECT_FALSE(s3d->IsPlaying());
}

TEST_F(Sound3D, ClearingTheSoundsForgetsThem) {
  TAudioPathListItem* p = s3d->AudioPathList->Add();
  s3d->CreateAudioPaths();
  AddSound(dir.File("tone.wav"))->Play();
  EXPECT_NE(p->Sound, nullptr);
  // The items die here, so a path still pointing at one would be left with a dangling pointer.
  s3d->SoundList->Clear();
  EXPECT_EQ(p->Sound, nullptr);
  EXPECT_EQ(p->AudioPath->LiveSources(), 0);
}

} // namespace

namespace {

TEST_F(Sound3D, AssigningCollectionsCopiesTheirSettings) {
  TDravoSound3D other(nullptr);
  TAudioPathListItem* p = other.AudioPathList->Add();
  p->Name = "pool";
  p->AudioPathType = aptMono;
  p->Pool = true;
  TSoundListItem* s = other.SoundList->Add();
  s->Name = "boom";
  // The name is kept as text; neither setting nor copying it opens the file.
  s->SetFileName("Sounds\\Explosion.wav");
  s->SetRepeatCount(2);
  s->Volume = 40;
  s->AudioPathPool = appMono;
  other.ModList->Add()->Name = "tune";
  s3d->AudioPathList->Add();
  s3d->SetAudioPathList(*other.AudioPathList);
  s3d->SetSoundList(*other.SoundList);
  s3d->SetModList(*other.ModList);
  // Assignment replaces the list: the path added to the target beforehand is gone.
  ASSERT_EQ(s3d->AudioPathList->Count(), 1);
  EXPECT_EQ(s3d->AudioPathList->GetItem(0)->AudioPathType, aptMono);
  EXPECT_TRUE(s3d->AudioPathList->GetItem(0)->Pool);
  EXPECT_EQ(s3d->AudioPathList->GetItem(0)->AudioPath, nullptr); // made by CreateAudioPaths
  ASSERT_EQ(s3d->SoundList->Count(), 1);
  TSoundListItem* c = s3d->SoundList->GetItem(0);
  EXPECT_EQ(c->FileName(), "Sounds\\Explosion.wav");
  EXPECT_EQ(c->RepeatCount(), 2u);
  EXPECT_EQ(c->Volume, 40);
  EXPECT_EQ(c->AudioPathPool, appMono);
  // The copy refers to its new component, not to the one it was copied from.
  EXPECT_EQ(c->Sound3D, s3d.get());
  EXPECT_FALSE(c->Loaded());
  EXPECT_EQ(s3d->ModList->GetItem(0)->Name, "tune");
}

} // namespace
