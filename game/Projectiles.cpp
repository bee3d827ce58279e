/*
 * Builds the game's shots and moves them frame by frame. MakeProjectile picks a class by kind, and
 * the shared Setup takes mesh, texture, scale, rotation, damage and radius from that class's table
 * row; the class then adds its own velocity, path and hit effect. Setup must come before Move,
 * because it loads the mesh and Move does nothing without one. Some classes also start a trail,
 * which they move along with the mesh and which RemoveMesh stops.
 */
#include "game/Projectiles.h"

#include <cmath>

#include "engine/Vessa3DEngine.h"
#include "game/SceneRefs.h"
#include "game/TarnGame.h"
#include "platform/rtl/random.h"

namespace {

constexpr float kPi = 3.14159265358979f;
using Turn = TProjectileTurn;
using SoundAt = TProjectileSoundAt;

const TVec3 kRocketTrail = {255, 128, 64};
const TVec3 kStraightTrail = {64, 255, 128};
const TVec3 kPodTrail = {64, 128, 255};
const TVec3 kTrailExtra = {1, 1, 1};
// The violet flash of the devastator and the rising rocket.
const TVec3 kFlashColour = {200, 128, 255};
const TVec3 kFlashExtra = {50, 50, 50};

} // namespace

// clang-format off
const TProjectileRow ProjectileRows[pcCount] = {
    {"meshes\\Laser.mesh",       "Textures\\Weapons\\Laser.vtx",       "Textures\\Weapons\\Laser2.vtx", 0,    Turn::HalfIfAhead,    5,  1, "wp_gun",    SoundAt::Creation}, // pcLaser (kinds 0 and 1)
    {"meshes\\LavaBall.mesh",    "Textures\\Weapons\\LavaBall.vtx",    nullptr,                         2,    Turn::Keep,           15, 8, "wp_bomb",   SoundAt::Creation}, // pcBomb (2)
    {"meshes\\Rocket.mesh",      "Textures\\Weapons\\Rocket.jpg",      nullptr,                         0,    Turn::HalfIfNotAhead, 20, 3, "wp_rocket", SoundAt::Ignition}, // pcRocketSideView (3 in side view)
    {"meshes\\Rocket.mesh",      "Textures\\Weapons\\Rocket.jpg",      nullptr,                         0,    Turn::HalfIfNotAhead, 20, 3, "wp_rocket", SoundAt::Ignition}, // pcRocketTopDown (3 in top-down view)
    {"meshes\\Rocket.mesh",      "Textures\\Weapons\\Rocket2.jpg",     nullptr,                         1.3f, Turn::HalfIfBack,     15, 5, "wp_rocket", SoundAt::Creation}, // pcStraight (4)
    {"meshes\\Laser.mesh",       "Textures\\Weapons\\Laser3.vtx",      nullptr,                         2,    Turn::RollByDirZ,     20, 6, nullptr,     SoundAt::Never},    // pcBossRay (5)
    {"meshes\\MiniRocket.mesh",  "Textures\\Weapons\\DrunkenPod.jpg",  nullptr,                         0.4f, Turn::Keep,           15, 4, nullptr,     SoundAt::Never},    // pcDrunkenPod (6); its rotation follows its turns every frame
    {"meshes\\Rocket.mesh",      "Textures\\Weapons\\Rocket2.jpg",     nullptr,                         0.6f, Turn::Keep,           15, 4, nullptr,     SoundAt::Never},    // pcDevastator (7)
    {"meshes\\TheepotBomb.mesh", "Textures\\Weapons\\TheepotBomb.jpg", nullptr,                         1,    Turn::Zero,           0,  0, nullptr,     SoundAt::Never},    // pcTheepotBomb (8)
    {"meshes\\Rocket.mesh",      "Textures\\Weapons\\Rocket2.jpg",     nullptr,                         4,    Turn::RollQuarter,    25, 6, "wp_rocket", SoundAt::Setup},    // pcBossRocketUp (9)
};
// clang-format on

std::unique_ptr<TProjectile> MakeProjectile(uint8_t kind, bool topDown) {
  // An unknown kind gives null, so the caller has to test the result.
  switch (kind) {
  case pkLaser:
  case pkLaser2:
    return std::make_unique<TProjectile_Laser>();
  case pkBomb:
    return std::make_unique<TProjectile_Bomb>();
  case pkRocket:
    // The view at the moment of firing fixes the rocket's class for its whole flight: one falls
    // along y before ignition, the other drifts along z.
    if (topDown) return std::make_unique<TProjectile_Rocket_TopDown>();
    return std::make_unique<TProjectile_Rocket_SideView>();
  case pkStraight:
    return std::make_unique<TProjectile_Straight>();
  case pkBossRay:
    return std::make_unique<TProjectile_BossRay>();
  case pkDrunkenPod:
    return std::make_unique<TProjectile_DrunkenPod>();
  case pkDevastator:
    return std::make_unique<TProjectile_Devastator>();
  case pkTheepotBomb:
    return std::make_unique<TProjectile_TheepotBomb>();
  case pkBossRocketUp:
    return std::make_unique<TProjectile_BossRocketUp>();
  default:
    return nullptr;
  }
}

// ---- shared ----

TKindProjectile::TKindProjectile(TProjectileClass cls) : Class(cls) {
  // A shot whose row says Creation is heard as soon as it is constructed, before Setup has placed
  // it.
  PlaySoundAt(SoundAt::Creation);
}

void TKindProjectile::Setup(const TVec3& pos, const TVec3& dir) {
  const TProjectileRow& row = Row();
  // The back texture needs both a row that has one and a dir.x of 0 or less, so a laser fired with
  // dir.x = -1 takes Laser2.vtx.
  LoadMesh(row.MeshFile, row.TextureBack && !(dir.x > 0) ? row.TextureBack : row.Texture);
  if (TVessa3D_MeshInfo* mesh = Mesh()) {
    mesh->Pos = pos;
    // A 0 in the table leaves the scale as loading set it.
    if (row.Scale > 0) mesh->Scale = MakeVec3(row.Scale, row.Scale, row.Scale);
    const TVec3 half = MakeVec3(kPi, 0, 0);
    // The half turns differ at dir.x = 0: HalfIfNotAhead turns the mesh there, while HalfIfAhead
    // and HalfIfBack leave it alone.
    switch (row.Turn) {
    case Turn::Keep:
      break;
    case Turn::HalfIfAhead:
      if (dir.x > 0) mesh->Rot = half;
      break;
    case Turn::HalfIfNotAhead:
      if (dir.x <= 0) mesh->Rot = half;
      break;
    case Turn::HalfIfBack:
      if (dir.x < 0) mesh->Rot = half;
      break;
    case Turn::Zero:
      mesh->Rot = MakeVec3(0, 0, 0);
      break;
    case Turn::RollQuarter:
      mesh->Rot = MakeVec3(0, 0, kPi / 2);
      break;
    case Turn::RollByDirZ:
      mesh->Rot = MakeVec3(0, 0, dir.z + kPi);
      break;
    }
  }
  // Damage and radius are set even when no mesh could be found.
  Damage = row.Damage;
  Radius = row.Radius;
  PlaySoundAt(SoundAt::Setup);
}

void TKindProjectile::RemoveMesh() {
  if (TrailID != -1) TheGame()->Effects->StopTrail(TrailID);
  // With the ID back at -1, a second call does not stop the trail again and MoveTrail does
  // nothing.
  TrailID = -1;
  TProjectile::RemoveMesh();
}

void TKindProjectile::PlaySoundAt(TProjectileSoundAt when) const {
  const TProjectileRow& row = Row();
  // The row names a single moment for its sound, so calls for the other moments stay silent.
  if (row.Sound && row.SoundAt == when) Engine->Sound->PlayByName(row.Sound);
}

void TKindProjectile::SpawnHit(uint8_t effectKind) const {
  // The effect takes its place, rotation and scale from the mesh, so this must run before
  // RemoveMesh.
  if (TVessa3D_MeshInfo* mesh = Mesh())
    TheGame()->Effects->SpawnEffect(effectKind, mesh->Pos, mesh->Rot, mesh->Scale);
}

void TKindProjectile::StartTrail(const TVec3& pos, const TVec3& colour) {
  TrailID = TheGame()->Effects->AddTrail(pos, colour, kTrailExtra);
}

void TKindProjectile::MoveTrail(const TVec3& pos) const {
  if (TrailID != -1) TheGame()->Effects->MoveTrail(TrailID, pos);
}

// ---- laser (kinds 0 and 1) ----

TProjectile_Laser::TProjectile_Laser() : TKindProjectile(pcLaser) {}

void TProjectile_Laser::Setup(const TVec3& pos, const TVec3& dir) {
  TKindProjectile::Setup(pos, dir);
  Velocity = dir;
}

void TProjectile_Laser::Move(float deltaTime) {
  // Velocity is a factor here, not a speed: with x = 1 a frame of 0.01 s moves the laser 9 units.
  // Its y and z are not used.
  if (TVessa3D_MeshInfo* mesh = Mesh()) mesh->Pos.x += Velocity.x * 900 * deltaTime;
}

void TProjectile_Laser::HitEffect() {
  SpawnHit(ekLaserExplosion);
}

// ---- lava bomb (2) ----

TProjectile_Bomb::TProjectile_Bomb() : TKindProjectile(pcBomb) {}

void TProjectile_Bomb::Setup(const TVec3& pos, const TVec3& dir) {
  TKindProjectile::Setup(pos, dir);
  Velocity = dir; // units per second
}

void TProjectile_Bomb::Move(float deltaTime) {
  TVessa3D_MeshInfo* mesh = Mesh();
  if (!mesh) return;
  mesh->Pos.x += Velocity.x * deltaTime;
  mesh->Pos.y += Velocity.y * deltaTime;
  mesh->Pos.z += Velocity.z * deltaTime;
}

void TProjectile_Bomb::HitEffect() {
  SpawnHit(ekExplosion);
}

// ---- side-view rocket (3) ----

TProjectile_Rocket_SideView::TProjectile_Rocket_SideView() : TKindProjectile(pcRocketSideView) {
  // Gives a drop of 10 to 29 units, so rockets fired together ignite at different heights and
  // times.
  DropDistance = 10 + rtl::Random(20);
}

void TProjectile_Rocket_SideView::Setup(const TVec3& pos, const TVec3& dir) {
  TKindProjectile::Setup(pos, dir);
  StartPos = pos;
  Velocity = dir;
}

void TProjectile_Rocket_SideView::Move(float deltaTime) {
  TVessa3D_MeshInfo* mesh = Mesh();
  if (!mesh) return;
  // Falling at 50 units per second, the rocket needs from 0.2 to about 0.6 s to pass its drop
  // distance; after that it flies forward.
  if (StartPos.y - mesh->Pos.y <= float(DropDistance)) {
    mesh->Pos.y -= 50 * deltaTime;
  } else {
    mesh->Pos = ForwardStep(mesh->Pos, deltaTime, 600);
    // Ignition happens once. Without the flag each frame would play the sound again and start a
    // new trail, losing the ID of the one before.
    if (!Fired) {
      PlaySoundAt(SoundAt::Ignition);
      StartTrail(mesh->Pos, kRocketTrail);
      Fired = true;
    }
  }
  MoveTrail(mesh->Pos);
}

void TProjectile_Rocket_SideView::HitEffect() {
  SpawnHit(ekExplosion);
}

// ---- top-down rocket (3) ----

TProjectile_Rocket_TopDown::TProjectile_Rocket_TopDown() : TKindProjectile(pcRocketTopDown) {
  // Gives a drift of 15 to 54 units before ignition.
  DriftDistance = 15 + rtl::Random(40);
}

void TProjectile_Rocket_TopDown::Setup(const TVec3& pos, const TVec3& dir) {
  TKindProjectile::Setup(pos, dir);
  StartPos = pos;
  Velocity = dir; // Fire has put the side's drift into z
}

void TProjectile_Rocket_TopDown::Move(float deltaTime) {
  TVessa3D_MeshInfo* mesh = Mesh();
  if (!mesh) return;
  // The absolute distance serves a drift to either side.
  if (!(std::fabs(mesh->Pos.z - StartPos.z) <= float(DriftDistance))) {
    // Ends the drift before the steps below run. The rocket then stays past its drift distance, so
    // this branch repeats on later frames and its 600 comes on top of the scroll step.
    Velocity.z = 0;
    Velocity.x = 1;
    mesh->Pos = ForwardStep(mesh->Pos, deltaTime, 600);
    if (!Fired) {
      PlaySoundAt(SoundAt::Ignition);
      StartTrail(mesh->Pos, kRocketTrail);
      Fired = true;
    }
  }
  // With the scroll always; the drift is Velocity.z per frame until ignition.
  mesh->Pos = ForwardStep(mesh->Pos, deltaTime, TheGame()->ScrollSpeed);
  MoveTrail(mesh->Pos);
}

void TProjectile_Rocket_TopDown::HitEffect() {
  SpawnHit(ekExplosion);
}

// ---- straight rocket (4) ----

TProjectile_Straight::TProjectile_Straight() : TKindProjectile(pcStraight) {}

void TProjectile_Straight::Setup(const TVec3& pos, const TVec3& dir) {
  TKindProjectile::Setup(pos, dir);
  Velocity = dir; // units per second
  // This rocket has no ignition phase, so its trail begins at the muzzle.
  StartTrail(pos, kStraightTrail);
}

void TProjectile_Straight::Move(float deltaTime) {
  TVessa3D_MeshInfo* mesh = Mesh();
  if (!mesh) return;
  // Movement is along x alone; the y and z of Velocity have no effect.
  mesh->Pos.x += Velocity.x * deltaTime;
  MoveTrail(mesh->Pos);
}

void TProjectile_Straight::HitEffect() {
  SpawnHit(ekExplosion);
}

// ---- boss ray (5) ----

TProjectile_BossRay::TProjectile_BossRay() : TKindProjectile(pcBossRay) {}

void TProjectile_BossRay::Setup(const TVec3& pos, const TVec3& dir) {
  TKindProjectile::Setup(pos, dir);
  // For this kind dir.z carries an angle in radians, not a direction. An angle of 0 gives a
  // velocity of (500, 0) and pi / 2 gives (0, 500). The shared Setup rolls the mesh by the same
  // angle plus pi, so changing one means changing the other.
  const float a = dir.z;
  Velocity = MakeVec3(500 * std::cos(a), 500 * std::sin(a), a);
}

void TProjectile_BossRay::Move(float deltaTime) {
  TVessa3D_MeshInfo* mesh = Mesh();
  if (!mesh) return;
  mesh->Pos.x += Velocity.x * deltaTime;
  mesh->Pos.y += Velocity.y * deltaTime;
}

void TProjectile_BossRay::HitEffect() {
  SpawnHit(ekPickupExplosion);
}

// ---- drunken pod (6) ----

TProjectile_DrunkenPod::TProjectile_DrunkenPod() : TKindProjectile(pcDrunkenPod) {}

void TProjectile_DrunkenPod::Setup(const TVec3& pos, const TVec3& dir) {
  TKindProjectile::Setup(pos, dir);
  Speed = 200;
  // Velocity holds heading angles for this kind. Starting at 0 sends the pod along +x, whatever
  // dir says.
  Velocity = MakeVec3(0, 0, 0);
  StartTrail(pos, kPodTrail);
}

void TProjectile_DrunkenPod::Move(float deltaTime) {
  TVessa3D_MeshInfo* mesh = Mesh();
  if (!mesh) return;
  const float d = deltaTime;
  // From 200 the speed reaches its limit of 500 after 0.6 s.
  Speed += 500 * d;
  if (Speed > 500) Speed = 500;
  const float stepLen = Speed * d;
  // A random turn rate from -5 to 4.9 radians per second, scaled by the frame time. The turns add
  // up in Velocity, so the pod wanders off its course and does not merely shake around it.
  const float wobble = float(rtl::Random(100) - 50) / 10 * d;
  if (TheGame()->ViewMode == 1)
    Velocity.z += wobble; // turns in the x-y plane
  else
    Velocity.x += wobble; // turns in the x-z plane
  TVec3 offset;
  // A step along x is rotated by the heading angles, so its length stays Speed * d whichever way
  // the pod points.
  RotateAroundPivot(MakeVec3(0, 0, 0), MakeVec3(stepLen, 0, 0), Velocity, offset);
  mesh->Pos.x += offset.x;
  mesh->Pos.y += offset.y;
  mesh->Pos.z += offset.z;
  mesh->Rot = MakeVec3(-Velocity.x, Velocity.y, Velocity.z);
  MoveTrail(mesh->Pos);
}

void TProjectile_DrunkenPod::HitEffect() {
  SpawnHit(ekLaserExplosion);
}

// ---- devastator (7) ----

TProjectile_Devastator::TProjectile_Devastator() : TKindProjectile(pcDevastator) {}

void TProjectile_Devastator::Setup(const TVec3& pos, const TVec3& dir) {
  TKindProjectile::Setup(pos, dir);
  Velocity = MakeVec3(0, 0, 0);
  Target = pos;
  // With three enemies ahead, the first ends up as the target in 4 of 9 cases, the second in 2 and
  // the last in 3. Enemies that are inactive, without a mesh or not more than 100 units ahead are
  // passed over.
  bool chosen = false;
  for (const auto& enemy : TheGame()->Enemies->Items) {
    TVessa3D_MeshInfo* body = enemy->Mesh();
    if (!enemy->Active || !body || !(pos.x + 100 < body->Pos.x)) continue;
    // The first one ahead, then each later one with a chance of one in three.
    if (!chosen || rtl::Random(3) == 0) Target = body->Pos;
    chosen = true;
  }
  // The aim point is fixed at launch and does not follow the enemy. Moving it 2000 units on keeps
  // the rocket flying past the enemy's place; with no enemy ahead, the point lies straight in
  // front of the muzzle.
  Target.x += 2000;
}

void TProjectile_Devastator::Move(float deltaTime) {
  if (TVessa3D_MeshInfo* mesh = Mesh()) mesh->Pos = HomingStep(mesh->Pos, Target, 400 * deltaTime);
}

void TProjectile_Devastator::HitEffect() {
  SpawnHit(ekLaserExplosion);
  // The flash takes a colour and an extra value in the two places where other effects take
  // rotation and scale.
  if (TVessa3D_MeshInfo* mesh = Mesh())
    TheGame()->Effects->SpawnEffect(ekFlash, mesh->Pos, kFlashColour, kFlashExtra);
}

// ---- theepot bomb (8) ----

TProjectile_TheepotBomb::TProjectile_TheepotBomb() : TKindProjectile(pcTheepotBomb) {}

void TProjectile_TheepotBomb::Setup(const TVec3& pos, const TVec3& dir) {
  TKindProjectile::Setup(pos, dir);
  // The bomb flies toward the camera's x from whichever side it was dropped on.
  Direction = pos.x <= Engine->Camera->Position.x ? 1 : 0;
  Done = false;
  const int32_t r1 = rtl::Random(40);
  const int32_t r2 = rtl::Random(40);
  // Both rates lie between -4 and 3.8 radians per second; Move applies x to the yaw and y to the
  // roll.
  Velocity = MakeVec3(float(r1 - 20) / 5, float(r2 - 20) / 5, 0); // spin rates
}

void TProjectile_TheepotBomb::Move(float deltaTime) {
  TVessa3D_MeshInfo* mesh = Mesh();
  // Once it has gone off, the bomb neither moves nor explodes again.
  if (Done || !mesh) return;
  const float d = deltaTime;
  mesh->Rot.y += Velocity.x * d;
  mesh->Rot.z += Velocity.y * d;
  const float camX = Engine->Camera->Position.x;
  if (Direction == 1) {
    mesh->Pos.x += 300 * d;
    // The bomb sets itself off on passing the camera's x, which is read anew each frame, so a
    // moving camera shifts the point.
    if (mesh->Pos.x > camX) HitEffect();
  } else {
    mesh->Pos.x -= 300 * d;
    if (mesh->Pos.x < camX) HitEffect();
  }
}

void TProjectile_TheepotBomb::HitEffect() {
  Done = true;
  SpawnHit(ekTheeExplosion);
  SpawnHit(ekPickupExplosion);
  TEnemyList& enemies = *TheGame()->Enemies;
  // Backwards: a killed enemy's removal leaves the ones still to visit in place.
  for (size_t i = enemies.Items.size(); i-- > 0;) {
    // One kill may remove more than one entry, so the index is checked against the current size
    // before use.
    if (i >= enemies.Items.size()) continue;
    TDefaultEnemy& enemy = *enemies.Items[i];
    // The table row has no damage or radius, so the harm is done here: 1600 to each active enemy,
    // at any distance.
    if (enemy.Active) enemies.Damage(enemy, 1600);
  }
}

// ---- rising rocket (9) ----

TProjectile_BossRocketUp::TProjectile_BossRocketUp() : TKindProjectile(pcBossRocketUp) {}

void TProjectile_BossRocketUp::Setup(const TVec3& pos, const TVec3& dir) {
  TKindProjectile::Setup(pos, dir);
  Velocity = MakeVec3(0, 1, 0);
}

void TProjectile_BossRocketUp::Move(float deltaTime) {
  TVessa3D_MeshInfo* mesh = Mesh();
  if (!mesh) return;
  // The climb is at a fixed 250 units per second, so from y = 0 it takes 3.6 s to reach the 900
  // where the sideways push begins.
  mesh->Pos.y += 250 * deltaTime;
  if (mesh->Pos.y > 900) mesh->Pos.x += PerFrame(100); // carries it out of the view
}

void TProjectile_BossRocketUp::HitEffect() {
  SpawnHit(ekLaserExplosion);
  if (TVessa3D_MeshInfo* mesh = Mesh())
    TheGame()->Effects->SpawnEffect(ekFlash, mesh->Pos, kFlashColour, kFlashExtra);
  SpawnHit(ekExplosion);
}
