// The game holds scene objects by ID. After a level script clears the scene, an object whose mesh
// has gone must never take a new mesh that later gets the same ID.
#include <functional>
#include <string>

#include "engine/Vessa3DEngine.h"
#include "game/EnemyBossUfo.h"
#include "game/TarnFX.h"
#include "platform/rtl/random.h"
#include "tests/support/game_harness.h"

namespace {

class SceneIdsTest : public GameHarness {
protected:
  void Level(const std::vector<std::string>& markers) {
    WriteMarkerMap("Maps/Ids.map", markers);
    Load("Maps\\Ids.map");
    Frame();
  }
  static std::string EnemyAt(float x, const char* kind) {
    return Marker(x, 0, 0, {"TARN_Enemy=true", std::string("Enemy_Kind=") + kind});
  }
  // A new placed mesh whose ID is the one given, as the engine may hand it out again.
  TVessa3D_MeshInfo* MeshWithID(int32_t id) {
    TVessa3D_MeshList& list = *Engine->Geometry->MeshList;
    list.GetMesh("meshes\\Drone.mesh"); // loaded first: its load draws numbers of its own
    rtl::QueueRandom((double(id) + 0.5) / 9999999.0);
    int32_t i = list.AddMeshInfo("Probe", "", "meshes\\Drone.mesh");
    return list.Infos[size_t(i)].get();
  }
};

TEST_F(SceneIdsTest, AnObjectWhoseMeshHasGoneNeverTakesANewMeshOfItsID) {
  const std::string exit = Marker(1e6f, 0, 0, {"TARN_Game=exit"});
  struct Case {
    const char* What;
    std::function<int32_t()> Make; // the level with the object; its mesh's ID
  } cases[] = {
      {"drone",
       [&] {
         Level({exit, EnemyAt(200, "drone")});
         return game->Enemies->Items.at(0)->MeshID;
       }},
      {"jet fighter",
       [&] {
         Level({exit, EnemyAt(200, "jetfighter")});
         return game->Enemies->Items.at(0)->MeshID;
       }},
      {"destroyer",
       [&] {
         Level({exit, EnemyAt(200, "destroyer")});
         return game->Enemies->Items.at(0)->MeshID;
       }},
      {"ufo boss",
       [&] {
         Level({exit, EnemyAt(200, "bossufo")});
         return game->Enemies->Items.at(0)->MeshID;
       }},
      {"laser",
       [&] {
         Level({exit});
         game->Weapons->Fire(MakeVec3(100, 0, 0), MakeVec3(-0.4f, 0, 0), 1, 1);
         return game->Weapons->Projectiles.at(0)->MeshID;
       }},
      {"debris",
       [&] {
         Level({exit});
         game->Effects->SpawnEffect(2, MakeVec3(100, 0, 0), MakeVec3(0, 0, 0), MakeVec3(1, 1, 1));
         auto& d = dynamic_cast<TTARNFX_Derbis&>(*game->Effects->Items.back());
         return d.MeshID;
       }},
  };
  for (const Case& c : cases) {
    const int32_t id = c.Make();
    ASSERT_GE(id, 0) << c.What;
    Engine->Clear(); // as a level script's EngineClear
    Frame();
    TVessa3D_MeshInfo* probe = MeshWithID(id);
    ASSERT_EQ(probe->ID, id) << c.What;
    const TVec3 at = MakeVec3(150, 10, 20);
    probe->Pos = at;
    probe->Rot = MakeVec3(0, 0, 0);
    size_t shots = game->Weapons->Projectiles.size();
    Frames(60);
    EXPECT_FLOAT_EQ(probe->Pos.x, at.x) << c.What;
    EXPECT_FLOAT_EQ(probe->Pos.y, at.y) << c.What;
    EXPECT_FLOAT_EQ(probe->Pos.z, at.z) << c.What;
    EXPECT_FLOAT_EQ(probe->Rot.z, 0) << c.What;
    EXPECT_LE(game->Weapons->Projectiles.size(), shots) << c.What; // nothing fires from it
  }
}

} // namespace
