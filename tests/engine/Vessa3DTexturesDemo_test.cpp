// The demo data of textures, terrain and particles, loaded as the game loads it.
#include "tests/engine/textures_fixture.h"

#include "engine/Vessa3DParticles.h"
#include "engine/Vessa3DShader.h"
#include "engine/Vessa3DTerrain.h"

// Swaps the engine of the base fixture for one that reads the demo data folder, so these tests
// cover real files instead of ones written for a test.
class TexturesDemoTest : public TexturesFixture {
protected:
  void SetUp() override {
    TexturesFixture::SetUp();
    // An engine on the data folder, on a form of its own (the screen goes before its engine).
    form.reset();
    engine.reset();
    form = std::make_unique<app::Form>(nullptr, "demo", 640, 480);
    engine = std::make_unique<TVessa3D_Engine>(form.get(), TARN_DATA);
    // The global pointer and T have to follow the new engine, since the one they were set for has
    // just been destroyed.
    Engine = engine.get();
    InitEngine();
    T = engine->Textures;
  }
};

TEST_F(TexturesDemoTest, DemoMapLoadsItsTextureTerrainAndEmitters) {
  ASSERT_TRUE(engine->LoadMap("Maps\\TexturesDemo.map"));
  // An error line anywhere in the log fails the test and is printed with it.
  for (const auto& l : log->Memo1) EXPECT_EQ(l.rfind("ERROR>", 0), std::string::npos) << l;
  int32_t checker = T->IndexOf("*Checker");
  ASSERT_GE(checker, 0);
  auto* c = dynamic_cast<TVessa3D_StaticTexture*>(T->Get(checker));
  ASSERT_TRUE(c && c->Loaded);
  EXPECT_EQ(Pixel(c->Texture, 0, 2), 0xFFFF0000u);
  EXPECT_EQ(Pixel(c->Texture, 3, 3), 0xFFFFFF00u);

  ASSERT_EQ(engine->TerrainEngine->Count(), 1);
  const TVessa3D_Terrain& t = *engine->TerrainEngine->Terrains[0];
  EXPECT_TRUE(t.Built);
  // A cell has two triangles, so 128 means 64 cells, for example a grid of 8 by 8.
  EXPECT_EQ(t.TriangleCount, 128);
  EXPECT_GE(t.TextureIndex, 0);
  // A point that no light reaches is opaque black, so another value proves baked light.
  EXPECT_NE(t.Points[40].Color, 0xFF000000u); // lit by the map's lights

  TVessa3D_ParticleEngine& pe = *engine->ParticleEngine;
  ASSERT_EQ(pe.Count(), 3);
  for (const auto& e : pe.Emitters) {
    EXPECT_GE(e->TextureIndex, 0) << e->Name;
    EXPECT_GT(e->SpawnInterval, 0) << e->Name;
  }
  EXPECT_EQ(pe.Emitters[size_t(pe.IndexOfName("Trail"))]->PT, 2);
  // Thirty steps of 0.05 seconds let the emitters run for 1.5 seconds.
  for (int i = 0; i < 30; ++i) pe.UpdateAll(0.05f);
  EXPECT_GT(pe.Emitters[0]->AliveCount(), 0);
}

TEST_F(TexturesDemoTest, WaterMultiTexturesAndTheirEffect) {
  int32_t w = T->Load("Textures\\Water\\Water.vtx");
  auto* m = dynamic_cast<TVessa3D_MultiTexture*>(T->Get(w));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->FirstDisabledStage(), 2);
  // A stage whose texture is missing gets index 0, so only a greater index proves that the file
  // was found.
  EXPECT_GT(m->Stages[1].TextureIndex, 0);
  ASSERT_GE(m->ShaderIndex, 0);
  TVessa3D_Shader* fx = engine->ShaderList->Get(m->ShaderIndex);
  ASSERT_TRUE(fx && fx->Loaded);
  EXPECT_EQ(fx->Effect->PassCount(), 1);
  int32_t a = T->Load("Textures\\Water\\WaterAnim.vtx");
  auto* anim = dynamic_cast<TVessa3D_MultiTexture*>(T->Get(a));
  ASSERT_NE(anim, nullptr);
  ASSERT_EQ(anim->Frames.size(), 2u);
  // Half a second has to fall into the time of the second frame.
  T->Update(0.5f);
  EXPECT_EQ(anim->CurrentFrame, anim->Frames[1].TextureIndex);
  for (const auto& l : log->Memo1) EXPECT_EQ(l.rfind("ERROR>", 0), std::string::npos) << l;
}
