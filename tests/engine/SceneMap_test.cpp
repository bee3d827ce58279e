// Whole maps through the engine's loader: every scene section kind, and broken data.
#include "tests/support/engine_fixture.h"

#include "platform/physics/physics.h"

// The screen keeps one vertex buffer of its own for the 2D path.
constexpr int kScreenBuffers = 1 + 3; // the screen's own, the renderer's quad, GUI and line buffers

namespace {

// Gives the tests two ways to start: UseDataFolder for the shipped files, or InitEngine alone for
// tests that write their own small maps. A test has to call one of them before it loads anything.
class SceneMapTest : public EngineFixture {
protected:
  // An engine on the project's data folder.
  void UseDataFolder() {
    // The global must follow the new engine before InitEngine runs, or code that uses the global
    // would reach the one just replaced.
    engine = std::make_unique<TVessa3D_Engine>(form.get(), TARN_DATA);
    Engine = engine.get();
    InitEngine();
  }
  // First line of the maps written here. It carries its own line end, so a section can be appended
  // directly.
  const std::string kVersion = "Vessa3D v0.1 Alpha (DX9.2005)\r\n";
};

} // namespace

TEST_F(SceneMapTest, DemoMapLoadsEverySceneSection) {
  UseDataFolder();
  ASSERT_TRUE(engine->LoadMap("Maps\\SceneTest.map"));
  EXPECT_TRUE(LogHas("LOG> File loaded: Maps\\SceneTest.map"));
  EXPECT_TRUE(boxes.empty());

  // This and the references below are read again after the engine clear at the end, so Clear has
  // to empty these parts in place and not replace the objects.
  const TVessa3D_MapProperties& mp = *engine->MapProperties;
  EXPECT_EQ(mp.FileName, "Maps\\SceneTest.map");
  EXPECT_EQ(mp.MapName, "Scene test");
  EXPECT_EQ(mp.MapDescription, "Every scene section once.\r\nUsed by the engine tests.\r\n");

  const TVessa3D_Geometry& g = *engine->Geometry;
  ASSERT_EQ(g.ObjectCount(), 2);
  EXPECT_EQ(g.Objects[0]->Name, "Floor");
  EXPECT_EQ(g.Objects[0]->TriangleCount, 2);
  EXPECT_EQ(g.Objects[0]->Cull, 1);
  EXPECT_TRUE(g.Objects[0]->Built);
  EXPECT_EQ(g.Objects[1]->Name, "Pillar");

  const TVessa3D_MeshList& ml = *g.MeshList;
  ASSERT_EQ(ml.InfoCount(), 5);
  EXPECT_EQ(ml.Meshes.size(), 4u); // the two drones share one mesh
  const char* names[] = {"Ship", "Drone1", "Drone2", "Rock", "Bonus"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ml.Infos[i]->Name, names[i]);
    EXPECT_GE(ml.Infos[i]->MeshIndex, 0) << names[i];
    EXPECT_EQ(ml.Meshes[ml.Infos[i]->MeshIndex]->LODCount(), 2) << names[i];
    EXPECT_GE(ml.Infos[i]->TextureIndex, 0) << names[i];
    EXPECT_TRUE(ml.Infos[i]->Ready) << names[i];
  }
  EXPECT_EQ(ml.Infos[0]->TextureIndex, ml.Infos[1]->TextureIndex); // one texture entry
  EXPECT_GE(g.Objects[0]->TextureIndex, 0);
  EXPECT_EQ(g.Objects[0]->LightmapIndex, -1); // no lightmap named
  EXPECT_EQ(ml.Infos[1]->MeshIndex, ml.Infos[2]->MeshIndex);
  EXPECT_FLOAT_EQ(ml.Infos[1]->Pos.x, -50);
  EXPECT_FLOAT_EQ(ml.Infos[2]->Rot.y, 3.14159f);
  EXPECT_FLOAT_EQ(ml.Infos[3]->Scale.x, 2);
  for (const auto& mesh : ml.Meshes)
    for (const auto& lod : mesh->LODs) EXPECT_TRUE(lod.Object->Built) << mesh->FileName;

  const TVessa3D_TriggerList& tl = *engine->TriggerList;
  ASSERT_EQ(tl.Count(), 2);
  EXPECT_EQ(tl.Triggers[0]->Name, "EndZone");
  EXPECT_TRUE(tl.Triggers[0]->TriggerOnce);
  EXPECT_FLOAT_EQ(tl.Triggers[0]->Radius, 20);
  EXPECT_EQ(tl.Triggers[1]->ScriptLeave, "OnMidLeave");

  const TVessa3D_Lights& lights = *engine->Lights;
  ASSERT_EQ(lights.Count(), 2);
  EXPECT_EQ(lights.Items[0]->Name, "Sun");
  EXPECT_FLOAT_EQ(lights.Items[0]->Pos.y, 200);
  EXPECT_TRUE(lights.Items[0]->CastShadows);
  EXPECT_FALSE(lights.Items[1]->CastShadows);

  const TVessa3D_DummyActorList& dl = *engine->DummyActorList;
  ASSERT_EQ(dl.Count(), 3);
  // Dummies keep the order of the map file, so the index is part of what is checked.
  EXPECT_EQ(dl.IndexOfName("SKYINFO"), 1);
  std::string next;
  EXPECT_TRUE(dl.Dummies[2]->GetVar("nextmap", next));
  EXPECT_EQ(next, "Maps\\Menu.map");
  EXPECT_FLOAT_EQ(dl.Dummies[2]->Pos.z, 500);

  // The engine clear empties every scene part and sizes the world from the empty tree.
  engine->Clear();
  EXPECT_EQ(g.ObjectCount(), 0);
  EXPECT_EQ(ml.InfoCount(), 0);
  EXPECT_TRUE(ml.Meshes.empty());
  EXPECT_EQ(tl.Count(), 0);
  EXPECT_EQ(lights.Count(), 0);
  EXPECT_EQ(dl.Count(), 0);
  EXPECT_EQ(mp.MapName, "");
  // With nothing loaded the world's lower corner is 10 on each axis; the bounds of the old map
  // must not survive.
  EXPECT_EQ(engine->Physics->World()->WorldMin(), glm::vec3(10));
  // Only the 4 buffers of the screen and the renderer remain, so each buffer made for the map has
  // been released.
  EXPECT_EQ(device->BufferCount(), kScreenBuffers);
}

TEST_F(SceneMapTest, MalformedNumbersGiveTheLoadersError) {
  InitEngine();
  // One broken value per section: an empty vector component, words or letters where a number
  // belongs, an empty type. The radius is read as a whole number, so 1.5 is malformed as well.
  const char* sections[] = {
      "{?OBJECT\r\nvector=(1,,2);\r\nEND}\r\n",
      "{?OBJECT\r\ncull=two\r\nEND}\r\n",
      "{?MESHLIST\r\nmesh=A;pos=(x);\r\nEND}\r\n",
      "{?TRIGGERS\r\ntrigger=A;radius=1.5;\r\nEND}\r\n",
      "{?LIGHTS\r\nlight=A;r=full;\r\nEND}\r\n",
      "{?DUMMYS\r\ndummy=A;type=;\r\nEND}\r\n",
  };
  for (const char* s : sections) {
    // Emptied for each section, so that the single box expected below comes from this load.
    boxes.clear();
    engine->Clear();
    WriteFile("Maps/Bad.map", kVersion + s);
    EXPECT_FALSE(engine->LoadMap("Maps/Bad.map")) << s;
    // The flag has to fall back on the error path too; otherwise the engine would believe that a
    // load is still going on.
    EXPECT_FALSE(engine->Loading);
    ASSERT_EQ(boxes.size(), 1u) << s;
    EXPECT_EQ(boxes[0], "Critical error: Error in map file!");
  }
}

TEST_F(SceneMapTest, MalformedMeshFileDuringALoadIsAMapError) {
  InitEngine();
  WriteFile("Meshes/Broken.mesh", "distance=0\r\n{?MESH\r\ncull=x\r\nEND}\r\n");
  // The first entry names a mesh file this test never writes, and that alone does not end the
  // load. The second names a file that exists but cannot be parsed, and that does.
  WriteFile("Maps/M.map", kVersion + "{?MESHLIST\r\nmesh=Good;meshfile=Meshes\\None.mesh;\r\n"
                                     "mesh=B;meshfile=Meshes\\Broken.mesh;\r\nEND}\r\n");
  EXPECT_FALSE(engine->LoadMap("Maps/M.map"));
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(engine->Geometry->MeshList->InfoCount(), 1); // what was read stays
  // Spawned later by the game: logged, no error escapes the frame.
  int32_t i = -1;
  // The same broken file outside a map load takes the other path: no exception, and an entry that
  // exists but is not ready.
  ASSERT_NO_THROW(i = engine->Geometry->MeshList->AddMeshInfo("Spawn", "", "Meshes\\Broken.mesh"));
  EXPECT_FALSE(engine->Geometry->MeshList->Infos[i]->Ready);
}

TEST_F(SceneMapTest, OutOfRangeVertexIndexesInAnObjectSectionAreDroppedAndLogged) {
  InitEngine();
  // Three vectors give the valid indexes 0 to 2. The second triangle uses V5 and is dropped, so 1
  // of 2 remains and the map still loads.
  WriteFile("Maps/O.map",
            kVersion + "{?OBJECT\r\nobject=Holes\r\nvector=(0,0,0);(100000,0,0);(0,100000,0);\r\n"
                       "vertex=V0(0,0);V1(0,0);V2(0,0);\r\nvertex=V0(0,0);V5(0,0);V2(0,0);\r\n"
                       "END}\r\n");
  EXPECT_TRUE(engine->LoadMap("Maps/O.map"));
  ASSERT_EQ(engine->Geometry->ObjectCount(), 1);
  EXPECT_EQ(engine->Geometry->Objects[0]->TriangleCount, 1);
  EXPECT_TRUE(
      LogHas("ERROR> Object Holes: 1 triangle(s) with a vertex index out of range dropped"));
  engine->Clear(); // the physics tree skips the bad triangle too
}

TEST_F(SceneMapTest, LightsHeaderInsideDummiesGoesToTheLightsReader) {
  InitEngine();
  // The lights header comes before the dummies section has ended. The dummy read up to then is not
  // added, and the one END closes the lights section.
  WriteFile("Maps/L.map", kVersion + "{?DUMMYS\r\ndummy=D;\r\n{?LIGHTS\r\nlight=L;\r\nEND}\r\n");
  EXPECT_TRUE(engine->LoadMap("Maps/L.map"));
  EXPECT_EQ(engine->DummyActorList->Count(), 0);
  ASSERT_EQ(engine->Lights->Count(), 1);
  EXPECT_EQ(engine->Lights->Items[0]->Name, "L");
}

TEST_F(SceneMapTest, StaticTexturesResolveOnlyAfterTheWholeMap) {
  UseDataFolder();
  TVessa3D_Geometry& g = *engine->Geometry;
  g.LoadObject("{?OBJECT\r\ntexture=System\\Textures\\White.bmp\r\nEND}\r\n");
  // Reading the section only notes the texture name. The index stays -1 until LoadObjectTextures
  // runs, so code between the two calls must not use it.
  EXPECT_EQ(g.Objects[0]->TextureIndex, -1);
  g.LoadObjectTextures();
  EXPECT_GE(g.Objects[0]->TextureIndex, 0);
}
