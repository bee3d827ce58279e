// The effect list, its trails and the effect kinds through the game harness, with the real
// particle engine on an active null device.
#include <cmath>
#include <map>
#include <set>

#include "engine/Vessa3DMeshInfo.h"
#include "engine/Vessa3DParticles.h"
#include "game/SceneRefs.h"
#include "game/TarnFX.h"
#include "tests/support/game_harness.h"

namespace {

constexpr const char* kSmoke = "Textures\\Particles\\Smoke.jpg";
constexpr int kTrail = -1; // the trail has no kind number

// What each kind must set up, written out apart from the game's own table.
struct KindWant {
  int Kind;
  const char* Prefix;
  const char* Texture;
  const char* Sound; // "" none
  int32_t Pool[3];
  float MinLife, MaxLife;
  float R, G, B; // begin colour; -1: the colour asked for
  int PT;
  bool Burst;
};

const KindWant kKinds[] = {
    {0, "TarnFX", kSmoke, "explosion", {2, 8, 14}, 0.6f, 1.5f, 255, 128, 64, 0, true},
    {1, "TarnFX", kSmoke, "wp_hit", {5, 10, 20}, 0.3f, 1.4f, 255, 100, 50, 0, true},
    {2, "TarnFX", kSmoke, "", {0, 10, 25}, 0.4f, 1.4f, 255, 150, 50, 0, false},
    {3, "Expl", kSmoke, "explosion", {5, 10, 20}, 0.6f, 1.5f, 64, 128, 255, 0, true},
    {4, "Smoke", kSmoke, "explosion", {10, 20, 50}, 3, 7, 128, 255, 64, 0, true},
    {6,
     "TheepotFX",
     "Textures\\Particles\\TheepotFX.jpg",
     "",
     {15, 35, 50},
     3,
     4,
     128,
     128,
     255,
     2,
     true},
    {7, "Expl", "Textures\\Particles\\Flare.jpg", "", {1, 1, 1}, 0.5f, 1, -1, -1, -1, 0, true},
    {8,
     "PicExpl",
     "Textures\\Particles\\Spawn.jpg",
     "pickupspawn",
     {3, 5, 8},
     1,
     2.2f,
     255,
     100,
     100,
     0,
     true},
    {kTrail,
     "Trail",
     "Textures\\Particles\\Trail.jpg",
     "",
     {50, 50, 50},
     1,
     1,
     -1,
     -1,
     -1,
     2,
     false},
};

const TVec3 kAt{100, 50, 0};
const TVec3 kColour{11, 22, 33};

class EffectsTest : public GameHarness {
protected:
  void SetUp() override {
    GameHarness::SetUp();
    WriteMarkerMap("Maps/Test.map", {Marker(90000, 0, 0, {"TARN_Game=exit"})});
    Load("Maps\\Test.map");
    sounds.clear();
  }
  TTARN_EffectList& List() { return *game->Effects; }
  size_t Count() { return List().Items.size(); }
  TTARNFX_Emitter& Fx(size_t i) { return dynamic_cast<TTARNFX_Emitter&>(*List().Items.at(i)); }
  TTARNFX_Emitter& Last() { return Fx(Count() - 1); }
  TVessa3D_ParticleEmitter& Em(size_t i) {
    TVessa3D_ParticleEmitter* e = Fx(i).Emitter();
    EXPECT_NE(e, nullptr);
    return *e;
  }
  void Spawn(int kind, const TVec3& at = kAt, const TVec3& colour = kColour) {
    if (kind == kTrail)
      List().AddTrail(at, colour, MakeVec3(1, 1, 1));
    else
      List().SpawnEffect(uint8_t(kind), at, colour, MakeVec3(1, 1, 1));
  }
  // Loaded once, the mesh draws no ID of its own when the scripted draws run.
  void LoadDebrisMesh() { Engine->Geometry->MeshList->GetMesh(TTARNFX_Derbis::MeshFile); }
  static std::vector<std::string> EmitterNames() {
    std::vector<std::string> names;
    for (const auto& e : Engine->ParticleEngine->Emitters) names.push_back(e->Name);
    return names;
  }
  bool HasTrailAt(int32_t emitterID, const TVec3& at) {
    TVessa3D_ParticleEmitter* e = FindEmitter(emitterID);
    return e && e->Pos.x == at.x && e->Pos.y == at.y && e->Pos.z == at.z;
  }
};

TEST_F(EffectsTest, KindFiveAndKindsAboveEightMakeNothing) {
  std::vector<int> told;
  List().OnSpawn = [&](uint8_t kind, const TVec3&) { told.push_back(kind); };
  const int emitters = Engine->ParticleEngine->Count();
  for (int kind : {5, 9, 200, 255}) Spawn(kind);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(Engine->ParticleEngine->Count(), emitters);
  EXPECT_TRUE(sounds.empty());
  EXPECT_EQ(told, (std::vector<int>{5, 9, 200, 255})); // the hook hears every request

  List().Update(0.1f); // an empty list stays empty
  List().Clear();
  EXPECT_EQ(Count(), 0u);
}

TEST_F(EffectsTest, AnExplosionAddsItsFlashFirst) {
  std::vector<int> told;
  List().OnSpawn = [&](uint8_t kind, const TVec3&) { told.push_back(kind); };
  Spawn(0, kAt, MakeVec3(1, 2, 3));
  ASSERT_EQ(Count(), 2u);
  EXPECT_NE(dynamic_cast<TTARNFX_Flash*>(List().Items[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<TTARNFX_Explosion*>(List().Items[1].get()), nullptr);
  EXPECT_EQ(told, (std::vector<int>{0, 7}));
  EXPECT_EQ(Played("explosion"), 1);
  EXPECT_EQ(sounds.size(), 1u);

  // The flash: one flare of the explosion's colour at its place, whatever colour was asked for.
  TVessa3D_ParticleEmitter& flash = Em(0);
  EXPECT_EQ(flash.Name.rfind("Expl", 0), 0u);
  EXPECT_EQ(flash.AliveCount(), 1);
  const TVessa3D_Particle& p = flash.Particles[0];
  EXPECT_FLOAT_EQ(p.Color.r, 255);
  EXPECT_FLOAT_EQ(p.Color.g, 128);
  EXPECT_FLOAT_EQ(p.Color.b, 64);
  EXPECT_FLOAT_EQ(p.Pos.x, kAt.x);
  EXPECT_FLOAT_EQ(p.Pos.y, kAt.y);
  EXPECT_FLOAT_EQ(p.Scale.x, 200);

  // The explosion's particles start without size and grow at 200 units a second.
  for (const TVessa3D_Particle& q : Em(1).Particles) {
    EXPECT_FLOAT_EQ(q.Scale.x, 0);
    EXPECT_FLOAT_EQ(q.Scale.y, 0);
    EXPECT_FLOAT_EQ(q.ScaleVelocity.x, 200);
    EXPECT_LE(std::fabs(q.Pos.x - kAt.x), 20);
  }

  EXPECT_TRUE(RunUntil([&] { return Count() == 0; }, 200));
}

TEST_F(EffectsTest, EveryKindSetsUpItsEmitterAtEveryDetailLevel) {
  for (int detail = 0; detail < 3; ++detail) {
    game->Detail = detail;
    for (const KindWant& w : kKinds) {
      SCOPED_TRACE("detail " + std::to_string(detail) + " kind " + std::to_string(w.Kind));
      List().Clear();
      sounds.clear();
      Spawn(w.Kind);
      ASSERT_EQ(Count(), w.Kind == 0 ? 2u : 1u);
      TVessa3D_ParticleEmitter& e = *Last().Emitter();
      const int32_t pool = w.Pool[detail];
      EXPECT_EQ(e.Name.rfind(w.Prefix, 0), 0u) << e.Name;
      const std::string number = e.Name.substr(std::string(w.Prefix).size());
      EXPECT_FALSE(number.empty());
      EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << e.Name;
      EXPECT_EQ(e.TextureName, w.Texture);
      EXPECT_EQ(e.BlendMode, 1);
      EXPECT_EQ(e.PT, w.PT);
      EXPECT_EQ(e.GetMaxParticles(), pool);
      EXPECT_FLOAT_EQ(e.Pos.x, kAt.x);
      EXPECT_EQ(e.Enabled, !w.Burst);
      // Bursts have the whole pool alive at once; the trail starts with two, the smoke with none.
      EXPECT_EQ(e.AliveCount(), w.Burst ? pool : w.Kind == kTrail ? 2 : 0);
      for (const TVessa3D_Particle& p : e.Particles) {
        if (!p.Alive) continue;
        EXPECT_GE(p.Life, w.MinLife);
        EXPECT_LE(p.Life, w.MaxLife);
        EXPECT_FLOAT_EQ(p.Color.r, w.R < 0 ? kColour.x : w.R);
        EXPECT_FLOAT_EQ(p.Color.g, w.G < 0 ? kColour.y : w.G);
        EXPECT_FLOAT_EQ(p.Color.b, w.B < 0 ? kColour.z : w.B);
      }
      if (*w.Sound) {
        EXPECT_EQ(Played(w.Sound), 1);
        EXPECT_EQ(sounds.size(), 1u);
      } else {
        EXPECT_TRUE(sounds.empty());
      }
    }
  }
}

TEST_F(EffectsTest, TheTrailSpawnsMoreOftenAtHigherDetail) {
  const float want[3] = {0.1f, 0.06f, 0.02f};
  for (int detail = 0; detail < 3; ++detail) {
    game->Detail = detail;
    List().AddTrail(kAt, kColour, kColour);
    EXPECT_FLOAT_EQ(Last().Emitter()->SpawnInterval, want[detail]);
  }
}

TEST_F(EffectsTest, BurstsAreFreedInTheUpdateAfterTheirLastParticleDied) {
  for (int kind : {1, 3, 4, 6, 7, 8}) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    List().Clear();
    Spawn(kind);
    const int32_t id = Last().EmitterID;
    int frames = 0;
    for (; frames < 600 && Count() > 0; ++frames) {
      const int alive = FindEmitter(id)->AliveCount();
      Frame();
      // Asked before it moves: finished exactly when no particle was alive at the frame's start,
      // and its emitter is gone before the engine draws that frame.
      EXPECT_EQ(Count(), alive > 0 ? 1u : 0u);
      EXPECT_EQ(FindEmitter(id) != nullptr, alive > 0);
    }
    EXPECT_EQ(Count(), 0u);
    EXPECT_GT(frames, 10);
  }
}

TEST_F(EffectsTest, TheBombRingMovesFlatAndKeepsItsHeight) {
  Spawn(6);
  for (const TVessa3D_Particle& p : Last().Emitter()->Particles) {
    EXPECT_FLOAT_EQ(p.Velocity.y, 0);
    EXPECT_FLOAT_EQ(p.Scale.y, 1);
    EXPECT_FLOAT_EQ(p.ScaleVelocity.y, 0);
  }
  Frames(30);
  for (const TVessa3D_Particle& p : Last().Emitter()->Particles) EXPECT_FLOAT_EQ(p.Scale.y, 1);
}

TEST_F(EffectsTest, AFlashOfTwoHundredShrinksAtOneHundredFiftyASecond) {
  Spawn(7, kAt, MakeVec3(255, 128, 64));
  const TVessa3D_Particle& p = Last().Emitter()->Particles[0];
  EXPECT_FLOAT_EQ(p.Scale.x, 200);
  EXPECT_FLOAT_EQ(p.Scale.y, 200);
  EXPECT_FLOAT_EQ(p.ScaleVelocity.x, -150);
  EXPECT_FLOAT_EQ(p.ScaleVelocity.y, -150);
  EXPECT_FLOAT_EQ(p.Color.r, 255);
  EXPECT_FLOAT_EQ(p.Color.g, 128);
  EXPECT_FLOAT_EQ(p.Color.b, 64);
  Frames(2, 0.1f);
  EXPECT_NEAR(Last().Emitter()->Particles[0].Scale.x, 170, 1e-3);
  EXPECT_TRUE(RunUntil([&] { return Count() == 0; }, 20, 0.1f)); // gone within a second
}

TEST_F(EffectsTest, ThePickupSparkleSpinsBothWays) {
  float lowest = 1, highest = -1;
  for (int i = 0; i < 20; ++i) {
    Spawn(8);
    for (const TVessa3D_Particle& p : Last().Emitter()->Particles) {
      for (float v : {p.RotVelocity.x, p.RotVelocity.y, p.RotVelocity.z}) {
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
      }
    }
  }
  EXPECT_GE(lowest, -1);
  EXPECT_LE(highest, 1);
  EXPECT_LT(lowest, -0.5f);
  EXPECT_GT(highest, 0.5f);
}

TEST_F(EffectsTest, DebrisFliesFallsAndTumblesStepByStep) {
  LoadDebrisMesh();
  // Instance ID, scale x y z, smoke name, smoke ID, velocity x y z, spin x y, life.
  for (double f : {0.11, 0.0, 0.5, 0.99, 0.3, 0.31, 0.0, 0.99, 0.5, 0.0, 0.999, 0.99})
    rtl::QueueRandom(f);
  Spawn(2);
  EXPECT_EQ(rtl::QueuedRandomCount(), 0u);
  auto& d = dynamic_cast<TTARNFX_Derbis&>(Last());
  TVessa3D_MeshInfo* m = d.Mesh();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Name, "Derbis9999");
  EXPECT_EQ(m->MeshFile, "Meshes\\Derbis.mesh");
  EXPECT_EQ(m->TextureName, kSmoke);
  EXPECT_FLOAT_EQ(m->Scale.x, 0.5f);
  EXPECT_FLOAT_EQ(m->Scale.y, 1.5f);
  EXPECT_FLOAT_EQ(m->Scale.z, 2);
  EXPECT_FLOAT_EQ(d.Velocity.x, -250);
  EXPECT_FLOAT_EQ(d.Velocity.y, 200);
  EXPECT_FLOAT_EQ(d.Velocity.z, 0);
  EXPECT_FLOAT_EQ(d.RotVelocity.x, -50);
  EXPECT_FLOAT_EQ(d.RotVelocity.y, 49);
  EXPECT_FLOAT_EQ(d.RotVelocity.z, 0);
  EXPECT_FLOAT_EQ(d.LifeTime, 3);
  EXPECT_TRUE(d.Emitter()->Enabled); // the smoke keeps coming

  d.Update(0.1f);
  EXPECT_FLOAT_EQ(m->Pos.x, kAt.x - 25);
  EXPECT_FLOAT_EQ(d.Velocity.y, 190); // the fall speeds up before y moves
  EXPECT_FLOAT_EQ(m->Pos.y, kAt.y + 19);
  EXPECT_FLOAT_EQ(m->Rot.x, -5);
  EXPECT_FLOAT_EQ(m->Rot.y, 4.9f);
  EXPECT_FLOAT_EQ(d.Emitter()->Pos.x, m->Pos.x); // the smoke follows
  EXPECT_FLOAT_EQ(d.LifeTime, 2.9f);

  Frames(10);
  EXPECT_GT(d.Emitter()->AliveCount(), 0);
  // Out of life: the smoke stops, the piece flies on until the last puff is gone.
  d.LifeTime = -0.01f;
  const int32_t meshID = d.MeshID, emitterID = d.EmitterID;
  EXPECT_FALSE(d.IsFinished());
  EXPECT_FALSE(d.Emitter()->Enabled);
  const float x = m->Pos.x;
  Frame();
  EXPECT_LT(FindMesh(meshID)->Pos.x, x);
  ASSERT_TRUE(RunUntil([&] { return Count() == 0; }, 200));
  EXPECT_EQ(FindMesh(meshID), nullptr);
  EXPECT_EQ(FindEmitter(emitterID), nullptr);
}

TEST_F(EffectsTest, AtDetailZeroDebrisHasNoSmoke) {
  game->Detail = 0;
  LoadDebrisMesh();
  rtl::QueueRandom(0.5);                             // instance ID
  for (int i = 0; i < 3; ++i) rtl::QueueRandom(0.3); // scale
  rtl::QueueRandom(0.4);                             // name
  rtl::QueueRandom(0.41);                            // emitter ID
  for (int i = 0; i < 5; ++i) rtl::QueueRandom(0.5); // velocity 0, spin 0
  rtl::QueueRandom(0.0);                             // life 1
  Spawn(2);
  auto& d = dynamic_cast<TTARNFX_Derbis&>(Last());
  const int32_t meshID = d.MeshID;
  EXPECT_FLOAT_EQ(d.LifeTime, 1);
  int frames = 0;
  for (; frames < 200 && Count() > 0; ++frames) {
    Frame(0.125f);
    if (Count() > 0) {
      EXPECT_EQ(d.Emitter()->AliveCount(), 0);
    }
  }
  // Eight steps bring the life to 0, the ninth below it, and the tenth frame frees it.
  EXPECT_EQ(frames, 10);
  EXPECT_EQ(FindMesh(meshID), nullptr);
}

TEST_F(EffectsTest, TrailsFollowUntilFreedAndEveryMatchingTrailActs) {
  const int32_t a = List().AddTrail(kAt, kColour, kColour);
  // One that must stay out of it, its draws queued to count them.
  constexpr size_t kQueued = 64;
  for (size_t i = 0; i < kQueued; ++i) rtl::QueueRandom(double(i + 1) / 128);
  const int32_t other = List().AddTrail(kAt, kColour, kColour);
  const size_t draws = kQueued - rtl::QueuedRandomCount();
  rtl::ClearRandomQueue();
  ASSERT_NE(other, a);
  // Ids are free draws: a third trail draws the first one's, its other draws unlike the last's.
  for (size_t i = 1; i < draws; ++i) rtl::QueueRandom(0.5 + double(i) / 256);
  rtl::QueueRandom((a + 0.5) / 99999);
  ASSERT_EQ(List().AddTrail(kAt, kColour, kColour), a);
  const int32_t e1 = Fx(0).EmitterID, e2 = Fx(2).EmitterID, e3 = Fx(1).EmitterID;

  List().MoveTrail(a, MakeVec3(300, 1, 2));
  EXPECT_TRUE(HasTrailAt(e1, MakeVec3(300, 1, 2)));
  EXPECT_TRUE(HasTrailAt(e2, MakeVec3(300, 1, 2)));
  EXPECT_FALSE(HasTrailAt(e3, MakeVec3(300, 1, 2)));

  Frames(120); // a trail that is not stopped never finishes
  EXPECT_EQ(Count(), 3u);
  EXPECT_GT(FindEmitter(e1)->AliveCount(), 2);

  List().StopTrail(a);
  EXPECT_FALSE(FindEmitter(e1)->Enabled);
  EXPECT_FALSE(FindEmitter(e2)->Enabled);
  EXPECT_TRUE(FindEmitter(e3)->Enabled);
  // Stopped, they keep following until the last particle has died.
  Frames(10);
  List().MoveTrail(a, MakeVec3(400, 0, 0));
  EXPECT_TRUE(HasTrailAt(e1, MakeVec3(400, 0, 0)));
  ASSERT_TRUE(RunUntil([&] { return Count() == 1; }, 200));
  EXPECT_EQ(FindEmitter(e1), nullptr);
  EXPECT_EQ(FindEmitter(e2), nullptr);
  List().MoveTrail(a, MakeVec3(500, 0, 0)); // matches nothing now
  List().StopTrail(a);
  EXPECT_TRUE(FindEmitter(e3)->Enabled);
}

TEST_F(EffectsTest, AfterClearNoTrailIDMatches) {
  const int32_t a = List().AddTrail(kAt, kColour, kColour);
  Spawn(0);
  Spawn(2);
  const int emitters = Engine->ParticleEngine->Count();
  const int meshes = Engine->Geometry->MeshList->InfoCount();
  List().Clear();
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(Engine->ParticleEngine->Count(), emitters - 4);
  EXPECT_EQ(Engine->Geometry->MeshList->InfoCount(), meshes - 1);
  List().MoveTrail(a, kAt);
  List().StopTrail(a);
  Frame();
}

TEST_F(EffectsTest, EightTrailsStartedInOneTickGetTheirOwnIDs) {
  std::set<int32_t> ids;
  for (int i = 0; i < 8; ++i) ids.insert(List().AddTrail(kAt, kColour, kColour));
  // Each id is a free draw from 99999, so one pair may meet by chance (about once in 3600
  // salvos); seeds that follow the clock alone gave one id to the whole salvo.
  EXPECT_GE(ids.size(), 7u);
  for (int32_t id : ids) {
    EXPECT_GE(id, 0);
    EXPECT_LT(id, 99999);
  }

  // Emitters made back to back leave the generator at different seeds.
  std::set<uint32_t> seeds;
  for (int i = 0; i < 8; ++i) {
    Engine->ParticleEngine->AddEmitter("Seed" + std::to_string(i));
    seeds.insert(rtl::GetRandSeed());
  }
  EXPECT_EQ(seeds.size(), 8u);
}

TEST_F(EffectsTest, ATakenNameIsDrawnAgainAndAllTakenFinishesAtOnce) {
  ASSERT_GE(Engine->ParticleEngine->AddEmitter("Expl499999"), 0);
  rtl::QueueRandom(0.5);  // Expl499999: taken
  rtl::QueueRandom(0.25); // Expl249999
  Spawn(7);
  EXPECT_EQ(Last().Emitter()->Name, "Expl249999");
  EXPECT_EQ(Last().Emitter()->AliveCount(), 1);

  List().Clear();
  for (int i = 0; i < 20; ++i) rtl::QueueRandom(0.5);
  Spawn(3);
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(Last().Emitter(), nullptr);
  EXPECT_TRUE(Last().IsFinished());
  EXPECT_TRUE(sounds.empty());
  rtl::ClearRandomQueue();
  const int32_t t = List().AddTrail(kAt, kColour, kColour);
  Fx(1).FreeEmitter(); // a trail whose emitter has gone
  List().MoveTrail(t, kAt);
  List().StopTrail(t);
  Frame();
  EXPECT_EQ(Count(), 0u);
}

TEST_F(EffectsTest, AClearedSceneLeavesTheEffectsNothingToUse) {
  for (const KindWant& w : kKinds) Spawn(w.Kind);
  const int32_t trail = List().AddTrail(kAt, kColour, kColour);
  Frames(5);
  Engine->Clear(); // as a level script may do
  List().MoveTrail(trail, kAt);
  List().StopTrail(trail);
  Frames(2);
  EXPECT_EQ(Count(), 0u); // debris too: its mesh has gone, nothing is left to fly
  // Nor do the effects or the trail put anything back into the cleared scene.
  EXPECT_EQ(EmitterNames(), std::vector<std::string>{});
  EXPECT_EQ(Engine->Geometry->MeshList->InfoCount(), 0);
}

TEST_F(EffectsTest, AMapLoadWithLiveEffectsAndTrails) {
  std::vector<int32_t> trails;
  for (int i = 0; i < 4; ++i) trails.push_back(List().AddTrail(kAt, kColour, kColour));
  for (const KindWant& w : kKinds) Spawn(w.Kind);
  Frames(3);
  Load("Maps\\Test.map");
  EXPECT_EQ(Count(), 0u);
  const std::vector<std::string> level = EmitterNames(); // the ship's exhaust
  const int32_t meshes = Engine->Geometry->MeshList->InfoCount();
  for (int32_t t : trails) {
    List().MoveTrail(t, kAt);
    List().StopTrail(t);
  }
  for (const KindWant& w : kKinds) Spawn(w.Kind);
  Frames(30);
  ASSERT_GT(Count(), 0u);
  List().Clear();
  // Every emitter and debris mesh the effects made in the new map has gone with them.
  EXPECT_EQ(EmitterNames(), level);
  EXPECT_EQ(Engine->Geometry->MeshList->InfoCount(), meshes);
}

// The trail table against a multimap through adds under shared and colliding ids and removals
// from anywhere in the probe runs, by id and without it.
TEST(TrailTable, AgreesWithAMultimap) {
  std::vector<std::unique_ptr<TTARNFX_ParticleBeam>> trails;
  for (int i = 0; i < 300; ++i) trails.push_back(std::make_unique<TTARNFX_ParticleBeam>());
  TTARN_TrailTable table;
  std::multimap<int32_t, TTARNFX_ParticleBeam*> ref;
  auto same = [&](int step) {
    for (int32_t id = -2; id < 70; ++id) {
      std::multiset<TTARNFX_ParticleBeam*> got, want;
      table.ForEach(id * 1024, [&](TTARNFX_ParticleBeam* t) { got.insert(t); });
      for (auto [it, end] = ref.equal_range(id * 1024); it != end; ++it) want.insert(it->second);
      ASSERT_EQ(got, want) << step << " " << id;
    }
  };
  rtl::RandSeed(9);
  size_t next = 0;
  for (int step = 0; step < 900; ++step) {
    if (next < trails.size() && (ref.empty() || rtl::Random(3) != 0)) {
      const int32_t id = (rtl::Random(60) - 1) * 1024; // a few ids, many sharing a home slot
      table.Add(id, trails[next].get());
      ref.emplace(id, trails[next++].get());
    } else if (!ref.empty()) {
      auto it = std::next(ref.begin(), rtl::Random(int32_t(ref.size())));
      if (step % 5 == 0) {
        table.RemoveEverywhere(it->second);
      } else {
        EXPECT_TRUE(table.Remove(it->first, it->second));
        EXPECT_FALSE(table.Remove(it->first + 1024, it->second)) << "held under another id";
      }
      ref.erase(it);
    }
    if (step % 30 == 0) same(step);
  }
  same(-1);
  table.Clear();
  ref.clear();
  same(-2);
}

} // namespace
