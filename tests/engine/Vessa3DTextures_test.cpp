/*
 * Drives the texture list T of the fixture's engine with small files written into a scratch folder
 * and checks what reaches a recording device. Load turns a path into an index, Update moves the
 * animation clocks, and SetTexture turns an index into texture, stage, blend and depth state. T
 * remembers the bound index and blend mode and skips requests that match them. The tests therefore
 * go through index or mode -1 first and call TakeCalls to empty the record, so that the calls they
 * look at belong to the step under test. Failed loads are judged by the returned index, the state
 * of the entry and the exact log lines.
 */
#include "tests/engine/textures_fixture.h"

#include "platform/rtl/strconv.h"

using namespace gfx;

namespace {
// Spells a render state call the way the recorder writes it, with the state as a decimal number.
// Has compares whole strings, so a change in the recorder's format must be made here and in TSSs
// as well.
std::string RSs(RS s, uint32_t v) {
  return "RS " + std::to_string(int(s)) + "=" + std::to_string(v);
}
std::string TSSs(int stage, TSS s, uint32_t v) {
  return "TSS " + std::to_string(stage) + " " + std::to_string(int(s)) + "=" + std::to_string(v);
}
// Matches one complete recorded call anywhere in the list; the order of calls and repeated calls
// are not checked.
bool Has(const std::vector<std::string>& calls, const std::string& c) {
  return std::find(calls.begin(), calls.end(), c) != calls.end();
}
// Gives null when the entry is of another class, so callers assert on the result before they rely
// on it.
TVessa3D_MultiTexture* Multi(TVessa3D_Textures* t, int32_t i) {
  return dynamic_cast<TVessa3D_MultiTexture*>(t->Get(i));
}
TVessa3D_StaticTexture* Static(TVessa3D_Textures* t, int32_t i) {
  return dynamic_cast<TVessa3D_StaticTexture*>(t->Get(i));
}
} // namespace

using TexturesTest = TexturesFixture;

TEST_F(TexturesTest, LoadFindsTheFirstExactNameAndReadsTheFileOnce) {
  CopyFixture("rgba3x2.png", "Textures/a.png");
  log->Memo1.clear(); // the renderer's system textures are missing in this folder
  EXPECT_EQ(T->Load(""), -1);
  EXPECT_TRUE(log->Memo1.empty() || !LogContains("ERROR>"));
  int32_t a = T->Load("Textures\\a.png");
  ASSERT_GE(a, 0);
  EXPECT_TRUE(T->Get(a)->Loaded);
  EXPECT_EQ(T->Load("Textures\\a.png"), a);
  // Two loads of the same spelling leave one log line, which shows that the second was answered
  // from the list.
  EXPECT_EQ(LogCount("DEBUG> Texture loaded Textures\\a.png"), 1);
  // Another spelling is another entry; the file system still finds the file.
  int32_t b = T->Load("TEXTURES\\A.PNG");
  EXPECT_NE(b, a);
  EXPECT_TRUE(T->Get(b)->Loaded);
  EXPECT_EQ(T->IndexOf("Textures\\a.png"), a);
  // The list now holds two spellings of this file, and neither equals this third one: names are
  // compared with case.
  EXPECT_EQ(T->IndexOf("textures\\a.png"), -1);
}

TEST_F(TexturesTest, MissingUnsupportedAndUnreadableFiles) {
  std::string base = engine->BasePath;
  EXPECT_EQ(T->Load("Textures\\none.png"), -1);
  EXPECT_TRUE(LogHas("ERROR> Error loading texture " + base +
                     "Textures\\none.png, No such file or directory"));
  WriteFile("Textures/anim.gif", "GIF89a");
  EXPECT_EQ(T->Load("Textures\\anim.gif"), -1);
  EXPECT_TRUE(LogHas("ERROR> Unable to load texture " + base +
                     "Textures\\anim.gif, unsupported file format!"));
  // A missing file and an unknown extension are both turned down before an entry is added, unlike
  // the decoder failure below, which leaves one behind.
  EXPECT_EQ(T->Count(), 0);
  // A file the decoder cannot read leaves a nameless entry, so the next load tries again.
  WriteFile("Textures/bad.PNG", "not a png");
  int32_t first = T->Load("Textures\\bad.PNG");
  ASSERT_GE(first, 0);
  EXPECT_FALSE(T->Get(first)->Loaded);
  EXPECT_EQ(T->Get(first)->Name, "");
  int32_t second = T->Load("Textures\\bad.PNG");
  EXPECT_EQ(second, first + 1);
  EXPECT_TRUE(LogHas("DEBUG> Unable to load texture Textures\\bad.PNG")); // the line exactly
  EXPECT_TRUE(LogContains("DEBUG> Texture error: "));
  // A video that cannot be played keeps its name: later loads answer the same entry.
  WriteFile("Textures/clip.avi", "RIFF");
  int32_t v = T->Load("Textures\\clip.avi");
  ASSERT_GE(v, 0);
  EXPECT_EQ(T->Get(v)->Kind, tkVideo);
  EXPECT_FALSE(T->Get(v)->Loaded);
  EXPECT_EQ(T->Load("Textures\\clip.avi"), v);
}

TEST_F(TexturesTest, BlendModeTable) {
  struct Row {
    int32_t Mode;
    uint32_t Src, Dest;
  } rows[] = {
      {0, blend::SrcAlpha, blend::InvSrcAlpha},
      {1, blend::One, blend::One},
      {2, blend::SrcAlpha, blend::One},
      {3, blend::SrcColor, blend::InvSrcColor},
      {4, blend::SrcColor, blend::One},
      {5, blend::Zero, blend::SrcColor},
      {6, blend::Zero, blend::SrcAlpha},
      {7, blend::Zero, blend::InvSrcColor},
      {8, blend::Zero, blend::InvSrcAlpha},
      {9, blend::InvDestColor, blend::Zero},
      {10, blend::SrcColor, blend::SrcColor},
      {11, blend::DestColor, blend::DestColor},
      {12, blend::InvSrcColor, blend::InvSrcColor},
      {13, blend::InvDestColor, blend::InvDestColor},
      {14, blend::SrcAlpha, blend::InvSrcAlpha},
      {-7, blend::SrcAlpha, blend::InvSrcAlpha},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Mode);
    // Leaving through -1 makes the row's mode differ from the current one; a mode equal to the
    // current one would set nothing.
    T->SetBlendMode(-1);
    TakeCalls();
    T->SetBlendMode(r.Mode);
    auto calls = TakeCalls();
    EXPECT_TRUE(Has(calls, RSs(RS::AlphaBlendEnable, 1)));
    // Modes outside 0 to 13 use the factors of mode 0, as the rows for 14 and -7 show.
    EXPECT_EQ(device->GetRenderState(RS::SrcBlend), r.Src);
    EXPECT_EQ(device->GetRenderState(RS::DestBlend), r.Dest);
    // The requested number is stored as it came: after -7 the current mode is -7, not the 0 whose
    // factors it borrowed.
    EXPECT_EQ(T->CurrentBlendMode, r.Mode);
  }
  // Two out-of-table modes one after the other set the factors again.
  T->SetBlendMode(20);
  TakeCalls();
  T->SetBlendMode(21);
  // Modes 20 and 21 lead to the same factors, yet the calls are made again, because the skip
  // compares mode numbers and not factors.
  EXPECT_TRUE(Has(TakeCalls(), RSs(RS::SrcBlend, blend::SrcAlpha)));
  // The current mode again changes nothing, not even z-write or alpha test.
  T->SetBlendMode(0);
  TakeCalls();
  T->SetBlendState(0, false, true);
  EXPECT_TRUE(TakeCalls().empty());
  EXPECT_EQ(device->GetRenderState(RS::ZWriteEnable), 1u);
  EXPECT_EQ(device->GetRenderState(RS::AlphaTestEnable), 0u);
  T->SetBlendMode(-1);
  EXPECT_EQ(device->GetRenderState(RS::AlphaBlendEnable), 0u);
}

TEST_F(TexturesTest, SetTextureSkipsRedundantBindsAndUnbindsOutOfRange) {
  CopyFixture("rgba3x2.png", "t.png");
  int32_t a = T->Load("t.png");
  // The next step depends on this being entry 0, the value the bound index starts with.
  ASSERT_EQ(a, 0);
  // The bound index starts at 0: binding entry 0 first does nothing, as the engine unbinds
  // before every frame's drawing.
  TakeCalls();
  T->SetTexture(a);
  EXPECT_TRUE(TakeCalls().empty());
  T->SetTexture(-1);
  TakeCalls();
  T->SetTexture(a);
  auto calls = TakeCalls();
  TextureId tex = Static(T, a)->Texture;
  EXPECT_TRUE(Has(calls, "TEX 0=" + std::to_string(tex.Value)));
  // LastStage is the highest stage in use: 0 for a plain image, -1 when nothing is bound.
  EXPECT_EQ(T->LastStage, 0);
  EXPECT_EQ(T->CurrentBlendMode, 0);
  T->SetTexture(a);
  EXPECT_TRUE(TakeCalls().empty());
  T->SetTexture(-1);
  EXPECT_TRUE(Has(TakeCalls(), "TEX 0=0"));
  EXPECT_EQ(T->LastStage, -1);
  T->SetTexture(-1);
  EXPECT_TRUE(TakeCalls().empty());
  T->SetTexture(a);
  T->SetTexture(99); // no such entry: like -1
  EXPECT_TRUE(Has(TakeCalls(), "TEX 0=0"));
  // The index is kept as requested even though the device was unbound, so CurrentIndex can name an
  // entry that does not exist.
  EXPECT_EQ(T->CurrentIndex, 99);
  // A not-loaded entry changes nothing on the device.
  int32_t blank = T->Add(tkStatic);
  TakeCalls();
  T->SetTexture(blank);
  EXPECT_TRUE(TakeCalls().empty());
  // The index moves on although the device still has the state left by the unbind above.
  EXPECT_EQ(T->CurrentIndex, blank);
}

TEST_F(TexturesTest, VtxFilesSetUpStagesWithDefaultsForBadKeys) {
  CopyFixture("rgba3x2.png", "Textures/base.png");
  CopyFixture("rgb3x2.bmp", "Textures/detail.bmp");
  WriteFile("Textures/add.vtx", "[Global]\r\nBlendMode=1\r\n");
  // Mixes accepted spellings with bad ones: a lower-case section name, plain line feeds,
  // hexadecimal as $1 and 0x101, and any number other than 0, such as 7, for true. Stage2 holds a
  // word instead of a number, and Animation2 is left out on purpose.
  WriteFile("Textures/two.vtx",
            "[global]\nBlendMode=2\nZWrite=0\nAlphaTest=$1\nShader= \n"
            "[Stage0]\nEnabled=1\nTexture=Textures\\base.png\nBlendMode=0x101\nTextureCoor=5\n"
            "[Stage1]\nEnabled=7\nTexture=Textures\\detail.bmp\nBlendMode=8\n"
            "[Stage2]\nEnabled=True\nTexture=Textures\\missing.png\n"
            "[Stage3]\nEnabled=1\nTexture=Textures\\missing.png\n"
            "[Animation0]\nTexture=Textures\\base.png\n[Animation1]\nTexture=Textures\\nope.png\n"
            "TimeToShow=x\n[Animation3]\nTexture=Textures\\base.png\n");
  int32_t add = T->Load("Textures\\add.vtx");
  ASSERT_GE(add, 0);
  TVessa3D_MultiTexture* m = Multi(T, add);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->Loaded);
  EXPECT_EQ(m->BlendMode, 1);
  // The file has no ZWrite key, so this is the default; it stands for depth writes switched off,
  // as the device state below shows.
  EXPECT_TRUE(m->ZWrite);
  EXPECT_FALSE(m->AlphaTest || m->UseAnimation);
  EXPECT_EQ(m->ShaderIndex, -1);
  // With no stage enabled the first free stage is 0, and binding then leaves LastStage at -1, one
  // below it.
  EXPECT_EQ(m->FirstDisabledStage(), 0);
  EXPECT_TRUE(LogHas("DEBUG> Multi texture loaded Textures\\add.vtx"));
  T->SetTexture(-1);
  TakeCalls();
  T->SetTexture(add);
  auto calls = TakeCalls();
  EXPECT_EQ(device->GetRenderState(RS::ZWriteEnable), 0u); // ZWrite=1 switches depth writes off
  EXPECT_EQ(device->GetRenderState(RS::DestBlend), blend::One);
  EXPECT_EQ(T->LastStage, -1);
  for (int s = 0; s < 8; ++s) EXPECT_TRUE(Has(calls, TSSs(s, TSS::ColorOp, top::Disable)));

  int32_t two = T->Load("Textures\\two.vtx");
  m = Multi(T, two);
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->ZWrite);
  EXPECT_TRUE(m->AlphaTest);
  EXPECT_EQ(m->Stages[0].ColorOp, 1); // low 8 bits of $101
  // The file gives a position in T's coordinate table, not the device value; position 5 becomes
  // coordinate set 1 in the bind below.
  EXPECT_EQ(m->Stages[0].TexCoord, 5);
  EXPECT_TRUE(m->Stages[1].Enabled);
  EXPECT_FALSE(m->Stages[2].Enabled);      // a word gives the default
  EXPECT_EQ(m->Stages[3].TextureIndex, 0); // missing stage texture: handle 0
  ASSERT_EQ(m->Frames.size(), 2u);         // Animation2 is missing: the list ends
  EXPECT_EQ(m->Frames[0].TextureIndex, T->IndexOf("Textures\\base.png"));
  // A frame whose image is missing gets -1, whereas a stage in the same situation gets 0.
  EXPECT_EQ(m->Frames[1].TextureIndex, -1);
  // "x" is not a number, so the default time of 250 ms is used.
  EXPECT_EQ(m->Frames[1].TimeToShow, 250);
  TakeCalls();
  T->SetTexture(two);
  calls = TakeCalls();
  TextureId base = Static(T, m->Stages[0].TextureIndex)->Texture;
  TextureId detail = Static(T, m->Stages[1].TextureIndex)->Texture;
  EXPECT_TRUE(Has(calls, "TEX 0=" + std::to_string(base.Value)));
  EXPECT_TRUE(Has(calls, "TEX 1=" + std::to_string(detail.Value)));
  // The colour operation is also a table position: 1 gives Modulate here and 8 gives Subtract for
  // stage 1.
  EXPECT_TRUE(Has(calls, TSSs(0, TSS::ColorOp, top::Modulate)));
  EXPECT_TRUE(Has(calls, TSSs(0, TSS::TexCoordIndex, 1)));
  EXPECT_TRUE(Has(calls, TSSs(1, TSS::ColorOp, top::Subtract)));
  EXPECT_EQ(device->GetRenderState(RS::ZWriteEnable), 1u);
  EXPECT_EQ(device->GetRenderState(RS::AlphaTestEnable), 1u);
  // Stage 3 is enabled but does not count, because the disabled stage 2 ends the run of active
  // stages.
  EXPECT_EQ(T->LastStage, 1);
  EXPECT_FALSE(T->StagesClean);
  // StagesClean goes false when a bind uses stages and true again here; the second call below
  // relies on it to do nothing.
  T->ResetStages();
  EXPECT_TRUE(T->StagesClean);
  EXPECT_EQ(device->GetTextureStageState(1, TSS::ColorOp), top::Disable);
  TakeCalls();
  T->ResetStages(); // already clean
  EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(TexturesTest, ColorOpAndTexCoordTables) {
  struct Row {
    uint8_t Index;
    uint32_t Op;
  } rows[] = {{0, top::SelectArg1}, {6, top::AddSigned2x},        {7, top::AddSigned2x},
              {8, top::Subtract},   {13, top::BlendCurrentAlpha}, {23, top::Lerp}};
  for (const Row& r : rows) {
    TVessa3D_TextureStage s;
    s.Enabled = true;
    s.TextureIndex = -1;
    s.ColorOp = r.Index;
    // Sets one stage directly, without a file or a bound entry, so only the table lookup is under
    // test.
    T->SetStage(s, 3);
    EXPECT_EQ(device->GetTextureStageState(3, TSS::ColorOp), r.Op) << int(r.Index);
  }
  TVessa3D_TextureStage s;
  s.Enabled = true;
  s.ColorOp = 24; // beyond the table: unchanged
  s.TexCoord = 6;
  TakeCalls();
  T->SetStage(s, 3);
  auto calls = TakeCalls();
  EXPECT_EQ(device->GetTextureStageState(3, TSS::ColorOp), top::Lerp);
  // rfind with position 0 is a test for a prefix, so no recorded call may start with "TSS". Both
  // indexes are past their tables, 24 for the operation and 6 for the coordinates, and the stage
  // keeps Lerp from the last row above.
  for (const auto& c : calls) EXPECT_EQ(c.rfind("TSS", 0), std::string::npos) << c;
  // Positions 0 to 4 put their number in the upper 16 bits, so 3 gives 0x30000; position 5 breaks
  // the pattern and selects coordinate set 1.
  uint32_t coords[] = {0, 0x10000, 0x20000, 0x30000, 0x40000, 1};
  for (uint8_t i = 0; i < 6; ++i) {
    s.TexCoord = i;
    T->SetStage(s, 2);
    EXPECT_EQ(device->GetTextureStageState(2, TSS::TexCoordIndex), coords[i]);
  }
}

TEST_F(TexturesTest, LightmapGoesIntoTheStageAfterTheTexture) {
  CopyFixture("rgba3x2.png", "t.png");
  CopyFixture("rgb3x2.bmp", "lm.bmp");
  // Only stage 1 is enabled here. The search for a free stage stops at the disabled stage 0, so
  // the lightmap goes there, and with no texture below it to multiply it is taken alone through
  // SelectArg1.
  WriteFile("none.vtx", "[Global]\n[Stage1]\nEnabled=1\n");
  WriteFile("two.vtx", "[Stage0]\nEnabled=1\n[Stage1]\nEnabled=1\n");
  std::string all;
  for (int i = 0; i < 8; ++i) all += "[Stage" + std::to_string(i) + "]\nEnabled=1\n";
  WriteFile("all.vtx", all);
  int32_t lm = T->Load("lm.bmp");
  TextureId lmTex = Static(T, lm)->Texture;
  struct Row {
    const char* File;
    int Stage;
    uint32_t Op;
  } rows[] = {{"t.png", 1, top::Modulate2x},
              {"none.vtx", 0, top::SelectArg1},
              {"two.vtx", 2, top::Modulate2x}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.File);
    int32_t t = T->Load(r.File);
    T->SetTexture(-1);
    TakeCalls();
    T->SetTextureAndLightmap(t, lm);
    auto calls = TakeCalls();
    EXPECT_TRUE(Has(calls, "TEX " + std::to_string(r.Stage) + "=" + std::to_string(lmTex.Value)));
    EXPECT_EQ(device->GetTextureStageState(r.Stage, TSS::ColorOp), r.Op);
    // Coordinate set 1 holds the lightmap's own coordinates, whichever stage it lands in.
    EXPECT_EQ(device->GetTextureStageState(r.Stage, TSS::TexCoordIndex), 1u);
  }
  // All eight stages in use: no stage is left, the lightmap is skipped.
  int32_t full = T->Load("all.vtx");
  T->SetTexture(-1);
  TakeCalls();
  T->SetTextureAndLightmap(full, lm);
  // The stage after the last one would be 8, past the eight that exist, numbered 0 to 7.
  EXPECT_EQ(T->LastStage, 7);
  for (const auto& c : TakeCalls()) EXPECT_NE(c, "TEX 8=" + std::to_string(lmTex.Value));
}

TEST_F(TexturesTest, AnimationFramesFollowTheClock) {
  CopyFixture("rgba3x2.png", "f0.png");
  CopyFixture("rgb3x2.bmp", "f1.bmp");
  WriteFile("anim.vtx", "[Global]\nUseAnimation=1\n[Animation0]\nTexture=f0.png\nTimeToShow=100\n"
                        "[Animation1]\nTexture=f1.bmp\nTimeToShow=300\n");
  int32_t a = T->Load("anim.vtx");
  TVessa3D_MultiTexture* m = Multi(T, a);
  ASSERT_NE(m, nullptr);
  // Loading the animation also loaded its images as ordinary entries, which is why they can be
  // found by name.
  int32_t f0 = T->IndexOf("f0.png"), f1 = T->IndexOf("f1.bmp");
  // Dt is in seconds, the clock in milliseconds. The first frame lasts until 100 and the second
  // until 100 + 300 = 400. The third step reaches 350, still the second frame; the fourth would
  // reach 450, past the end, so the clock restarts at 0 rather than at the surplus 50. The last
  // step then stops at 99, just inside the first frame.
  struct Step {
    float Dt;
    float Clock;
    int32_t Frame;
  } steps[] = {{0.0f, 0, f0}, {0.15f, 150, f1}, {0.2f, 350, f1}, {0.1f, 0, f0}, {0.099f, 99, f0}};
  for (const Step& s : steps) {
    T->Update(s.Dt);
    EXPECT_NEAR(m->Time, s.Clock, 0.01);
    EXPECT_EQ(m->CurrentFrame, s.Frame);
  }
  // Binding the animated texture binds the frame's image; the bound index is the frame's.
  T->SetTexture(-1);
  TakeCalls();
  T->SetTexture(a);
  EXPECT_TRUE(Has(TakeCalls(), "TEX 0=" + std::to_string(Static(T, f0)->Texture.Value)));
  EXPECT_EQ(T->CurrentIndex, f0);
}

TEST_F(TexturesTest, AnimatedTexturesNamingEachOtherDoNotRecurse) {
  WriteFile("a.vtx", "[Global]\nUseAnimation=1\n[Animation0]\nTexture=b.vtx\n");
  WriteFile("b.vtx", "[Global]\nUseAnimation=1\n[Animation0]\nTexture=a.vtx\n");
  // Loading a.vtx loads b.vtx, which names a.vtx again. This ends only because the entry for a.vtx
  // can already be found by name while its frames are being read; added later, the two files would
  // load each other without end.
  int32_t a = T->Load("a.vtx");
  int32_t b = T->IndexOf("b.vtx");
  ASSERT_GE(b, 0);
  // The clock needs one step so that CurrentFrame is worked out; 10 ms is well within the default
  // frame time.
  T->Update(0.01f);
  EXPECT_EQ(Multi(T, a)->CurrentFrame, b);
  EXPECT_EQ(Multi(T, b)->CurrentFrame, a);
  T->SetTexture(-1);
  T->SetTexture(a); // follows a -> b and stops there
  EXPECT_EQ(T->CurrentIndex, b);
  T->SetTexture(-1);
  T->SetTexture(b);
  EXPECT_EQ(T->CurrentIndex, a);
}

TEST_F(TexturesTest, EmbeddedTextureSection) {
  int before = rec->TextureCount();
  // Each col line is one row of pixels: W is white, Z is black, six hexadecimal digits are a red,
  // green and blue value, and ";" closes the row.
  T->LoadStaticTextureSection("{?TEXTURE\r\nname=*Map1\r\nwidth=2\r\nheight=2\r\ndata=\r\n"
                              "col=WZ;\r\ncol=FF0000Z;\r\nEND}\r\n");
  ASSERT_EQ(T->Count(), 1);
  TVessa3D_StaticTexture* s = Static(T, 0);
  ASSERT_TRUE(s->Loaded);
  EXPECT_EQ(s->Name, "*Map1");
  EXPECT_EQ(T->Load("*Map1"), 0); // found by name without touching the disk
  // Pixels read back as alpha, red, green, blue. The one pixel of level 1 is the average of these
  // four: red is (255 + 0 + 255 + 0) / 4 = 127.5, rounded to 0x80, and green and blue are 255 / 4
  // = 63.75, rounded to 0x40.
  EXPECT_EQ(Pixel(s->Texture, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(s->Texture, 1, 0), 0xFF000000u);
  EXPECT_EQ(Pixel(s->Texture, 0, 1), 0xFFFF0000u);
  EXPECT_EQ(Pixel(s->Texture, 1, 1), 0xFF000000u);
  // The smaller levels are rebuilt from level 0.
  EXPECT_EQ(Pixel(s->Texture, 0, 0, 1), 0xFF804040u);
  EXPECT_EQ(rec->TextureCount(), before + 1);

  // There is no closing ";" here, so the third W is dropped in its place and two pixels are
  // written. Pixels that no code reaches stay 0, fully transparent, unlike the opaque black of Z.
  T->LoadStaticTextureSection("{?TEXTURE\r\nname=w\r\nwidth=4\r\nheight=1\r\ndata=\r\n"
                              "col=WWW\r\nEND}\r\n");
  s = Static(T, 1);
  EXPECT_EQ(Pixel(s->Texture, 1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(s->Texture, 2, 0), 0u); // the last character is never a code of its own
}

TEST_F(TexturesTest, EmbeddedTextureClipsAndRejects) {
  // Six codes for two pixels test the width, and two extra rows test the height; each kind of
  // clipping is logged once for the texture, not once per row.
  T->LoadStaticTextureSection("{?TEXTURE\r\nname=c\r\nwidth=2\r\nheight=1\r\ndata=\r\n"
                              "col=WWWWWW;\r\ncol=ZZ;\r\ncol=ZZ;\r\nEND}\r\n");
  TVessa3D_StaticTexture* s = Static(T, 0);
  ASSERT_TRUE(s->Loaded);
  EXPECT_EQ(Pixel(s->Texture, 1, 0), 0xFFFFFFFFu); // rows past the height wrote nothing
  EXPECT_EQ(LogCount("ERROR> Texture c: col values wider than 2 pixels clipped"), 1);
  EXPECT_EQ(LogCount("ERROR> Texture c: col lines beyond 1 rows clipped"), 1);

  int textures = rec->TextureCount();
  // Zero, negative and huge sizes. 100000 x 100000 is 10,000,000,000 pixels, more than 32 bits
  // hold, and 2147483647 x 1 overflows as soon as it is multiplied by the bytes per pixel.
  const char* sizes[][2] = {{"0", "4"}, {"4", "-1"}, {"100000", "100000"}, {"2147483647", "1"}};
  for (auto& wh : sizes) {
    SCOPED_TRACE(wh[0]);
    T->LoadStaticTextureSection(std::string("{?TEXTURE\r\nname=bad\r\nwidth=") + wh[0] +
                                "\r\nheight=" + wh[1] + "\r\ndata=\r\ncol=WWW\r\nEND}\r\n");
    // The rejected texture still takes a place in the list, but no device texture is created, and
    // the col line that follows has nothing to write to.
    EXPECT_FALSE(T->Get(T->Count() - 1)->Loaded);
    EXPECT_EQ(rec->TextureCount(), textures);
  }
  EXPECT_TRUE(LogContains("ERROR> Texture bad rejected: size 100000x100000 out of range"));
  // A cut six-digit code stops the row; a non-hex digit is a conversion error for the loader.
  T->LoadStaticTextureSection("{?TEXTURE\r\nname=cut\r\nwidth=2\r\nheight=1\r\ndata=\r\n"
                              "col=WFF00\r\nEND}\r\n");
  // The W before the cut code was already written and is kept.
  EXPECT_EQ(Pixel(Static(T, T->Count() - 1)->Texture, 0, 0), 0xFFFFFFFFu);
  EXPECT_TRUE(LogContains("col value ends inside a colour code"));
  EXPECT_THROW(T->LoadStaticTextureSection("{?TEXTURE\r\nname=x\r\nwidth=1\r\nheight=1\r\ndata=\r\n"
                                           "col=GG0000;\r\nEND}\r\n"),
               rtl::ConvertError);
  // A bad number in a map section throws, whereas a bad number in a .vtx file falls back to its
  // default.
  EXPECT_THROW(T->LoadStaticTextureSection("{?TEXTURE\r\nwidth=abc\r\nEND}\r\n"),
               rtl::ConvertError);
}

TEST_F(TexturesTest, ClearReleasesEverythingAndRenderTargetsDropTheirTexture) {
  CopyFixture("rgba3x2.png", "t.png");
  T->Load("t.png");
  int32_t rt = T->Add(tkRenderTarget);
  auto* target = dynamic_cast<TVessa3D_RenderTarget*>(T->Get(rt));
  ASSERT_NE(target, nullptr);
  TextureDesc desc;
  desc.Width = desc.Height = 4;
  desc.RenderTarget = true;
  // The texture is handed to the entry, which releases it in ReleaseRenderTargets; the test must
  // not destroy it itself.
  target->Texture = device->CreateTexture(desc, "rt");
  T->SetTexture(-1);
  TakeCalls();
  T->SetTexture(rt); // binds, clears the target to opaque black and restores the back buffer
  EXPECT_TRUE(Has(rec->Calls, "Clear target"));
  // Render target 0 is the back buffer, so drawing after the bind does not land in the texture.
  EXPECT_EQ(rec->RenderTarget(), 0u);
  EXPECT_FALSE(target->Active);
  T->ReleaseRenderTargets();
  EXPECT_FALSE(target->Loaded);
  EXPECT_EQ(target->Texture, 0u);
  // The texture left is the one of t.png: only render targets lost theirs, and their entries stay
  // in the list until Clear.
  EXPECT_EQ(rec->TextureCount(), 1);
  T->Clear();
  EXPECT_EQ(T->Count(), 0);
  EXPECT_EQ(rec->TextureCount(), 0);
}
