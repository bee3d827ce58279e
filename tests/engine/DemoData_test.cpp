// The demo data the game asks for, by the names the game spells: every mesh, texture,
// multi-texture, sound, song and map resolves through the engine's paths and loads without an
// error line; the level maps carry the markers their levels need.
#include <unistd.h>

#include <map>
#include <set>

#include "engine/Vessa3DMesh.h"
#include "engine/Vessa3DMeshList.h"
#include "engine/Vessa3DTexture.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "tests/engine/render_fixture.h"

namespace {

// The folder is spelled both "meshes" and "Meshes", and separators are backslashes. These
// spellings are the test data: tidying them up would stop the test from covering the lookup the
// engine has to do for them.
const char* const kMeshes[] = {
    "meshes\\Player.mesh",
    "Meshes\\Pickup.mesh",
    "Meshes\\Derbis.mesh",
    "meshes\\Laser.mesh",
    "meshes\\LavaBall.mesh",
    "meshes\\Rocket.mesh",
    "meshes\\MiniRocket.mesh",
    "meshes\\TheepotBomb.mesh",
    "meshes\\Drone.mesh",
    "meshes\\Enemy1.mesh",
    "Meshes\\Sharkfighter.mesh",
    "meshes\\Astroid.mesh",
    "meshes\\Destroyer.mesh",
    "meshes\\ArmyDestroyer.mesh",
    "meshes\\BossUfo\\Body.mesh",
    "meshes\\BossUfo\\RingUp.mesh",
    "meshes\\BossUfo\\RingDown.mesh",
    "meshes\\BossUfo\\Gun.mesh",
    "meshes\\BossUfo\\RayGun.mesh",
    "meshes\\BossUBoot\\Body.mesh",
    "meshes\\BossUBoot\\Guns.mesh",
    "meshes\\BossUBoot\\Hatch.mesh",
    "meshes\\BossRobot\\Body.mesh",
    "meshes\\BossRobot\\GunsHangup.mesh",
    "meshes\\BossRobot\\Guns.mesh",
    "meshes\\BossRobot\\Head.mesh",
};

// Flare.jpg is listed twice on purpose of coverage: the two entries differ only in the case of the
// particles folder, and both must resolve.
const char* const kTextures[] = {
    "Textures\\Ships\\Player.jpg",
    "Textures\\Meshes\\Pickup.vtx",
    "Textures\\Particles\\Flare.jpg",
    "Textures\\particles\\Flare.jpg",
    "Textures\\Particles\\Smoke.jpg",
    "Textures\\Particles\\TheepotFX.jpg",
    "Textures\\Particles\\Spawn.jpg",
    "Textures\\Particles\\Trail.jpg",
    "Textures\\Weapons\\Laser.vtx",
    "Textures\\Weapons\\Laser2.vtx",
    "Textures\\Weapons\\Laser3.vtx",
    "Textures\\Weapons\\LavaBall.vtx",
    "Textures\\Weapons\\Rocket.jpg",
    "Textures\\Weapons\\Rocket2.jpg",
    "Textures\\Weapons\\DrunkenPod.jpg",
    "Textures\\Weapons\\TheepotBomb.jpg",
    "Textures\\Enemys\\Drone.jpg",
    "Textures\\Enemys\\Enemy1.jpg",
    "Textures\\Enemys\\sharkfighterskin.jpg",
    "Textures\\Enemys\\Destroyer.jpg",
    "Textures\\Enemys\\ArmyDestroyer.jpg",
    "Textures\\Enemys\\UfoBossBody.jpg",
    "Textures\\Enemys\\UfoBossRing.jpg",
    "Textures\\Enemys\\UfoBossGun.jpg",
    "Textures\\Enemys\\UfoBossRayGun.jpg",
    "Textures\\Enemys\\UBootBoss.jpg",
    "Textures\\Enemys\\RobotBossBody.vtx",
    "Textures\\Enemys\\RobotBossGuns.vtx",
    "Textures\\Terrain\\Ground.jpg",
    "Textures\\GUI\\Boss.vtx",
    "Textures\\GUI\\BossBar.jpg",
    "Textures\\GUI\\BossBarBorder.jpg",
    "Textures\\GUI\\Button.tga",
    "Textures\\GUI\\ButtonActive.tga",
    "Textures\\GUI\\HealthBar.tga",
    "Textures\\GUI\\HealthBarBorder.tga",
    "Textures\\GUI\\Logo.tga",
    "Textures\\GUI\\TBomb.tga",
    "Textures\\GUI\\Wallpaper.jpg",
    "Textures\\GUI\\Window.tga",
    "Textures\\GUI\\WindowSmall.tga",
};

const char* const kSounds[] = {
    "Sounds\\Rocket.wav",         "Sounds\\Laser.wav",         "Sounds\\Hit.wav",
    "Sounds\\Explosion.wav",      "Sounds\\BossExplosion.wav", "Sounds\\Drunkenpod.wav",
    "Sounds\\Crash.wav",          "Sounds\\HealthLow.wav",     "Sounds\\Sonar.wav",
    "Sounds\\UfoBossRay.wav",     "Sounds\\PickupSpawn.wav",   "Sounds\\Menu\\BuyItem.wav",
    "Sounds\\Menu\\Disabled.wav", "Sounds\\Menu\\Click.wav",
};

// Both spellings the game uses for map names.
const char* const kMaps[] = {"Maps\\Intro.map",      "\\Maps\\Menu.map",    "Maps\\Menu.map",
                             "\\Maps\\Gameover.map", "\\Maps\\Success.map", "\\Maps\\Level1.map",
                             "\\Maps\\Level2.map",   "\\Maps\\Level3.map"};

// Runs every test on an engine rooted at the real data folder, in place of whatever engine the
// base fixture works with. The helpers below read the log and the marker variables for the tests.
class DemoDataTest : public RenderFixture {
protected:
  void SetUp() override {
    RenderFixture::SetUp();
    // The base setup has to run first, since the form used here comes from it. The global Engine
    // is pointed at the new object before InitEngine, so that code reached from there through the
    // global finds this engine and not an earlier one.
    engine = std::make_unique<TVessa3D_Engine>(form.get(), TARN_DATA);
    Engine = engine.get();
    InitEngine();
  }
  int Errors() const {
    int n = 0;
    // rfind with position 0 is a prefix test, so a line that merely mentions ERROR> further on is
    // not counted. A line cannot start with both prefixes, so it adds at most one.
    for (const auto& l : log->Memo1) n += l.rfind("ERROR>", 0) == 0 || l.rfind("CRITICAL>", 0) == 0;
    return n;
  }
  // A variable that is missing and one that is set to nothing both come back as an empty string;
  // callers here treat the two alike.
  std::string Var(const TVessa3D_DummyActor& d, const std::string& name) const {
    std::string v;
    return d.GetVar(name, v) ? v : "";
  }
};

TEST_F(DemoDataTest, EveryMeshLoadsWithTrianglesInEveryLevel) {
  auto& ml = *engine->Geometry->MeshList;
  for (const char* name : kMeshes) {
    int i = ml.GetMesh(name);
    // This must stop the test on failure: a negative index cast to size_t on the next line would
    // read far outside the list.
    ASSERT_GE(i, 0) << name;
    const TVessa3D_Mesh& m = *ml.Meshes[size_t(i)];
    ASSERT_GE(m.LODCount(), 1) << name;
    for (const auto& lod : m.LODs) {
      // Each level of detail needs at least 9 triangles, the coarse ones included.
      EXPECT_GT(lod.Object->Triangles.size(), 8u) << name;
      EXPECT_TRUE(lod.Object->CanRender()) << name;
    }
  }
  EXPECT_EQ(Errors(), 0);
}

TEST_F(DemoDataTest, EveryTextureAndEveryStageOfAMultiTextureLoads) {
  for (const char* name : kTextures) {
    // Cleared for each name, so that the error count at the end of the loop body belongs to this
    // texture alone.
    log->Memo1.clear();
    int i = engine->Textures->Load(name);
    ASSERT_GE(i, 0) << name;
    const TVessa3D_Texture& t = *engine->Textures->Items[size_t(i)];
    EXPECT_TRUE(t.Loaded) << name;
    // The cast below is unchecked, so it depends on Kind 1 being tested first.
    if (t.Kind == 1) {
      const auto& mt = static_cast<const TVessa3D_MultiTexture&>(t);
      for (const auto& s : mt.Stages)
        if (s.Enabled) {
          // An enabled stage needs an index above 0, which is stricter than the check on frames
          // below, where 0 passes.
          ASSERT_GT(s.TextureIndex, 0) << name << " " << s.TextureName;
          EXPECT_TRUE(engine->Textures->Items[size_t(s.TextureIndex)]->Loaded) << s.TextureName;
        }
      for (const auto& f : mt.Frames) EXPECT_GE(f.TextureIndex, 0) << name << " " << f.TextureName;
    }
    EXPECT_EQ(Errors(), 0) << name;
  }
}

TEST_F(DemoDataTest, EverySoundAndSongExists) {
  // Sounds are opened by their relative names, from the program folder.
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // The working directory belongs to the whole process, so it is put back after the loop. The loop
  // uses EXPECT and not ASSERT for that reason: a missing sound must not leave the test before the
  // second chdir.
  ASSERT_EQ(chdir(TARN_DATA), 0);
  for (const char* name : kSounds)
    EXPECT_GE(engine->Sound->AddSound(name, name, TVec3{}, 100, ""), 0) << name;
  // The log is not cleared in this test, so errors logged during setup would count here as well.
  EXPECT_EQ(Errors(), 0);
  ASSERT_EQ(chdir(old), 0);
  // Every map's song is there.
  for (const char* map : kMaps) {
    engine->Clear();
    ASSERT_TRUE(engine->LoadMap(map)) << map;
    const std::string song = engine->MapProperties->MapMusic;
    // A map may have no song. For the others only the presence of the file is checked, not that it
    // can be played.
    if (song.empty()) continue;
    EXPECT_TRUE(rtl::FileExists(std::string(TARN_DATA) + "/" + song)) << map << " " << song;
  }
}

TEST_F(DemoDataTest, EveryMapLoadsCleanly) {
  engine->RunScriptsOnLoad = true; // as the game loads maps: their scripts compile and start
  for (const char* map : kMaps) {
    engine->Clear();
    // Cleared after the engine, so that messages written while the previous map is torn down are
    // not blamed on this one.
    log->Memo1.clear();
    EXPECT_TRUE(engine->LoadMap(map)) << map;
    EXPECT_EQ(Errors(), 0) << map;
    // A second net for lines without an error prefix. The search is case-sensitive, so it finds
    // "Error" anywhere in a line but does not match "ERROR>", which the count above covers.
    for (const auto& l : log->Memo1)
      EXPECT_EQ(l.find("Error"), std::string::npos) << map << ": " << l;
    for (const auto& info : engine->Geometry->MeshList->Infos)
      EXPECT_TRUE(info->Ready) << map << " " << info->Name;
  }
}

// The markers of the three levels: kinds, their variables, the view switches, the boss, the
// ambient colour and the exit beyond the boss.
TEST_F(DemoDataTest, LevelsCarryTheirMarkers) {
  // What one level must contain. SwitchesToTopDown is compared only when StartsTopDown is false,
  // so its value for Level2 has no effect.
  struct Want {
    const char* Map;
    const char* Boss;
    const char* Next;
    bool StartsTopDown, SwitchesToTopDown;
  };
  const Want wants[] = {{"\\Maps\\Level1.map", "bossufo", "level2", false, true},
                        {"\\Maps\\Level2.map", "bossuboot", "level3", true, true},
                        {"\\Maps\\Level3.map", "bossrobot", "success", false, false}};
  const std::set<std::string> regular = {"drone",   "jetfighter", "sharkfighter",
                                         "astroid", "destroyer",  "armydestroyer"};
  for (const Want& w : wants) {
    engine->Clear();
    ASSERT_TRUE(engine->LoadMap(w.Map)) << w.Map;
    std::map<std::string, int> kinds;
    std::set<std::string> pickups, moves;
    // The start values make a missing marker fail. Without a boss, bossX stays -1 and cannot
    // exceed lastEnemyX + 600, because lastEnemyX never drops below 0.
    float bossX = -1, exitX = -1, lastEnemyX = 0;
    bool ambient = false, topDownAtStart = false, topDownLater = false;
    std::string next;
    for (const auto& d : engine->DummyActorList->Dummies) {
      if (Var(*d, "TARN_Enemy") == "true") {
        std::string kind = Var(*d, "Enemy_Kind");
        ++kinds[kind];
        EXPECT_TRUE(regular.count(kind) || kind == w.Boss) << w.Map << " " << kind;
        // The boss is kept out of lastEnemyX; otherwise the gap check below would compare the boss
        // with itself and could not hold.
        if (kind == w.Boss)
          bossX = d->Pos.x;
        else
          lastEnemyX = std::max(lastEnemyX, d->Pos.x);
        if (!Var(*d, "Pickup").empty()) pickups.insert(Var(*d, "Pickup"));
        if (!Var(*d, "movement").empty()) moves.insert(Var(*d, "movement"));
      } else if (Var(*d, "TARN_Game") == "exit") {
        // If a map had several exits, the last one in the list would be used.
        exitX = d->Pos.x;
        next = Var(*d, "NextMap");
      } else if (Var(*d, "TARN_Game") == "ambient") {
        ambient = true;
      } else if (Var(*d, "TARN_Game") == "camera") {
        // The sign of x tells the two cases apart: a camera marker below 0 counts as the view at
        // the start, one at 0 or beyond as a later switch. The conditional below yields the chosen
        // flag itself, which is then set.
        EXPECT_EQ(Var(*d, "Switch"), "vstopdown") << w.Map;
        (d->Pos.x < 0 ? topDownAtStart : topDownLater) = true;
      }
    }
    // Exactly one boss: a kind that was not met is created here with a count of 0, so a level
    // without its boss fails as well as one with two.
    EXPECT_EQ(kinds[w.Boss], 1) << w.Map;
    // Only the first level has to show all six regular kinds; the others may leave some out.
    for (const auto& k : regular)
      if (std::string(w.Map) == "\\Maps\\Level1.map") {
        EXPECT_GT(kinds[k], 0) << w.Map << " " << k;
      }
    // Equality of sets: all three pickups must occur somewhere in the level, and no other name
    // may.
    EXPECT_EQ(pickups, (std::set<std::string>{"puhealth", "pumoney", "purockets"})) << w.Map;
    EXPECT_FALSE(moves.empty()) << w.Map;
    EXPECT_TRUE(ambient) << w.Map;
    EXPECT_EQ(rtl::LowerCase(next), w.Next) << w.Map;
    // A calm before the boss, the exit beyond it; two to four minutes at 75 units a second.
    EXPECT_GT(bossX, lastEnemyX + 600) << w.Map;
    EXPECT_GT(exitX, bossX + 300) << w.Map;
    // The two bounds put the exit strictly between x = 9000 (120 * 75) and x = 15000 (200 * 75).
    EXPECT_GT(exitX / 75, 120) << w.Map;
    EXPECT_LT(exitX / 75, 200) << w.Map;
    EXPECT_EQ(topDownAtStart, w.StartsTopDown) << w.Map;
    if (!w.StartsTopDown) {
      EXPECT_EQ(topDownLater, w.SwitchesToTopDown) << w.Map;
    }
  }
}

} // namespace
