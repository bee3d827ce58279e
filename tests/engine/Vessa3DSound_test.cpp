/*
 * Tests the sound-effect and music layers against real tone files, with the audio engine in manual
 * loopback so that time passes only when a test renders samples. The fixture builds a temporary
 * folder of sounds, makes it the current folder and creates a log and a sound manager. Tests add
 * actors from section text or by call, let LoadPending attach player sounds, play them, then check
 * indexes, live sources, log lines or rendered peaks. Songs are driven through the same rendering.
 * The last test needs no fixture and loads the shipped demo media directly.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DMusic.h"
#include "engine/Vessa3DSound.h"
#include "kit/DravoMusic.h"
#include "kit/DravoSound3D2.h"
#include "platform/audio/audio.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"
#include "tests/support/audio_fixtures.h"

using namespace audio_fixtures;

namespace {

class SoundActors : public testing::Test {
protected:
  // Order matters: loopback is chosen before the engine starts, and the log exists before the
  // sound manager. The old folder is recorded before the first ASSERT, because a fatal failure
  // here skips the test body but still runs TearDown, which needs that path.
  void SetUp() override {
    audio::SetManualLoopback(true);
    log = std::make_unique<TVessa3DLogForm>(nullptr);
    Vessa3DLogForm = log.get();
    log->DebugEnabled = true;
    oldCwd = std::filesystem::current_path();
    std::filesystem::create_directories(dir.Path / "Sounds" / "Menu");
    ASSERT_TRUE(WriteTone(dir.File("Sounds/Menu/Click.wav"), 0.1, 22050, 1));
    ASSERT_TRUE(WriteTone(dir.File("Sounds/Long.wav"), 0.5, 22050, 1));
    // Sound names are relative to the current folder.
    std::filesystem::current_path(dir.Path);
    sound = std::make_unique<TVessa3D_Sound>(nullptr);
    sound->Init();
  }
  // Undoes SetUp in reverse. The sound manager goes first, while the global log pointer is still
  // valid, and the pointer is cleared before the form it refers to is destroyed.
  void TearDown() override {
    sound.reset();
    std::filesystem::current_path(oldCwd);
    Vessa3DLogForm = nullptr;
    log.reset();
  }
  // True when a line of the log contains the text, as in every fixture.
  bool LogHas(const std::string& text) const {
    for (const auto& l : log->Memo1)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // Advances the mix by the given time and returns the loudest sample of just that stretch. The
  // buffer is interleaved stereo, hence the factor 2 and the division back to frames: at 44100 Hz,
  // 0.1 s would be 4410 frames in 8820 samples.
  float RenderPeak(double seconds) {
    auto& ctx = sound->Sound3D->Performance;
    std::vector<int16_t> out(size_t(seconds * ctx->Frequency()) * 2);
    ctx->Render(out.data(), int(out.size() / 2));
    return Peak(out);
  }

  TempDir dir{"tarn-sounds"};
  std::filesystem::path oldCwd;
  std::unique_ptr<TVessa3DLogForm> log;
  std::unique_ptr<TVessa3D_Sound> sound;
};

TEST_F(SoundActors, ReadsTheSoundsSection) {
  // Vectors in the text are integers scaled by 100000, so 100000 reads as 1 and -300000 as -3. The
  // second actor shows that key case is ignored and that the blank line between entries does not
  // end the section.
  const std::string text = "{?SOUNDS\r\n"
                           "Sound=door;Pos=(100000,200000,-300000);Rot=(0,0,0);Scale=(100000,"
                           "100000,100000);Vol=80;File=Sounds\\Long.wav;\r\n"
                           "\r\n"
                           "SOUND=quiet;FILE=sounds\\menu\\click.wav;\r\n"
                           "END}\r\n";
  EXPECT_TRUE(sound->ReadSoundSection(text));
  ASSERT_EQ(sound->Count(), 2);
  const TVessa3D_SoundInfo& door = *sound->SoundInfos[0];
  EXPECT_EQ(door.Name, "door");
  EXPECT_FLOAT_EQ(door.Pos.x, 1);
  EXPECT_FLOAT_EQ(door.Pos.z, -3);
  EXPECT_EQ(door.Volume, 80);
  EXPECT_EQ(door.FileName, "Sounds\\Long.wav");
  EXPECT_EQ(door.SoundIndex, -1); // player sounds come with LoadPending
  // No "vol": volume 0, silent when played.
  EXPECT_EQ(sound->SoundInfos[1]->Volume, 0);
  std::string line;
  // Saving writes every field with fixed key spelling, so keys the input left out come back as
  // zeros, while the file name keeps its case.
  sound->SoundInfos[1]->SaveToString(line);
  EXPECT_EQ(line, "Sound=quiet;Pos=(0,0,0);Rot=(0,0,0);Scale=(0,0,0);Vol=0;"
                  "File=sounds\\menu\\click.wav;");

  sound->LoadPending();
  EXPECT_EQ(sound->SoundInfos[0]->SoundIndex, 0);
  EXPECT_EQ(sound->SoundInfos[1]->SoundIndex, 1);
  sound->PlayByName("quiet");
  // This first stretch is rendered and dropped; only the next 0.05 s is measured.
  RenderPeak(0.02);
  EXPECT_LT(RenderPeak(0.05), 1e-4f);
}

TEST_F(SoundActors, SectionEndsEarlyOrBreaks) {
  // The stray line stops the reading with false. Actors before it are kept and those after it are
  // never reached, so only "a" remains.
  EXPECT_FALSE(sound->ReadSoundSection("{?SOUNDS\r\nSound=a;File=x.wav;\r\nstray\r\n"
                                       "Sound=b;File=y.wav;\r\nEND}\r\n"));
  EXPECT_EQ(sound->Count(), 1);
  EXPECT_EQ(sound->SoundInfos[0]->Name, "a");
  // An actor without a name key keeps its temporary name.
  sound->Clear();
  EXPECT_TRUE(sound->ReadSoundSection("{?SOUNDS\r\nFile=x.wav;\r\nEND}\r\n"));
  // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
  // temporary name is left open.
  EXPECT_EQ(sound->SoundInfos[0]->Name.rfind("$SoundCreateFromFile", 0), 0u);
  // A malformed number ends the map load.
  EXPECT_THROW(sound->ReadSoundSection("{?SOUNDS\r\nSound=c;Vol=loud;\r\nEND}\r\n"),
               rtl::ConvertError);
}

TEST_F(SoundActors, AddSoundByName) {
  EXPECT_EQ(sound->AddSound("gone", "Sounds\\Missing.wav", TVec3{}, 100, ""), -1);
  EXPECT_EQ(sound->Count(), 0);
  EXPECT_TRUE(LogHas("LOG> Couldnt add soundinfo: File not found"));
  EXPECT_TRUE(LogHas("DEBUG> Sound file not found: Sounds\\Missing.wav")); // which file

  // A fixed seed makes numbers drawn from this generator the same on every run.
  rtl::RandSeed(7);
  int32_t id = sound->AddSound("GUIClick", "Sounds\\Menu\\Click.wav", TVec3{}, 100, "");
  ASSERT_NE(id, -1);
  EXPECT_EQ(sound->SoundInfos[0]->ID, id);
  EXPECT_EQ(sound->IndexOfID(id), 0);
  EXPECT_TRUE(LogHas("DEBUG> Sound ID: " + rtl::IntToStr(id) +
                     " ARRAY: 0 GUIClick = Sounds\\Menu\\Click.wav"));
  // A duplicate name is accepted and gets its own entry and ID; lookup by name then finds the
  // newer one.
  sound->AddSound("GUIClick", "Sounds\\Long.wav", TVec3{}, 100, "");
  EXPECT_EQ(sound->IndexOfName("GUIClick"), 1);  // the later one
  EXPECT_EQ(sound->IndexOfName("guiclick"), -1); // case matters
  EXPECT_NE(sound->SoundInfos[0]->ID, sound->SoundInfos[1]->ID);

  sound->LoadPending();
  sound->PlayByName("GUIClick");
  // The name now means the 0.5 s tone, so the whole 0.1 s falls inside it. The bounds ask for a
  // clearly audible peak that stays below full scale.
  float peak = RenderPeak(0.1);
  EXPECT_GT(peak, 0.2f);
  EXPECT_LT(peak, 0.98f);
}

TEST_F(SoundActors, PlaysOverlapOnTheOnePath) {
  sound->AddSound("long", "Sounds\\Long.wav", TVec3{}, 100, "");
  sound->LoadPending();
  sound->Play(0);
  sound->Play(0);
  // Nothing is rendered in this test, so no source can run out and the counts reflect plays alone.
  EXPECT_EQ(sound->PathItem->AudioPath->LiveSources(), 2);
  // The player sound moves; the actor stays where the renderer draws it.
  sound->SetSoundPosition(0, MakeVec3(4, 5, 6));
  sound->Play(0);
  EXPECT_FLOAT_EQ(sound->PathItem->PositionZ, 6);
  EXPECT_FLOAT_EQ(sound->SoundInfos[0]->Pos.z, 0);
  // Indexes outside the list do nothing.
  sound->Play(-1);
  sound->Play(5);
  sound->SetSoundPosition(9, MakeVec3(1, 1, 1));
  // Two plays before the move and one after it make three; the out-of-range calls added none.
  EXPECT_EQ(sound->PathItem->AudioPath->LiveSources(), 3);

  sound->Clear();
  EXPECT_EQ(sound->Count(), 0);
  EXPECT_EQ(sound->Sound3D->SoundList->Count(), 0);
  EXPECT_EQ(sound->PathItem->AudioPath->LiveSources(), 0);
  EXPECT_EQ(sound->Sound3D->AudioPathList->Count(), 1); // the path stays
}

TEST_F(SoundActors, MissingFilesAreTriedAgain) {
  sound->ReadSoundSection("{?SOUNDS\r\nSound=later;Vol=100;File=Sounds\\Later.wav;\r\nEND}\r\n");
  sound->LoadPending();
  EXPECT_EQ(sound->SoundInfos[0]->SoundIndex, -1);
  sound->Play(0); // nothing
  ASSERT_TRUE(WriteTone(dir.File("Sounds/Later.wav"), 0.1, 22050, 1));
  // An actor still at index -1 is picked up again by a later LoadPending, so a failed load is not
  // final.
  sound->LoadPending();
  EXPECT_EQ(sound->SoundInfos[0]->SoundIndex, 0);
  // A file gone since the load: the play does nothing.
  std::filesystem::remove(dir.File("Sounds/Later.wav"));
  sound->Play(0);
  EXPECT_EQ(sound->PathItem->AudioPath->LiveSources(), 0);
  // Back again, and then a name of a file that is not there: each play looks afresh.
  ASSERT_TRUE(WriteTone(dir.File("Sounds/Later.wav"), 0.1, 22050, 1));
  sound->Play(0);
  EXPECT_EQ(sound->PathItem->AudioPath->LiveSources(), 1);
  sound->SoundInfos[0]->FileName = "Sounds\\Other.wav";
  sound->Play(0);
  // The count stays at 1 because the earlier play is still live and this one added nothing.
  EXPECT_EQ(sound->PathItem->AudioPath->LiveSources(), 1);
}

// A file that is no sound: logged, skipped, and the sounds after it still load.
TEST_F(SoundActors, AnUndecodableSoundCostsOnlyItself) {
  // The temporary stream closes at the end of the statement, so the text is on disk before loading
  // starts.
  std::ofstream(dir.File("Sounds/Bad.wav")) << "RIFF but no sound at all";
  sound->ReadSoundSection("{?SOUNDS\r\nSound=a;Vol=100;File=Sounds\\Long.wav;\r\n"
                          "Sound=bad;Vol=100;File=Sounds\\Bad.wav;\r\n"
                          "Sound=b;Vol=100;File=Sounds\\Menu\\Click.wav;\r\nEND}\r\n");
  EXPECT_NO_THROW(sound->LoadPending());
  EXPECT_NE(sound->SoundInfos[0]->SoundIndex, -1);
  EXPECT_EQ(sound->SoundInfos[1]->SoundIndex, -1);
  EXPECT_NE(sound->SoundInfos[2]->SoundIndex, -1);
  EXPECT_TRUE(LogHas("ERROR> Error loading sound: Sounds\\Bad.wav"));
  EXPECT_NO_THROW(sound->Play(1));
}

TEST_F(SoundActors, MapSongs) {
  std::filesystem::create_directories(dir.Path / "Music");
  ASSERT_TRUE(WriteTone(dir.File("Music/Menu.wav"), 1.0, 22050, 2));
  TVessa3D_Music music(dir.Path.string() + "/", nullptr);
  music.Init();
  EXPECT_EQ(music.Play(""), -1); // no song named
  EXPECT_EQ(music.Play("Music\\Missing.ogg"), -1);
  // Failed plays append nothing, which is why the first good song below gets index 0.
  EXPECT_EQ(music.Music->Songs->Count(), 0);
  EXPECT_EQ(music.Play("music\\menu.wav"), 0);
  TSongListItem* song = music.Music->Songs->GetItem(0);
  EXPECT_TRUE(song->Loop);
  // The song moves on although the rendering goes through the sound manager's context, so 0.3 s
  // rendered puts it at position 0.3.
  RenderPeak(0.3);
  EXPECT_NEAR(song->GetPosition(), 0.3, 0.001);
  EXPECT_EQ(music.Play("Music\\Menu.wav"), 1); // every play appends
  music.StopAll();
  // Stopped songs stand at their start and no longer hold their decoders.
  for (int32_t i = 0; i < music.Music->Songs->Count(); ++i) {
    EXPECT_DOUBLE_EQ(music.Music->Songs->GetItem(i)->GetPosition(), 0.0);
    EXPECT_EQ(music.Music->Songs->GetItem(i)->Graph, nullptr);
  }
  RenderPeak(0.02);
  EXPECT_LT(RenderPeak(0.1), 1e-4f);
}

} // namespace

namespace {

// The demo data carries every sound the game registers, small and loadable.
TEST(DemoMedia, SoundsSongAndClip) {
  // This test has no fixture, so it must choose loopback itself before opening a context.
  audio::SetManualLoopback(true);
  std::string error;
  auto ctx = audio::OpenContext(error);
  ASSERT_TRUE(ctx) << error;
  const char* names[] = {
      "Sounds\\Rocket.wav",         "Sounds\\Laser.wav",         "Sounds\\Hit.wav",
      "Sounds\\Explosion.wav",      "Sounds\\BossExplosion.wav", "Sounds\\Drunkenpod.wav",
      "Sounds\\Crash.wav",          "Sounds\\HealthLow.wav",     "Sounds\\Sonar.wav",
      "Sounds\\UfoBossRay.wav",     "Sounds\\PickupSpawn.wav",   "Sounds\\Menu\\BuyItem.wav",
      "Sounds\\Menu\\Disabled.wav", "Sounds\\Menu\\Click.wav"};
  for (const char* name : names) {
    // An empty result means no such file was found; the names use backslashes, as the game's do.
    std::string path = rtl::ResolvePath(std::string(TARN_DATA) + "/" + name);
    ASSERT_FALSE(path.empty()) << name;
    auto buf = audio::Buffer::Load(ctx, path, error);
    ASSERT_TRUE(buf) << name << ": " << error;
    EXPECT_EQ(buf->SourceChannels(), 1) << name;
    EXPECT_EQ(buf->Rate(), 22050) << name;
    // At 22050 frames per second the limit is 66150 frames, just under three seconds.
    EXPECT_LT(buf->Frames(), 22050 * 3) << name; // short effects; explosions keep a tail
  }
  TDravoMusic music(nullptr);
  TSongListItem* song = music.Songs->Add();
  song->LoadFromFile(std::string(TARN_DATA) + "/Music/Menu.ogg");
  EXPECT_GT(song->GetDuration(), 10.0);
}

} // namespace
