// The enemy list and the six regular enemies through the game harness.
#include <cmath>
#include <functional>
#include <limits>

#include "game/EnemyAstroid.h"
#include "game/EnemyDestroyers.h"
#include "game/EnemyFighters.h"
#include "game/Projectiles.h"
#include "platform/rtl/random.h"
#include "tests/game/combat_fixture.h"

namespace {

constexpr float kPi = 3.14159265358979f;

class EnemiesTest : public CombatTest {
protected:
  // Makes one enemy of the kind and clears it again, so its mesh file is loaded already.
  void PrimeEnemy(const std::string& kind) {
    AddEnemy(kind, {});
    game->Enemies->Clear();
  }
  // Runs the enemy list alone with a fixed step for the given seconds and returns the times of
  // the shots fired meanwhile (one entry per Fire).
  std::vector<float> ShotTimes(float seconds, float dt = 0.01f) {
    shots.clear();
    std::vector<float> times;
    float t = 0;
    for (int i = 0; i < int(std::lround(seconds / dt)); ++i) {
      const size_t before = shots.size();
      t += dt;
      game->Enemies->Update(dt);
      for (size_t s = before; s < shots.size(); ++s) times.push_back(t);
    }
    return times;
  }
  static void ExpectTimes(const std::vector<float>& got, const std::vector<float>& want,
                          float dt = 0.01f) {
    ASSERT_EQ(got.size(), want.size());
    // Each wait ends in the first frame past it, so every shot may lag one frame more.
    for (size_t i = 0; i < want.size(); ++i)
      EXPECT_NEAR(got[i], want[i], dt * float(i + 1) + 1e-3f) << "shot " << i;
  }
};

TEST(EnemyHitSphere, WithinRadiusAnswersAsTheDistanceDoes) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  const float big = std::numeric_limits<float>::max(), tiny = 1e-30f;
  struct Case {
    TVec3 a, b;
    float r;
  } cases[] = {
      {{0, 0, 0}, {3, 4, 0}, 5},           {{0, 0, 0}, {3, 4, 0}, 5.0001f},
      {{0, 0, 0}, {10, 0, 0}, 5},          {{0, 0, 0}, {10.0001f, 0, 0}, 5},
      {{0, 0, 0}, {9.9999f, 0, 0}, 5},     {{1e30f, 0, 0}, {-1e30f, 0, 0}, 1e30f},
      {{big, 0, 0}, {-big, 0, 0}, big},    {{big, 0, 0}, {-big, 0, 0}, inf},
      {{0, 0, 0}, {1, 0, 0}, -1},          {{0, 0, 0}, {0, 0, 0}, 0},
      {{0, 0, 0}, {0, 0, 0}, -0.0f},       {{0, 0, 0}, {tiny, 0, 0}, tiny / 4},
      {{0, 0, 0}, {3 * tiny, 0, 0}, tiny}, {{0, 0, 0}, {1e-16f, 0, 0}, 1e-17f},
      {{nan, 0, 0}, {0, 0, 0}, 5},         {{0, 0, 0}, {1, 0, 0}, nan},
      {{inf, 0, 0}, {0, 0, 0}, 5},         {{inf, 0, 0}, {0, 0, 0}, inf},
      {{0, inf, 0}, {0, inf, 0}, 5},       {{0, 0, -inf}, {0, 0, inf}, inf},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WithinRadius(c.a, c.b, c.r), Vec3Distance(c.a, c.b) < c.r)
        << c.a.x << " " << c.b.x << " " << c.r;
  rtl::RandSeed(11);
  for (int i = 0; i < 20000; ++i) {
    auto v = [] { return float(rtl::RandomReal() * 400 - 200); };
    const TVec3 a = MakeVec3(v(), v(), v()), b = MakeVec3(v(), v(), v());
    const float r = float(rtl::RandomReal() * 120);
    ASSERT_EQ(WithinRadius(a, b, r), Vec3Distance(a, b) < r) << i;
  }
}

TEST_F(EnemiesTest, ShotsClearlyOutsideAHitBoundNeverHit) {
  // The collision pass passes over a shot clearly outside an enemy's bound without asking the
  // enemy: every kind's hit test must agree. Kinds with a single sphere give one.
  const char* kinds[] = {"drone",         "jetfighter", "sharkfighter", "astroid",  "destroyer",
                         "armydestroyer", "bossufo",    "bossuboot",    "bossrobot"};
  int bounded = 0, skipped = 0, hits = 0;
  for (const char* kind : kinds) {
    TDefaultEnemy* e = AddEnemy(kind, MakeVec3(100, 20, 0));
    ASSERT_NE(e, nullptr) << kind;
    TVec3 centre;
    float radius = 0;
    if (!e->HitBound(centre, radius)) continue;
    ++bounded;
    EXPECT_EQ(radius, e->Radius) << kind;
    for (float dx = -4; dx <= 4; dx += 0.25f)
      for (float dy = -4; dy <= 4; dy += 0.5f)
        for (float dz : {-3.0f, -1.9f, 0.0f, 2.1f}) {
          const TVec3 pos =
              MakeVec3(centre.x + dx * radius, centre.y + dy * radius, centre.z + dz * radius);
          const bool hit = e->HitTest(pos, 0);
          hits += hit;
          const bool outside = ClearlyOutside(centre, pos, radius);
          const TEnemySphere sphere = TEnemySphere::Of(*e);
          ASSERT_EQ(TEnemySphereBlock::Of(&sphere, 1).NotClearlyOutside(pos), outside ? 14u : 15u)
              << kind << " " << dx << " " << dy << " " << dz;
          if (!outside) continue;
          ++skipped;
          EXPECT_FALSE(hit) << kind << " " << dx << " " << dy << " " << dz;
        }
    game->Enemies->Clear();
  }
  EXPECT_EQ(bounded, 5);
  EXPECT_GT(skipped, 1000);
  EXPECT_GT(hits, 100);
  // A body that has gone gives no bound, and the pass's sphere then passes over nothing.
  TDefaultEnemy* e = AddEnemy("drone", MakeVec3(0, 0, 0));
  e->RemoveMesh();
  TVec3 centre;
  float radius = 0;
  EXPECT_FALSE(e->HitBound(centre, radius));
  const TEnemySphere gone = TEnemySphere::Of(*e);
  EXPECT_EQ(TEnemySphereBlock::Of(&gone, 1).NotClearlyOutside(MakeVec3(1e6f, 0, 0)) & 1, 1u);
}

// The pass's four-lane test against the scalar one where they could part: signed zeros,
// a zero or NaN radius, far and infinite distances, and NaN positions. Each sphere sits in
// every lane of a block in turn, beside spheres that are far away or not there.
TEST(EnemySphere, ClearlyOutsideAgreesWithTheScalarTest) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float values[] = {0.0f,    -0.0f, 1e-16f, 1e-15f, 2e-15f, 1,  2,
                          2.0001f, -3,    1e30f,  inf,    -inf,   nan};
  const float radii[] = {0, 1, 1e-16f, 1e30f, inf, nan};
  const TEnemySphere far{MakeVec3(1e6f, 1e6f, 1e6f), 2, nullptr};
  for (float r : radii)
    for (float x : values)
      for (float y : {0.0f, 5.0f, nan}) {
        const TVec3 centre = MakeVec3(0, 0, 0), pos = MakeVec3(x, y, -x);
        const unsigned want = ClearlyOutside(centre, pos, r) ? 0 : 1;
        for (size_t lane = 0; lane < 4; ++lane) {
          TEnemySphere four[4] = {far, far, far, far};
          four[lane] = {centre, 2 * r, nullptr};
          const unsigned near = TEnemySphereBlock::Of(four, 4).NotClearlyOutside(pos);
          const unsigned farNear = ClearlyOutside(far.Centre, pos, 1) ? 0 : 1;
          for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ((near >> k) & 1, k == lane ? want : farNear) << r << " " << x << " " << y;
        }
        // Lanes past the spheres given are never clearly outside.
        const TEnemySphere one{centre, 2 * r, nullptr};
        EXPECT_EQ(TEnemySphereBlock::Of(&one, 1).NotClearlyOutside(pos), want | 14u);
      }
}

TEST_F(EnemiesTest, KindNamesInAnyCase) {
  struct Row {
    const char* Name;
    std::function<bool(TDefaultEnemy*)> IsKind;
  } rows[] = {
      {"drone", [](TDefaultEnemy* e) { return dynamic_cast<TEnemy_Drone*>(e); }},
      {"DRONE", [](TDefaultEnemy* e) { return dynamic_cast<TEnemy_Drone*>(e); }},
      {"JetFighter", [](TDefaultEnemy* e) { return dynamic_cast<TEnemy_JetFighter*>(e); }},
      {"destroyer", [](TDefaultEnemy* e) { return dynamic_cast<TEnemy_Destroyer*>(e); }},
      {"ArmyDestroyer", [](TDefaultEnemy* e) { return dynamic_cast<TEnemy_ArmyDestroyer*>(e); }},
      {"Astroid", [](TDefaultEnemy* e) { return dynamic_cast<TEnemy_Astroid*>(e); }},
      {"aSTROID", [](TDefaultEnemy* e) { return dynamic_cast<TEnemy_Astroid*>(e); }},
      {"sharkfighter", [](TDefaultEnemy* e) { return dynamic_cast<TEnemy_SharkFighter*>(e); }},
      {"asteroid", nullptr},
      {"drone ", nullptr},
      {"jet fighter", nullptr},
      {"", nullptr},
  };
  for (const Row& r : rows) {
    TDefaultEnemy* e = AddEnemy(r.Name, MakeVec3(120, -40, 7));
    if (!r.IsKind) {
      EXPECT_EQ(e, nullptr) << r.Name;
      continue;
    }
    ASSERT_NE(e, nullptr) << r.Name;
    EXPECT_TRUE(r.IsKind(e)) << r.Name;
    ASSERT_NE(e->Mesh(), nullptr);
    EXPECT_EQ(e->Mesh()->Name.rfind("Enemy", 0), 0u);
    EXPECT_FLOAT_EQ(e->Mesh()->Pos.x, 120); // the body stands at the marker
    EXPECT_FLOAT_EQ(e->Mesh()->Pos.y, -40);
    EXPECT_FLOAT_EQ(e->Mesh()->Pos.z, 7);
  }
  EXPECT_EQ(game->Enemies->Items.size(), 8u);
}

TEST_F(EnemiesTest, KindTable) {
  struct Row {
    const char* Name;
    const char* Mesh;
    const char* Texture;
    float Scale;
    TVec3 Rot;
    float Radius, Health;
    int32_t Bounty;
  } rows[] = {
      {"drone", "meshes\\Drone.mesh", "Textures\\Enemys\\Drone.jpg", 1, {0, 0, 0}, 30, 15, 400},
      {"jetfighter",
       "meshes\\Enemy1.mesh",
       "Textures\\Enemys\\Enemy1.jpg",
       1.4f,
       {0, 0, 0},
       30,
       20,
       800},
      {"sharkfighter",
       "Meshes\\Sharkfighter.mesh",
       "Textures\\Enemys\\sharkfighterskin.jpg",
       0.4f,
       {-kPi / 2, -kPi / 2, 0},
       50,
       30,
       500},
      {"destroyer",
       "meshes\\Destroyer.mesh",
       "Textures\\Enemys\\Destroyer.jpg",
       1,
       {0, -kPi / 2, kPi},
       50,
       150,
       1500},
      {"armydestroyer",
       "meshes\\ArmyDestroyer.mesh",
       "Textures\\Enemys\\ArmyDestroyer.jpg",
       1,
       {0, -kPi / 2, kPi},
       40,
       250,
       2000},
  };
  for (const Row& r : rows) {
    TDefaultEnemy* e = AddEnemy(r.Name, {});
    ASSERT_NE(e, nullptr) << r.Name;
    TVessa3D_MeshInfo& m = *e->Mesh();
    EXPECT_EQ(m.MeshFile, r.Mesh) << r.Name;
    EXPECT_EQ(m.TextureName, r.Texture) << r.Name;
    EXPECT_FLOAT_EQ(m.Scale.x, r.Scale) << r.Name;
    EXPECT_FLOAT_EQ(m.Scale.z, r.Scale) << r.Name;
    EXPECT_FLOAT_EQ(m.Rot.x, r.Rot.x) << r.Name;
    EXPECT_FLOAT_EQ(m.Rot.y, r.Rot.y) << r.Name;
    EXPECT_FLOAT_EQ(m.Rot.z, r.Rot.z) << r.Name;
    EXPECT_FLOAT_EQ(e->Radius, r.Radius) << r.Name;
    EXPECT_FLOAT_EQ(e->Health, r.Health) << r.Name;
    EXPECT_EQ(e->Bounty, r.Bounty) << r.Name;
    EXPECT_EQ(e->PickupKind, 0) << r.Name;
    EXPECT_FALSE(e->Active) << r.Name;
  }
}

TEST_F(EnemiesTest, MarkerVariables) {
  struct Row {
    const char* Movement;
    const char* Pickup;
    int MovementValue, PickupValue;
  } rows[] = {{"up", "puhealth", 1, 1},    {"DOWN", "PuMoney", 2, 2}, {"Left", "purockets", 3, 3},
              {"right", "pu_money", 4, 0}, {"sideways", "", 0, 0},    {nullptr, nullptr, 0, 0}};
  for (const Row& r : rows) {
    for (const char* kind : {"drone", "jetfighter", "sharkfighter"}) {
      std::vector<std::pair<std::string, std::string>> vars;
      if (r.Movement) vars.push_back({"MOVEMENT", r.Movement});
      if (r.Pickup) vars.push_back({"pickup", r.Pickup});
      auto* e = dynamic_cast<TFighterEnemy*>(AddEnemy(kind, {}, vars));
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->Movement, r.MovementValue) << kind << " " << (r.Movement ? r.Movement : "-");
      EXPECT_EQ(e->PickupKind, r.PickupValue) << kind << " " << (r.Pickup ? r.Pickup : "-");
    }
  }
  for (const char* kind : {"astroid", "destroyer", "armydestroyer"})
    EXPECT_EQ(AddEnemy(kind, {}, {{"Pickup", "PUROCKETS"}})->PickupKind, 3) << kind;
}

TEST_F(EnemiesTest, DamageKillsOnlyBelowZeroAndPaysInTheKillFrame) {
  TDefaultEnemy* a = AddEnemy("drone", {});
  TDefaultEnemy* b = AddEnemy("drone", {});
  TDefaultEnemy* c = AddEnemy("drone", {});
  const int32_t money = game->Player->Money;
  TEnemyList& list = *game->Enemies;
  EXPECT_FALSE(list.Damage(*b, 15)); // exactly 0 does not kill
  EXPECT_FLOAT_EQ(b->Health, 0);
  EXPECT_EQ(list.Items.size(), 3u);
  const int32_t meshes = Engine->Geometry->MeshList->InfoCount();
  const int32_t bodyID = b->MeshID;
  EXPECT_TRUE(list.Damage(*b, 0.001f)); // any more does
  EXPECT_EQ(game->Player->Money, money + 400);
  ASSERT_EQ(list.Items.size(), 2u);
  EXPECT_EQ(list.Items[0].get(), a);
  EXPECT_EQ(list.Items[1].get(), c);
  EXPECT_EQ(FindMesh(bodyID), nullptr);
  // The body went; the bonus item and effects may have placed meshes of their own.
  EXPECT_GE(Engine->Geometry->MeshList->InfoCount(), meshes - 1);

  // Clear: meshes go, no death effects, no bounty.
  spawns.clear();
  list.Clear();
  EXPECT_TRUE(list.Items.empty());
  EXPECT_TRUE(spawns.empty());
  EXPECT_EQ(game->Player->Money, money + 400);
}

TEST_F(EnemiesTest, CrashTestUsesTheEnemysOwnSphereEveryFrame) {
  struct Row {
    const char* Kind;
    TVec3 Offset;
    bool Crashes;
  } rows[] = {{"drone", {29.9f, 0, 0}, true},      {"drone", {0, 30, 0}, false},
              {"astroid", {0, 0, 0}, true},        {"destroyer", {0, 0, 49.9f}, true},
              {"destroyer", {0, -50, 0}, false},   {"armydestroyer", {0, 0, 0}, true},
              {"armydestroyer", {0, 0, 70}, false}};
  const float dt = 1e-4f; // so the enemies barely move
  for (const Row& r : rows) {
    StartMarkerLevel({});
    game->Player->Health = 75;
    sounds.clear();
    TDefaultEnemy* e = AddEnemy(r.Kind, r.Offset);
    const float health = e->Health;
    game->Enemies->Update(dt); // a killed one is gone: e is read only if it survives
    EXPECT_EQ(Played("crash"), r.Crashes ? 1 : 0) << r.Kind;
    EXPECT_FLOAT_EQ(game->Player->Health, r.Crashes ? 70 : 75) << r.Kind;
    if (r.Crashes && health > 20) {
      EXPECT_FLOAT_EQ(e->Health, health - 20) << r.Kind;
    }
  }

  // A drone (health 15) dies in the first frame of contact; a destroyer takes 20 a frame and
  // deals 5 a frame.
  StartMarkerLevel({});
  game->Player->Health = 75;
  AddEnemy("drone", {});
  const int32_t money = game->Player->Money;
  game->Enemies->Update(dt);
  EXPECT_TRUE(game->Enemies->Items.empty());
  EXPECT_EQ(game->Player->Money, money + 400);
  TDefaultEnemy* d = AddEnemy("destroyer", {});
  for (int i = 1; i <= 3; ++i) {
    game->Enemies->Update(dt);
    EXPECT_FLOAT_EQ(d->Health, 150 - 20.0f * float(i));
    EXPECT_FLOAT_EQ(game->Player->Health, 70 - 5.0f * float(i));
  }

  // Paused, the per-frame crash stands still; an inactive enemy is never crash-tested.
  form->TimeScale = 0.00001f;
  game->Enemies->Update(dt);
  EXPECT_FLOAT_EQ(d->Health, 90);
  form->TimeScale = 1;
  ShipMesh().Pos.x = 3000;
  d->Mesh()->Pos.x = 3000; // far ahead of the camera
  game->Enemies->Update(dt);
  EXPECT_FALSE(d->Active);
  EXPECT_FLOAT_EQ(d->Health, 90);
}

TEST_F(EnemiesTest, DroneFiresOnItsScheduleOnlyWhileActive) {
  Prime(1);
  PrimeEnemy("drone");
  for (int r : {0, 9}) {
    game->Enemies->Clear();
    SetCameraX(0);
    DrawMeshPlacement();
    Draw(r, 10);         // first shot after 0.5 + 0.3 r
    Draw(0, 9999);       // the wobble's phase
    DrawMeshPlacement(); // the first laser
    Draw(3, 10);         // then 0.25 + 0.9
    DrawMeshPlacement();
    Draw(9, 10); // then 0.25 + 2.7
    // Far ahead it is frozen: no move, no countdown, no shot, until camX + 410 > x.
    TDefaultEnemy* e = AddEnemy("drone", MakeVec3(410, 100, 0)); // above the ship: no crash
    EXPECT_TRUE(ShotTimes(5).empty());
    EXPECT_FALSE(e->Active);
    EXPECT_FLOAT_EQ(e->Mesh()->Pos.x, 410);
    SetCameraX(0.01f);
    const float first = 0.5f + 0.3f * float(r);
    ExpectTimes(ShotTimes(first + 1.15f + 2.95f + 0.1f), {first, first + 1.15f, first + 4.1f});
    EXPECT_TRUE(e->Active);
    ASSERT_FALSE(shots.empty());
    EXPECT_EQ(shots[0].Kind, 1);
    EXPECT_EQ(shots[0].Owner, 1);
    EXPECT_FLOAT_EQ(shots[0].Dir.x, -0.4f);
    EXPECT_FLOAT_EQ(shots[0].Pos.z, 0); // from the body
  }
}

TEST_F(EnemiesTest, JetFighterFiresPairsOfVolleys) {
  TDefaultEnemy* e = AddEnemy("jetfighter", MakeVec3(300, 100, 0));
  const std::vector<float> t = ShotTimes(4);
  // Two lasers side by side per volley: 0.5 s, 0.2 s later, then 1.5 s to the next pair.
  ExpectTimes(t, {0.5f, 0.5f, 0.7f, 0.7f, 2.2f, 2.2f, 2.4f, 2.4f, 3.9f, 3.9f});
  ASSERT_EQ(shots.size(), 10u);
  EXPECT_FLOAT_EQ(shots[0].Pos.z - shots[1].Pos.z, 30);
  EXPECT_FLOAT_EQ(shots[0].Pos.z, 15);
  EXPECT_FLOAT_EQ(shots[0].Pos.y, 100);
  // Toward -x at 100 per second.
  EXPECT_NEAR(e->Mesh()->Pos.x, 300 - 400, 0.1);
}

TEST_F(EnemiesTest, SharkFighterTimingAndNoWobble) {
  Prime(1);
  PrimeEnemy("sharkfighter");
  DrawMeshPlacement();
  Draw(4, 5); // first after 0.5 + 1.2
  DrawMeshPlacement();
  Draw(1, 2); // then 0.55
  DrawMeshPlacement();
  Draw(0, 2); // then 0.25
  TDefaultEnemy* e = AddEnemy("sharkfighter", MakeVec3(300, 100, 0));
  ExpectTimes(ShotTimes(2.6f), {1.7f, 2.25f, 2.5f});
  EXPECT_FLOAT_EQ(e->Mesh()->Rot.x, -kPi / 2); // its rotation stays as made
  EXPECT_FLOAT_EQ(e->Mesh()->Rot.y, -kPi / 2);
  EXPECT_NEAR(e->Mesh()->Pos.x, 300 - 120 * 2.6f, 0.1);
}

TEST_F(EnemiesTest, FightersWobbleAndVeerNearTheCamera) {
  PrimeEnemy("drone");
  DrawMeshPlacement();
  Draw(9, 10);
  Draw(0, 9999); // phase 0
  auto* e =
      dynamic_cast<TFighterEnemy*>(AddEnemy("drone", MakeVec3(300, 0, 0), {{"movement", "up"}}));
  game->Enemies->Update(0.01f);
  EXPECT_FLOAT_EQ(e->Mesh()->Rot.y, -kPi / 2);
  EXPECT_FLOAT_EQ(e->Mesh()->Rot.z, kPi);
  EXPECT_FLOAT_EQ(e->BobPhase, kPi * 0.01f);
  game->Enemies->Update(0.5f - 0.01f);
  EXPECT_NEAR(e->Mesh()->Rot.y, std::sin(kPi * 0.01f) / 3 - kPi / 2, 1e-5);
  // It climbs only once less than 150 ahead of the camera's x.
  while (e->Mesh()->Pos.x >= 150) {
    EXPECT_FLOAT_EQ(e->Mesh()->Pos.y, 0);
    game->Enemies->Update(0.01f);
  }
  EXPECT_NEAR(e->Mesh()->Pos.y, 0.75f, 1e-4);
  struct Row {
    const char* Movement;
    TVec3 Step; // per second
  } rows[] = {{"down", {0, -75, 0}}, {"left", {0, 0, 75}}, {"right", {0, 0, -75}}, {"", {0, 0, 0}}};
  for (const Row& r : rows) {
    TDefaultEnemy* f = AddEnemy("jetfighter", MakeVec3(100, 0, 0), {{"movement", r.Movement}});
    const TVec3 before = f->Mesh()->Pos;
    f->Update(0.1f);
    EXPECT_NEAR(f->Mesh()->Pos.x - before.x, -10, 1e-4) << r.Movement;
    EXPECT_NEAR(f->Mesh()->Pos.y - before.y, r.Step.y * 0.1f, 1e-4) << r.Movement;
    EXPECT_NEAR(f->Mesh()->Pos.z - before.z, r.Step.z * 0.1f, 1e-4) << r.Movement;
  }
}

TEST_F(EnemiesTest, AsteroidSizeRule) {
  PrimeEnemy("astroid");
  struct Row {
    int Draw;
    float Scale, Radius, Health;
    int32_t Bounty;
  } rows[] = {{39, 1.19f, 71.4f, 119, 600},
              {20, 1.0f, 60, 100, 500},
              {21, 1.01f, 60.6f, 101, 600},
              {0, 0.8f, 48, 80, 500}};
  for (const Row& r : rows) {
    game->Enemies->Clear();
    DrawMeshPlacement();
    Draw(10, 100); // rotation x, y, z
    Draw(20, 100);
    Draw(99, 100);
    Draw(0, 100); // spin x, y
    Draw(75, 100);
    Draw(r.Draw, 40);
    auto* a = dynamic_cast<TEnemy_Astroid*>(AddEnemy("astroid", MakeVec3(0, 0, 0)));
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(a->Mesh()->Scale.x, r.Scale, 1e-5) << r.Draw;
    EXPECT_NEAR(a->Radius, r.Radius, 1e-4) << r.Draw;
    EXPECT_NEAR(a->Health, r.Health, 1e-4) << r.Draw;
    EXPECT_EQ(a->Bounty, r.Bounty) << r.Draw;
    EXPECT_NEAR(a->Mesh()->Rot.x, 0.1f, 1e-6);
    EXPECT_NEAR(a->Mesh()->Rot.y, 0.2f, 1e-6);
    EXPECT_NEAR(a->Mesh()->Rot.z, 0.99f, 1e-6);
    EXPECT_NEAR(a->SpinX, -0.5f, 1e-6);
    EXPECT_NEAR(a->SpinY, 0.25f, 1e-6);
    // In view with a margin of twice its radius; it spins while active and never moves.
    a->Mesh()->Pos.x = 320 + 2 * a->Radius;
    a->Update(1);
    EXPECT_FALSE(a->Active);
    EXPECT_NEAR(a->Mesh()->Rot.x, 0.1f, 1e-6);
    a->Mesh()->Pos.x -= 0.1f;
    a->Update(1);
    EXPECT_TRUE(a->Active);
    EXPECT_NEAR(a->Mesh()->Rot.x, -0.4f, 1e-5);
    EXPECT_NEAR(a->Mesh()->Rot.y, 0.45f, 1e-5);
    EXPECT_NEAR(a->Mesh()->Pos.x, 320 + 2 * a->Radius - 0.1f, 1e-4);
  }
}

TEST_F(EnemiesTest, DeathEffectsByDetail) {
  for (int detail : {0, 2}) {
    for (const char* kind : {"drone", "jetfighter", "sharkfighter", "astroid"}) {
      game->Detail = detail;
      TDefaultEnemy* e = AddEnemy(kind, MakeVec3(100, 20, 0), {{"Pickup", "pumoney"}});
      spawns.clear();
      ASSERT_TRUE(game->Enemies->Damage(*e, 1000));
      const std::vector<Spawn> s = Spawns();
      ASSERT_GE(s.size(), 2u);
      // The bonus item's appearance, then the explosion, then the debris above detail 0.
      EXPECT_EQ(s[0].Kind, 8) << kind;
      EXPECT_EQ(s[1].Kind, 0) << kind;
      EXPECT_FLOAT_EQ(s[1].Pos.y, 20);
      const int debris = SpawnCount(2);
      EXPECT_EQ(int(s.size()), 2 + debris) << kind;
      if (detail == 0)
        EXPECT_EQ(debris, 0) << kind;
      else
        EXPECT_TRUE(debris >= 2 && debris <= 4) << kind << " " << debris;
      ASSERT_FALSE(game->Pickups->Items.empty());
      EXPECT_EQ(game->Pickups->Items.back()->Kind, 2);
    }
  }
}

TEST_F(EnemiesTest, DestroyerFiresFourRocketsAndTrailsItsWake) {
  auto* d = AddKind<TEnemy_Destroyer>("destroyer", MakeVec3(300, 10, 0));
  ASSERT_NE(d, nullptr);
  TVessa3D_ParticleEmitter* wake = FindEmitter(d->EmitterID);
  ASSERT_NE(wake, nullptr);
  EXPECT_EQ(wake->Name.rfind("DestroyerEmitter", 0), 0u);
  EXPECT_EQ(wake->GetMaxParticles(), 25);
  EXPECT_EQ(wake->TextureName, "Textures\\particles\\Flare.jpg");
  EXPECT_FLOAT_EQ(wake->SpawnInterval, 0.015f);
  EXPECT_FLOAT_EQ(wake->MaxScaleVelocity.x, 50);
  EXPECT_FLOAT_EQ(wake->BeginColor.g, 150);
  EXPECT_TRUE(wake->Enabled);

  ExpectTimes(ShotTimes(6), {1.0f, 1.5f, 2.0f, 2.5f});
  const TVec3 muzzles[4] = {{0, -1, 37}, {0, -1, -37}, {0, -11, 32}, {0, -11, -32}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(shots[size_t(i)].Kind, 4);
    EXPECT_EQ(shots[size_t(i)].Owner, 1);
    EXPECT_FLOAT_EQ(shots[size_t(i)].Dir.x, -400);
    EXPECT_NEAR(shots[size_t(i)].Pos.y, 10 + muzzles[i].y, 1e-4);
    EXPECT_FLOAT_EQ(shots[size_t(i)].Pos.z, muzzles[i].z);
  }
  EXPECT_EQ(d->RocketCount, 4);
  // Ten units per second toward -x; the wake 100 behind the hull and 8 below.
  const TVec3 hull = d->Mesh()->Pos;
  EXPECT_NEAR(hull.x, 300 - 60, 0.05);
  d->Update(0);
  EXPECT_FLOAT_EQ(wake->Pos.x, hull.x + 100);
  EXPECT_FLOAT_EQ(wake->Pos.y, hull.y - 8);
}

TEST_F(EnemiesTest, DestroyerWithoutAFreeWakeNameSailsWithoutAWake) {
  PrimeEnemy("destroyer");
  AddGameEmitter("DestroyerEmitter5");
  DrawMeshPlacement();
  for (int i = 0; i < 8; ++i) Draw(5, 9999); // the name is taken at every draw
  auto* d = AddKind<TEnemy_Destroyer>("destroyer", MakeVec3(300, 0, 0));
  EXPECT_EQ(d->EmitterID, -1);
  ShotTimes(1.1f);
  EXPECT_EQ(shots.size(), 1u); // it still sails and fires
  EXPECT_FALSE(game->Enemies->Damage(*d, 1000));
  EXPECT_EQ(d->State, 1);

  DrawMeshPlacement();
  Draw(5, 9999);
  Draw(6, 9999); // the second draw is free
  auto* e = AddKind<TEnemy_Destroyer>("destroyer", MakeVec3(300, 0, 0));
  ASSERT_NE(FindEmitter(e->EmitterID), nullptr);
  EXPECT_EQ(FindEmitter(e->EmitterID)->Name, "DestroyerEmitter6");
}

TEST_F(EnemiesTest, DestroyerSinksDropsItsBonusOnceAndStaysAsAWreck) {
  auto* d = AddKind<TEnemy_Destroyer>("destroyer", MakeVec3(100, 0, 0));
  d->PickupKind = 1;
  const int32_t wake = d->EmitterID;
  const int32_t money = game->Player->Money;
  game->Enemies->Update(0.01f);
  ASSERT_TRUE(d->Active);
  spawns.clear();
  EXPECT_FALSE(game->Enemies->Damage(*d, 151)); // it sinks instead of dying
  ASSERT_EQ(game->Enemies->Items.size(), 1u);
  EXPECT_EQ(d->State, 1);
  EXPECT_EQ(game->Pickups->Items.size(), 1u);
  EXPECT_EQ(FindEmitter(wake), nullptr);
  EXPECT_EQ(d->EmitterID, -1);
  EXPECT_EQ(game->Player->Money, money); // no bounty: it is not destroyed but sinks

  // Still active and hit-testable while it sinks; a hit restarts the second; no second bonus.
  const float dt = 0.01f;
  float t = 0;
  for (int i = 0; i < 50; ++i, t += dt) game->Enemies->Update(dt);
  EXPECT_TRUE(d->Active);
  EXPECT_TRUE(d->HitTest(d->Mesh()->Pos, 0));
  EXPECT_LT(d->Mesh()->Pos.y, 0);
  EXPECT_LT(d->SinkSpeed, 90 * 0.5f + 0.1f);
  EXPECT_FALSE(game->Enemies->Damage(*d, 1));
  EXPECT_FLOAT_EQ(d->SinkTime, 1);
  EXPECT_EQ(game->Pickups->Items.size(), 1u);
  // Blasts every 0.1 s: effect 2 at the hull and effect 0 near it.
  const int blasts = SpawnCount(2);
  EXPECT_GE(blasts, 5);
  EXPECT_LE(blasts, 6);
  EXPECT_GE(SpawnCount(0), blasts);

  const int32_t body = d->MeshID;
  while (d->State != 2 && t < 3) {
    game->Enemies->Update(dt);
    t += dt;
  }
  EXPECT_NEAR(t, 1.5f, 0.02f);
  EXPECT_EQ(FindMesh(body), nullptr);
  EXPECT_EQ(d->Mesh(), nullptr);
  EXPECT_FALSE(d->Active);
  EXPECT_FALSE(d->HitTest({}, 1000));
  // The wreck stays, inactive, and a new mesh that could take the old ID is never touched.
  game->Pickups->Add(1, MakeVec3(50, 0, 0));
  for (int i = 0; i < 10; ++i) game->Enemies->Update(dt);
  EXPECT_EQ(game->Enemies->Items.size(), 1u);
  EXPECT_EQ(game->Player->Money, money);
}

// A destroyer taken off the list (as a level's end or a bench lets it go) takes its wake along,
// and its removal is safe again once hull and wake are gone.
TEST_F(EnemiesTest, DestroyerRemovedDeletesItsWake) {
  auto* d = AddKind<TEnemy_Destroyer>("destroyer", MakeVec3(300, 0, 0));
  const int32_t wake = d->EmitterID, body = d->MeshID;
  ASSERT_NE(FindEmitter(wake), nullptr);
  const size_t emitters = Engine->ParticleEngine->Emitters.size();
  d->RemoveMesh();
  EXPECT_EQ(FindEmitter(wake), nullptr);
  EXPECT_EQ(FindMesh(body), nullptr);
  EXPECT_EQ(d->EmitterID, -1);
  EXPECT_EQ(Engine->ParticleEngine->Emitters.size(), emitters - 1);
  d->RemoveMesh();
  EXPECT_EQ(Engine->ParticleEngine->Emitters.size(), emitters - 1);
}

TEST_F(EnemiesTest, ArmyDestroyerSpheresAndRays) {
  auto* a = AddKind<TEnemy_ArmyDestroyer>("armydestroyer", MakeVec3(100, 100, 0));
  struct Row {
    TVec3 Offset;
    bool Hit;
  } rows[] = {
      {{0, 0, 0}, true}, // 36 from every centre
      {{69.9f, 0, 20}, true}, {{70, 0, 20}, false},    {{-30, 0, -59.9f}, true},
      {{-30, 0, -60}, false}, {{30, 39.9f, 20}, true}, {{30, 40, 20}, false},
      {{0, 50, 0}, false},    {{0, 0, 45}, true}, // 39 from (30, 0, 20)
  };
  for (const Row& r : rows) {
    const TVec3 p = MakeVec3(100 + r.Offset.x, 100 + r.Offset.y, r.Offset.z);
    EXPECT_EQ(a->HitTest(p, 1000), r.Hit) << r.Offset.x << "," << r.Offset.y << "," << r.Offset.z;
  }
  // A boss ray at angle pi from the hull at 1.0 s and then every 0.6 s, each with effect 3.
  spawns.clear();
  ExpectTimes(ShotTimes(2.3f), {1.0f, 1.6f, 2.2f});
  for (const Shot& s : shots) {
    EXPECT_EQ(s.Kind, 5);
    EXPECT_EQ(s.Owner, 1);
    EXPECT_FLOAT_EQ(s.Dir.z, kPi);
  }
  EXPECT_EQ(SpawnKinds(), (std::vector<int>{3, 3, 3}));
  EXPECT_NEAR(a->Mesh()->Pos.x, 100 - 25 * 2.3f, 0.05); // 25 per second
  // Sunk, it is hit by nothing.
  game->Enemies->Damage(*a, 1000);
  for (int i = 0; i < 200 && a->State != 2; ++i) game->Enemies->Update(0.01f);
  EXPECT_EQ(a->State, 2);
  EXPECT_FALSE(a->HitTest(MakeVec3(100, 100, 0), 0));
}

TEST_F(EnemiesTest, MapLoadsAndClearsWithEverythingLive) {
  // Every kind as a marker, shots of every kind in the air, a destroyer sinking: then a new
  // level, and a level script's clear in the middle of one.
  const std::vector<std::string> markers = {
      Marker(200, 0, 0, {"TARN_Enemy=true", "Enemy_Kind=Drone", "Pickup=puhealth"}),
      Marker(250, 50, 0, {"TARN_Enemy=true", "Enemy_Kind=jetfighter", "movement=up"}),
      Marker(300, -50, 0, {"TARN_Enemy=true", "Enemy_Kind=sharkfighter"}),
      Marker(350, 0, 80, {"TARN_Enemy=true", "Enemy_Kind=Astroid", "Pickup=pumoney"}),
      Marker(150, 0, 0, {"TARN_Enemy=true", "Enemy_Kind=destroyer", "Pickup=purockets"}),
      Marker(380, 0, -100, {"TARN_Enemy=true", "Enemy_Kind=armydestroyer"}),
  };
  for (int round = 0; round < 2; ++round) {
    StartMarkerLevel(markers);
    ASSERT_EQ(game->Enemies->Items.size(), 6u);
    Key(app::vk::Space);
    Frames(30);
    for (uint8_t kind = 0; kind <= 9; ++kind) game->Weapons->Fire({100, 0, 0}, {1, 0, 0}, kind, 0);
    for (auto& e : game->Enemies->Items)
      if (auto* d = dynamic_cast<TEnemy_Destroyer*>(e.get())) game->Enemies->Damage(*d, 500);
    Frames(20);
    if (round == 1) {
      Engine->Clear();
      Frames(20);
      // Their bodies were freed with the scene: they read as gone.
      EXPECT_TRUE(game->Weapons->Projectiles.empty());
      for (auto& e : game->Enemies->Items) {
        EXPECT_EQ(e->Mesh(), nullptr);
        EXPECT_FALSE(e->Active);
        EXPECT_FALSE(e->HitTest(MakeVec3(100, 0, 0), 30));
      }
    }
  }
  StartMarkerLevel({});
  EXPECT_TRUE(game->Enemies->Items.empty());
  EXPECT_TRUE(game->Weapons->Projectiles.empty());
  Frames(5);
}

} // namespace
