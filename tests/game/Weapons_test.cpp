// The weapon list and the ten projectile kinds through the game harness.
#include <cmath>

#include "game/EnemyDestroyers.h"
#include "game/EnemyFighters.h"
#include "game/Projectiles.h"
#include "tests/game/combat_fixture.h"

namespace {

constexpr float kPi = 3.14159265358979f;

using WeaponsTest = CombatTest;

void ExpectVec(const TVec3& v, float x, float y, float z, const std::string& what) {
  EXPECT_NEAR(v.x, x, 1e-4) << what;
  EXPECT_NEAR(v.y, y, 1e-4) << what;
  EXPECT_NEAR(v.z, z, 1e-4) << what;
}

TEST_F(WeaponsTest, KindTable) {
  struct Row {
    int Kind;
    int View;
    TVec3 Dir;
    const char* Mesh;
    const char* Texture;
    float Scale;
    TVec3 Rot;
    float Damage, Radius;
    const char* SoundAtFire; // nullptr: none while firing
  };
  // clang-format off
  const Row rows[] = {
      {0, 1, {1, 0, 0},     "meshes\\Laser.mesh",       "Textures\\Weapons\\Laser.vtx",       1,    {kPi, 0, 0},     5,  1, "wp_gun"},
      {1, 1, {-0.4f, 0, 0}, "meshes\\Laser.mesh",       "Textures\\Weapons\\Laser2.vtx",      1,    {0, 0, 0},       5,  1, "wp_gun"},
      {0, 1, {0, 0, 0},     "meshes\\Laser.mesh",       "Textures\\Weapons\\Laser2.vtx",      1,    {0, 0, 0},       5,  1, "wp_gun"},
      // "wp_bomb" is not a sound the game registers: silent.
      {2, 1, {-200, 0, 0},  "meshes\\LavaBall.mesh",    "Textures\\Weapons\\LavaBall.vtx",    2,    {0, 0, 0},       15, 8, nullptr},
      {3, 1, {1, 0, 0},     "meshes\\Rocket.mesh",      "Textures\\Weapons\\Rocket.jpg",      1,    {0, 0, 0},       20, 3, nullptr},
      {3, 1, {0, 0, 0},     "meshes\\Rocket.mesh",      "Textures\\Weapons\\Rocket.jpg",      1,    {kPi, 0, 0},     20, 3, nullptr},
      {3, 0, {-1, 0, 0},    "meshes\\Rocket.mesh",      "Textures\\Weapons\\Rocket.jpg",      1,    {kPi, 0, 0},     20, 3, nullptr},
      {4, 1, {-400, 0, 0},  "meshes\\Rocket.mesh",      "Textures\\Weapons\\Rocket2.jpg",     1.3f, {kPi, 0, 0},     15, 5, "wp_rocket"},
      {4, 1, {0, 0, 0},     "meshes\\Rocket.mesh",      "Textures\\Weapons\\Rocket2.jpg",     1.3f, {0, 0, 0},       15, 5, "wp_rocket"},
      {5, 1, {0, 0, kPi},   "meshes\\Laser.mesh",       "Textures\\Weapons\\Laser3.vtx",      2,    {0, 0, 2 * kPi}, 20, 6, nullptr},
      {6, 1, {1, 0, 0},     "meshes\\MiniRocket.mesh",  "Textures\\Weapons\\DrunkenPod.jpg",  0.4f, {0, 0, 0},       15, 4, nullptr},
      {7, 1, {1, 0, 0},     "meshes\\Rocket.mesh",      "Textures\\Weapons\\Rocket2.jpg",     0.6f, {0, 0, 0},       15, 4, nullptr},
      {8, 1, {1, 0, 0},     "meshes\\TheepotBomb.mesh", "Textures\\Weapons\\TheepotBomb.jpg", 1,    {0, 0, 0},       0,  0, nullptr},
      {9, 1, {0, 0, 0},     "meshes\\Rocket.mesh",      "Textures\\Weapons\\Rocket2.jpg",     4,    {0, 0, kPi / 2}, 25, 6, "wp_rocket"},
  };
  // clang-format on
  for (const Row& r : rows) {
    const std::string what = "kind " + std::to_string(r.Kind) + " dir.x " + std::to_string(r.Dir.x);
    game->ViewMode = uint8_t(r.View);
    sounds.clear();
    TProjectile* p = FireOne(MakeVec3(10, 20, 30), r.Dir, uint8_t(r.Kind), 1);
    ASSERT_NE(p, nullptr) << what;
    TVessa3D_MeshInfo* mesh = p->Mesh();
    ASSERT_NE(mesh, nullptr) << what;
    EXPECT_EQ(mesh->Name.rfind("Projectile", 0), 0u) << what;
    EXPECT_EQ(mesh->MeshFile, r.Mesh) << what;
    EXPECT_EQ(mesh->TextureName, r.Texture) << what;
    ExpectVec(mesh->Pos, 10, 20, 30, what);
    ExpectVec(mesh->Scale, r.Scale, r.Scale, r.Scale, what);
    ExpectVec(mesh->Rot, r.Rot.x, r.Rot.y, r.Rot.z, what);
    EXPECT_FLOAT_EQ(p->Damage, r.Damage) << what;
    EXPECT_FLOAT_EQ(p->Radius, r.Radius) << what;
    EXPECT_EQ(p->Owner, 1) << what;
    if (r.SoundAtFire)
      EXPECT_EQ(sounds, std::vector<std::string>{r.SoundAtFire}) << what;
    else
      EXPECT_TRUE(sounds.empty()) << what;
  }
  // The top-down rocket is a class of its own; kinds above 9 make nothing and are not reported.
  game->ViewMode = 0;
  EXPECT_NE(dynamic_cast<TProjectile_Rocket_TopDown*>(FireOne({}, {1, 0, 0}, 3, 0)), nullptr);
  game->ViewMode = 1;
  EXPECT_NE(dynamic_cast<TProjectile_Rocket_SideView*>(FireOne({}, {1, 0, 0}, 3, 0)), nullptr);
  shots.clear();
  EXPECT_EQ(FireOne({}, {1, 0, 0}, 10, 0), nullptr);
  EXPECT_EQ(FireOne({}, {1, 0, 0}, 255, 0), nullptr);
  EXPECT_TRUE(shots.empty());
}

TEST_F(WeaponsTest, MotionPerKind) {
  // Each kind's motion over one fixed step; the pod and the rockets have tests of their own.
  struct Row {
    int Kind;
    TVec3 Dir;
    TVec3 Start;
    TVec3 After; // position after one move of 0.1 s
  } rows[] = {
      {1, {-0.4f, 0, 0}, {0, 0, 0}, {-36, 0, 0}},    // an enemy laser: 360 per second
      {0, {1, 0, 0}, {0, 0, 0}, {90, 0, 0}},         // a player laser: 900
      {0, {0, 5, 5}, {0, 0, 0}, {0, 0, 0}},          // Dir.x 0: it never moves
      {2, {-200, 50, -10}, {0, 0, 0}, {-20, 5, -1}}, // a lava bomb's Dir is its velocity
      {4, {-400, 9, 9}, {0, 0, 0}, {-40, 0, 0}},     // a straight rocket: x only
      {5, {0, 0, kPi}, {0, 7, 3}, {-50, 7, 3}},      // a boss ray at angle pi: toward -x
      {5, {0, 0, kPi / 2}, {0, 0, 3}, {0, 50, 3}},   // at pi/2: straight up; z never changes
      {9, {0, 0, 0}, {0, 0, 0}, {0, 25, 0}},         // rises at 250 per second
      {9, {0, 0, 0}, {0, 890, 0}, {100, 915, 0}},    // above 900 it jumps 100 per frame
  };
  for (const Row& r : rows) {
    game->Weapons->Clear();
    TProjectile* p = FireOne(r.Start, r.Dir, uint8_t(r.Kind), 2);
    game->Weapons->Update(0.1f);
    ASSERT_EQ(game->Weapons->Projectiles.size(), 1u) << r.Kind;
    ExpectVec(p->Mesh()->Pos, r.After.x, r.After.y, r.After.z, "kind " + std::to_string(r.Kind));
  }
  // The jump counts frames, so it stands still while the game is paused.
  game->Weapons->Clear();
  TProjectile* p = FireOne(MakeVec3(0, 950, 0), {}, 9, 2);
  form->TimeScale = 0.00001f;
  game->Weapons->Update(0.1f);
  EXPECT_FLOAT_EQ(p->Mesh()->Pos.x, 0);
}

TEST_F(WeaponsTest, ViewWindowIsStrictAndLeavesSilently) {
  SetCameraX(1000);
  // In view while camX - 660 < x < camX + 340; y and z do not count.
  struct Row {
    float X;
    bool Stays;
  } rows[] = {{340, false}, {340.1f, true}, {1339.9f, true}, {1340, false}, {1000, true}};
  for (const Row& r : rows) {
    game->Weapons->Clear();
    spawns.clear();
    FireOne(MakeVec3(r.X, 5000, -5000), {0, 0, 0}, 0, 2); // a laser that does not move
    game->Weapons->Update(1.0f / 60);
    EXPECT_EQ(game->Weapons->Projectiles.size(), r.Stays ? 1u : 0u) << r.X;
    EXPECT_TRUE(spawns.empty()) << r.X; // no hit effect for leaving
  }
}

TEST_F(WeaponsTest, PlayerShotsHitTheFirstActiveEnemyOnce) {
  TDefaultEnemy* first = AddEnemy("drone", MakeVec3(200, 0, 0));
  TDefaultEnemy* second = AddEnemy("drone", MakeVec3(200, 0, 0));
  first->Active = second->Active = true;
  auto shoot = [&](uint8_t owner) {
    FireOne(MakeVec3(200, 0, 0), {0, 0, 0}, 0, owner);
    game->Weapons->Update(1.0f / 60);
  };
  shoot(0);
  EXPECT_FLOAT_EQ(first->Health, 10);
  EXPECT_FLOAT_EQ(second->Health, 15);
  EXPECT_TRUE(game->Weapons->Projectiles.empty());
  EXPECT_EQ(SpawnKinds(), std::vector<int>{1}); // the laser's hit effect

  first->Active = false; // inactive enemies are never hit
  shoot(0);
  EXPECT_FLOAT_EQ(first->Health, 10);
  EXPECT_FLOAT_EQ(second->Health, 10);

  // Owner 2 hits nothing and stays until it leaves the view; owner 1 never hits enemies.
  shoot(2);
  shoot(1);
  EXPECT_EQ(game->Weapons->Projectiles.size(), 2u);
  EXPECT_FLOAT_EQ(second->Health, 10);

  // A killing shot: the enemy's death (bonus item, explosion) comes before the shot's effect,
  // and the bounty is paid in the same update.
  game->Weapons->Clear();
  game->Detail = 0;
  spawns.clear();
  second->Health = 4;
  second->PickupKind = 2;
  const int32_t money = game->Player->Money;
  shoot(0);
  EXPECT_EQ(SpawnKinds(), (std::vector<int>{8, 0, 1}));
  EXPECT_EQ(game->Player->Money, money + 400);
  ASSERT_EQ(game->Enemies->Items.size(), 1u);
  EXPECT_EQ(game->Enemies->Items[0].get(), first);
  EXPECT_EQ(game->Pickups->Items.size(), 1u);
}

// Many shots in one pass over a crowd: each takes the first active enemy in list order whose
// sphere holds it, kills leave the list at once, and what is left takes the next shots.
TEST_F(WeaponsTest, ShotsThroughACrowdHitAsOneByOneTestsWould) {
  struct Model {
    TDefaultEnemy* Enemy;
    TVec3 Pos;
    float Health;
  };
  std::vector<Model> crowd;
  for (int i = 0; i < 120; ++i) {
    const TVec3 pos = MakeVec3(100 + float(i % 12) * 19, float(i / 12) * 41 - 200, 0);
    TDefaultEnemy* e = AddEnemy("drone", pos);
    ASSERT_NE(e, nullptr);
    e->Active = i % 7 != 3;
    e->Health = float(i % 4) * 4;
    crowd.push_back({e, pos, e->Health});
  }
  std::vector<TVec3> shots;
  for (int i = 0; i < 400; ++i)
    shots.push_back(MakeVec3(80 + float(i * 53 % 250), float(i * 31 % 420) - 220, 0)); // in view
  for (const TVec3& pos : shots) FireOne(pos, {0, 0, 0}, 0, 0);
  const float damage = game->Weapons->Projectiles[0]->Damage;
  // The pass visits the shots from the last fired to the first.
  size_t hits = 0;
  for (size_t i = shots.size(); i-- > 0;)
    for (size_t k = 0; k < crowd.size(); ++k) {
      if (!crowd[k].Enemy->Active || !WithinRadius(crowd[k].Pos, shots[i], 30)) continue;
      ++hits;
      crowd[k].Health -= damage;
      if (crowd[k].Health < 0) crowd.erase(crowd.begin() + std::ptrdiff_t(k));
      break;
    }
  ASSERT_GT(hits, 50u);
  game->Weapons->Update(0);
  EXPECT_EQ(game->Weapons->Projectiles.size(), shots.size() - hits);
  ASSERT_EQ(game->Enemies->Items.size(), crowd.size());
  for (size_t k = 0; k < crowd.size(); ++k) {
    EXPECT_EQ(game->Enemies->Items[k].get(), crowd[k].Enemy) << k;
    EXPECT_EQ(crowd[k].Enemy->Health, crowd[k].Health) << k;
  }
}

TEST_F(WeaponsTest, EnemyShotsHitTheShipWithinThirtyWhateverTheirRadius) {
  struct Row {
    float Distance;
    bool Hits;
  } rows[] = {{29.9f, true}, {30, false}, {0, true}};
  for (const Row& r : rows) {
    game->Weapons->Clear();
    game->Player->Health = 75;
    FireOne(MakeVec3(0, 0, r.Distance), {0, 0, 0}, 2, 1); // a lava bomb of radius 8 at rest
    game->Weapons->Update(1.0f / 60);
    EXPECT_FLOAT_EQ(game->Player->Health, r.Hits ? 60 : 75) << r.Distance;
    EXPECT_EQ(game->Weapons->Projectiles.empty(), r.Hits) << r.Distance;
  }
  EXPECT_EQ(SpawnKinds(), (std::vector<int>{0, 0})); // the bomb's hit effect, each hit
}

TEST_F(WeaponsTest, HomingStepBoundaries) {
  TProjectile_Laser p;
  struct Row {
    float From, To, Step, Result;
  } rows[] = {
      {0, 20, 10, 10},   // exactly two steps away: it moves
      {0, 19.9f, 10, 0}, // within two steps: it stays
      {0, -20, 10, -10}, {0, -19.9f, 10, 0}, {5, 5, 10, 5}, {0, -3, 1, -1}, {100, 0, 1, 99},
  };
  for (const Row& r : rows) {
    TVec3 out = p.HomingStep(MakeVec3(r.From, r.From, r.From), MakeVec3(r.To, r.To, r.To), r.Step);
    EXPECT_FLOAT_EQ(out.x, r.Result) << r.From << " -> " << r.To;
    EXPECT_FLOAT_EQ(out.z, r.Result);
    EXPECT_FLOAT_EQ(p.Step, r.Step);
  }
  TVec3 mixed = p.HomingStep(MakeVec3(0, 0, 0), MakeVec3(100, 1, -100), 5);
  ExpectVec(mixed, 5, 0, -5, "per axis");
  p.Velocity.z = 3;
  ExpectVec(p.ForwardStep(MakeVec3(1, 2, 3), 0.5f, 10), 6, 2, 6, "forward: z per frame");
  ExpectVec(p.DropStep(MakeVec3(1, 2, 3), 0.5f, 10), 1, -3, 3, "drop");
}

TEST_F(WeaponsTest, SideViewRocketDropsThenIgnites) {
  for (int draw : {0, 19}) {
    game->Weapons->Clear();
    sounds.clear();
    Draw(draw, 20); // the drop distance, drawn when the rocket is made
    auto* r = dynamic_cast<TProjectile_Rocket_SideView*>(FireOne({}, {1, 0, 3}, 3, 2));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->DropDistance, 10 + draw);
    int frames = 0;
    while (!r->Fired && frames < 1000) {
      EXPECT_EQ(Played("wp_rocket"), 0);
      EXPECT_FLOAT_EQ(r->Mesh()->Pos.x, 0); // it only falls, 50 per second
      game->Weapons->Update(0.01f);
      ++frames;
    }
    const float drop = -r->Mesh()->Pos.y;
    EXPECT_GT(drop, 10 + draw);
    EXPECT_LE(drop, 10 + draw + 0.5f + 1e-3f);
    EXPECT_EQ(Played("wp_rocket"), 1); // at ignition only
    EXPECT_NEAR(r->Mesh()->Pos.x, 6, 1e-3);
    EXPECT_FLOAT_EQ(r->Mesh()->Pos.z, 3); // Dir.z is a step per frame
    game->Weapons->Update(0.01f);
    EXPECT_NEAR(r->Mesh()->Pos.x, 12, 1e-3);
    EXPECT_FLOAT_EQ(r->Mesh()->Pos.z, 6);
    EXPECT_EQ(Played("wp_rocket"), 1);
  }
}

TEST_F(WeaponsTest, TopDownRocketsDriftToAlternateSidesThenIgnite) {
  game->ViewMode = 0;
  const float scroll = game->ScrollSpeed;
  for (int draw : {0, 39}) {
    game->Weapons->Clear();
    sounds.clear();
    Draw(draw, 40);
    auto* r = dynamic_cast<TProjectile_Rocket_TopDown*>(FireOne({}, {1, 0, 0}, 3, 2));
    ASSERT_NE(r, nullptr);
    const float side = r->Velocity.z;
    EXPECT_EQ(r->DriftDistance, 15 + draw);
    int frames = 0;
    while (!r->Fired && frames < 1000) {
      game->Weapons->Update(0.01f);
      ++frames;
    }
    // Two units per frame until more than the drift distance off its start.
    const float off = std::fabs(r->Mesh()->Pos.z);
    EXPECT_GT(off, 15 + draw);
    EXPECT_LE(off, 15 + draw + 2);
    EXPECT_FLOAT_EQ(r->Mesh()->Pos.z, side * float(frames - 1));
    EXPECT_EQ(Played("wp_rocket"), 1);
    const float x = r->Mesh()->Pos.x;
    game->Weapons->Update(0.01f);
    EXPECT_NEAR(r->Mesh()->Pos.x - x, (600 + scroll) * 0.01f, 1e-3);
    EXPECT_FLOAT_EQ(r->Mesh()->Pos.z, side * float(frames - 1)); // straight after ignition
  }
  // The sides alternate, -2 first; neither a clear nor a new level resets them.
  game->Weapons->Clear();
  std::vector<float> sides;
  sides.push_back(FireOne({}, {1, 0, 0}, 3, 2)->Velocity.z);
  game->Weapons->Clear();
  StartMarkerLevel({});
  game->ViewMode = 0;
  sides.push_back(FireOne({}, {1, 0, 0}, 3, 2)->Velocity.z);
  sides.push_back(FireOne({}, {1, 0, 0}, 3, 2)->Velocity.z);
  EXPECT_EQ(sides, (std::vector<float>{-2, 2, -2})); // the first test run's two rockets: -2, 2
}

TEST_F(WeaponsTest, DrunkenPodAcceleratesToFiveHundredAndTurnsByTheView) {
  auto* pod = dynamic_cast<TProjectile_DrunkenPod*>(FireOne({}, {-1, 0, 0}, 6, 2));
  ASSERT_NE(pod, nullptr);
  float x = 0;
  for (int frame = 1; frame <= 8; ++frame) {
    Draw(50, 100); // no turn: it flies along +x whatever Dir said
    game->Weapons->Update(0.1f);
    const float expected = std::fmin(200 + 500 * 0.1f * float(frame), 500);
    EXPECT_NEAR(pod->Speed, expected, 1e-3) << frame;
    EXPECT_LE(pod->Speed, 500);
    EXPECT_NEAR(pod->Mesh()->Pos.x - x, expected * 0.1f, 1e-3);
    x = pod->Mesh()->Pos.x;
  }
  EXPECT_FLOAT_EQ(pod->Speed, 500);

  // Side view turns it in the x-y plane (roll), any other view in the x-z plane (yaw).
  for (int view : {1, 0}) {
    game->Weapons->Clear();
    game->ViewMode = uint8_t(view);
    auto* p = dynamic_cast<TProjectile_DrunkenPod*>(FireOne({}, {1, 0, 0}, 6, 2));
    Draw(99, 100);
    game->Weapons->Update(0.1f);
    const float turn = 4.9f * 0.1f;
    EXPECT_NEAR(view == 1 ? p->Velocity.z : p->Velocity.x, turn, 1e-5);
    EXPECT_FLOAT_EQ(view == 1 ? p->Velocity.x : p->Velocity.z, 0);
    TVessa3D_MeshInfo& m = *p->Mesh();
    ExpectVec(m.Rot, -p->Velocity.x, p->Velocity.y, p->Velocity.z, "pod rotation");
    EXPECT_NEAR(std::hypot(m.Pos.x, m.Pos.y, m.Pos.z), 25, 1e-3);
    EXPECT_GT(std::fabs(view == 1 ? m.Pos.y : m.Pos.z), 1);
  }
}

TEST_F(WeaponsTest, DevastatorChoosesItsTargetOnce) {
  // No active enemy more than 100 ahead: straight along +x at 400 per second.
  TDefaultEnemy* near = AddEnemy("drone", MakeVec3(100, 50, 0));
  TDefaultEnemy* inactive = AddEnemy("drone", MakeVec3(500, 80, 0));
  near->Active = true;
  auto* d = dynamic_cast<TProjectile_Devastator*>(FireOne({}, {1, 0, 0}, 7, 2));
  ASSERT_NE(d, nullptr);
  ExpectVec(d->Target, 2000, 0, 0, "no target");
  game->Weapons->Update(0.1f);
  ExpectVec(d->Mesh()->Pos, 40, 0, 0, "straight ahead");

  // The first qualifying enemy, then each later one with a chance of one in three; its place
  // when fired, 2000 further along x.
  TDefaultEnemy* a = AddEnemy("drone", MakeVec3(300, 200, 0));
  TDefaultEnemy* b = AddEnemy("drone", MakeVec3(400, -90, 0));
  a->Active = b->Active = true;
  inactive->Active = false;
  Prime(7);
  for (int draw : {0, 1}) {
    DrawMeshPlacement();
    Draw(draw, 3); // b replaces a only on 0
    auto* t = dynamic_cast<TProjectile_Devastator*>(FireOne({}, {1, 0, 0}, 7, 2));
    ExpectVec(t->Target, draw == 0 ? 2400 : 2300, draw == 0 ? -90 : 200, 0, "target");
  }
  // It homes at 400 per second per axis and stops on an axis once within two steps; the target
  // is never updated.
  auto* t = dynamic_cast<TProjectile_Devastator*>(game->Weapons->Projectiles.back().get());
  a->Mesh()->Pos.y = 1000;
  game->Weapons->Update(0.1f);
  ExpectVec(t->Mesh()->Pos, 40, 40, 0, "homing");
  for (int i = 0; i < 5; ++i) game->Weapons->Update(0.1f);
  EXPECT_FLOAT_EQ(t->Mesh()->Pos.y, 160); // 40 short of 200: within two steps of 80
  EXPECT_FLOAT_EQ(t->Mesh()->Pos.x, 240);
}

TEST_F(WeaponsTest, TheepotBombFliesToTheCameraAndDamagesEveryActiveEnemyOnce) {
  SetCameraX(500);
  auto* killed = AddEnemy("drone", MakeVec3(600, 0, 0));
  auto* ship = AddKind<TEnemy_ArmyDestroyer>("armydestroyer", MakeVec3(700, 0, 0));
  auto* asleep = AddEnemy("drone", MakeVec3(800, 0, 0));
  killed->Active = ship->Active = true;

  // Dropped ahead of the camera it flies back toward -x; never view-tested while it flies.
  Prime(8);
  DrawMeshPlacement();
  Draw(0, 40);
  Draw(39, 40);
  auto* bomb = dynamic_cast<TProjectile_TheepotBomb*>(FireOne(MakeVec3(5000, 0, 0), {}, 8, 0));
  ASSERT_NE(bomb, nullptr);
  EXPECT_EQ(bomb->Direction, 0);
  ExpectVec(bomb->Velocity, -4, 3.8f, 0, "spin rates");
  game->Weapons->Update(1);
  ASSERT_EQ(game->Weapons->Projectiles.size(), 1u);
  EXPECT_FLOAT_EQ(bomb->Mesh()->Pos.x, 4700);
  EXPECT_NEAR(bomb->Mesh()->Rot.y, -4, 1e-5);
  EXPECT_NEAR(bomb->Mesh()->Rot.z, 3.8f, 1e-5);
  game->Weapons->Clear();

  // Dropped at exactly the camera's x it flies toward +x and goes off in its first move; the
  // same update removes it.
  const int32_t money = game->Player->Money;
  spawns.clear();
  bomb = dynamic_cast<TProjectile_TheepotBomb*>(FireOne(MakeVec3(500, 0, 0), {}, 8, 0));
  EXPECT_EQ(bomb->Direction, 1);
  game->Weapons->Update(1.0f / 60);
  EXPECT_TRUE(game->Weapons->Projectiles.empty());
  const std::vector<int> kinds = SpawnKinds();
  ASSERT_GE(kinds.size(), 2u);
  EXPECT_EQ(kinds[0], 6);
  EXPECT_EQ(kinds[1], 3);
  // 1600 once to each active enemy: the drone dies and pays, the army destroyer sinks.
  ASSERT_EQ(game->Enemies->Items.size(), 2u);
  EXPECT_EQ(game->Enemies->Items[0].get(), ship);
  EXPECT_FLOAT_EQ(ship->Health, 250 - 1600);
  EXPECT_EQ(ship->State, 1);
  EXPECT_FLOAT_EQ(asleep->Health, 15);
  EXPECT_EQ(game->Player->Money, money + 400);

  // Behind the camera it flies forward.
  bomb = dynamic_cast<TProjectile_TheepotBomb*>(FireOne(MakeVec3(-3000, 0, 0), {}, 8, 0));
  EXPECT_EQ(bomb->Direction, 1);
  EXPECT_FALSE(bomb->Done);
}

TEST_F(WeaponsTest, ClearAndFreedMeshesLeaveNoProjectile) {
  for (uint8_t kind = 0; kind <= 9; ++kind) FireOne(MakeVec3(0, 0, 0), {1, 0, 0}, kind, 2);
  const int32_t meshes = Engine->Geometry->MeshList->InfoCount();
  spawns.clear();
  game->Weapons->Clear();
  EXPECT_TRUE(game->Weapons->Projectiles.empty());
  EXPECT_EQ(Engine->Geometry->MeshList->InfoCount(), meshes - 10);
  EXPECT_TRUE(spawns.empty()); // no hit effects

  // A script's engine clear frees their meshes: they read as gone, the bomb too.
  for (uint8_t kind = 0; kind <= 9; ++kind) FireOne(MakeVec3(0, 0, 0), {1, 0, 0}, kind, 0);
  Engine->Clear();
  game->Weapons->Update(1.0f / 60);
  EXPECT_TRUE(game->Weapons->Projectiles.empty());
  EXPECT_TRUE(spawns.empty());
}

} // namespace
