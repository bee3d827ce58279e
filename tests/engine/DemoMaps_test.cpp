/*
 * Loads shipped maps through an engine rooted at the data folder and checks the log, the meshes
 * and, for the intro, what one frame draws. Setup swaps in that engine and keeps shortcuts to its
 * renderer and mesh list, so they are valid only as long as it lives. The frame test depends on
 * the order of recorded events: the records are cleared, one scene is drawn, then the draws are
 * split at the depth clear.
 */
#include "tests/engine/render_fixture.h"

#include "engine/Vessa3DTerrain.h"

// The demo maps the program ships with, loaded from the data folder.
class DemoMapsTest : public RenderFixture {
protected:
  void SetUp() override {
    RenderFixture::SetUp();
    engine = std::make_unique<TVessa3D_Engine>(form.get(), TARN_DATA);
    Engine = engine.get();
    InitEngine();
    r = engine->Render;
    meshes = engine->Geometry->MeshList.get();
    engine->Camera->ApplyProjection(engine->Screen);
  }
  int Errors() const {
    int n = 0;
    for (const auto& l : log->Memo1) n += l.rfind("ERROR>", 0) == 0 || l.rfind("CRITICAL>", 0) == 0;
    return n;
  }
};

TEST_F(DemoMapsTest, EveryMapLoadsCleanly) {
  for (const char* name : {"Maps\\Intro.map", "Maps\\Menu.map", "Maps\\Level1.map",
                           "Maps\\Gameover.map", "Maps\\Success.map"}) {
    engine->Clear();
    log->Memo1.clear();
    EXPECT_TRUE(engine->LoadMap(name)) << name;
    EXPECT_EQ(Errors(), 0) << name;
    EXPECT_GE(engine->DummyActorList->IndexOfName("SKYINFO"), 0) << name;
    for (const auto& info : meshes->Infos) EXPECT_TRUE(info->Ready) << name << " " << info->Name;
  }
}

TEST_F(DemoMapsTest, IntroShowsEveryPass) {
  ASSERT_TRUE(engine->LoadMap("Maps\\Intro.map"));
  ASSERT_EQ(engine->Geometry->ObjectCount(), 1);
  EXPECT_TRUE(engine->Geometry->Objects[0]->CanRender());
  EXPECT_GE(engine->Geometry->Objects[0]->LightmapIndex, 0);
  ASSERT_EQ(engine->TerrainEngine->Count(), 1);
  EXPECT_TRUE(engine->TerrainEngine->Terrains[0]->Built);
  EXPECT_EQ(engine->Lights->Count(), 4);
  // Two levels of detail: near rocks draw the fine one, far rocks the coarse one.
  const TVessa3D_Mesh* rock = meshes->Infos[size_t(meshes->IndexOfInfoName("Rock1"))]->Mesh;
  ASSERT_NE(rock, nullptr);
  ASSERT_EQ(rock->LODCount(), 2);
  // The choice goes by distance: 520 still gets level 0, 3000 gets level 1.
  EXPECT_EQ(rock->SelectLOD(520), 0);
  EXPECT_EQ(rock->SelectLOD(3000), 1);

  r->Sky = true;
  ClearRecords();
  engine->BeginScene();
  engine->Frame(0.016f);
  engine->EndScene();
  // Draws are counted up to the first depth clear, so "draw", "draw", "clear depth" gives 2.
  // Without a depth clear skyDraws stays -1 and the check fails.
  int skyDraws = -1, n = 0;
  for (const auto& e : rec->Events) {
    if (e == "clear depth") {
      skyDraws = n;
      break;
    }
    n += e == "draw";
  }
  EXPECT_GE(skyDraws, 2); // the dome and the rock near it
  EXPECT_GT(engine->PolyCount, 500);
  EXPECT_GE(CountLayout(rec->States, gfx::VertexLayout::Lightmap), 2); // floor and terrain
}
