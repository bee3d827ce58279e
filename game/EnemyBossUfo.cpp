/*
 * Runs a boss that gains weapons as its health falls: twin lasers, then a third laser, then a
 * swinging ray gun. Once the boss is active, each frame steps the state and moves the body towards
 * a wandering target; the parts are placed last, from the body's new position, with offsets that
 * the states and the gun recoil change. Moving a part out is therefore just a matter of changing
 * its offset over several frames.
 */
#include "game/EnemyBossUfo.h"

#include <cmath>

#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DMeshInfo.h"
#include "game/EnemyBoss.h"
#include "game/SceneRefs.h"
#include "game/TarnGame.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kFullHealth = 5000;
const TVec3 kLaserDir = {-0.7f, 0, 0};

} // namespace

TEnemy_BossUfo::TEnemy_BossUfo() {
  LoadMesh("meshes\\BossUfo\\Body.mesh", "Textures\\Enemys\\UfoBossBody.jpg");
  if (TVessa3D_MeshInfo* body = Mesh()) {
    body->Rot.y = -kPi / 2;
    body->Rot.z = kPi;
  }
  Radius = 100;
  Health = kFullHealth;
  Bounty = 20000;
  PickupKind = puNone;
  RingUpID = boss::AddPart("BossRing_UP", "Textures\\Enemys\\UfoBossRing.jpg",
                           "meshes\\BossUfo\\RingUp.mesh");
  RingDownID = boss::AddPart("BossRing_DOWN", "Textures\\Enemys\\UfoBossRing.jpg",
                             "meshes\\BossUfo\\RingDown.mesh");
  GunID = boss::AddPart("BossGun", "Textures\\Enemys\\UfoBossGun.jpg", "meshes\\BossUfo\\Gun.mesh");
  RayGunID = boss::AddPart("BossRayGun", "Textures\\Enemys\\UfoBossRayGun.jpg",
                           "meshes\\BossUfo\\RayGun.mesh");
  if (TVessa3D_MeshInfo* rayGun = LiveMesh(RayGunID)) rayGun->Rot.z = kPi;
}

void TEnemy_BossUfo::RemoveMesh() {
  for (int32_t* id : {&MeshID, &RingUpID, &RingDownID, &RayGunID, &GunID}) {
    DeleteMesh(*id);
    *id = -1;
  }
}

void TEnemy_BossUfo::Update(float dt) {
  TVessa3D_MeshInfo* body = Mesh();
  if (!body) return;
  TTARNGame& game = *TheGame();
  if (!Active) {
    if (game.Camera->IsInView(body->Pos, 200)) {
      Active = true;
      SavedScrollSpeed = boss::Engage();
      StateTime = 5;
    }
  } else {
    StepState(dt);
    Wander(dt);
    // The view test makes this a single switch. It can interrupt the approach as well as the gun
    // phase.
    if (Health < 1800 && game.ViewMode == 0) {
      game.SetViewMode(1);
      State = 3;
      StateTime = 2;
    }
    game.SetBossBar(true, Health / kFullHealth * 100);
  }
  // Runs before the fight too, so the rings turn and the parts stay with the body while it waits
  // to come into view.
  PlaceParts(dt);
}

// The states do not run in numeric order: 0, 1, 3, 2, 4, 5, 6. Time ends 0 and 3, a part reaching
// its place ends 2 and 5, and health ends 1 and 4.
void TEnemy_BossUfo::StepState(float dt) {
  switch (State) {
  case 0:
    StateTime -= dt;
    if (TVessa3D_MeshInfo* body = Mesh())
      boss::EaseStep(body->Pos.x, Engine->Camera->Position.x + 120, 200);
    if (StateTime < 0) {
      State = 1;
      GunTime = 0;
      GunShots = 0;
      WanderSpeed = MakeVec3(0, 0, 100);
    }
    break;
  case 1:
    GunVolley(dt);
    break;
  case 3:
    StateTime -= dt;
    if (StateTime < 0) {
      State = 2;
      GunTime = 0;
      GunShots = 0;
      TargetZ = 0;
      WanderSpeed = MakeVec3(0, 100, 0);
      // Shrinks the hit sphere from 100 to 60 for the rest of the fight.
      Radius = 60;
    }
    break;
  case 2:
    // Lowers the ring at 8 units per second until it hangs 9 below the body; nothing fires
    // meanwhile.
    RingDownOffset.y -= 8 * dt;
    if (RingDownOffset.y < -9) {
      RingDownOffset.y = -9;
      State = 4;
    }
    break;
  case 4:
    GunVolley(dt);
    FireLaser(dt);
    if (Health < 1200) State = 5;
    break;
  case 5:
    GunVolley(dt);
    FireLaser(dt);
    RayGunOffset.y -= 40 * dt;
    if (RayGunOffset.y < -25) {
      RayGunOffset.y = -25;
      // StateTime changes its role here, from countdown to the phase of the ray gun's swing.
      // Starting at 0 lets the swing begin from the gun's rest angle without a jump.
      StateTime = 0;
      State = 6;
    }
    break;
  case 6:
    GunVolley(dt);
    FireLaser(dt);
    FireRayGun(dt);
    break;
  }
}

void TEnemy_BossUfo::GunVolley(float dt) {
  if (!boss::StepVolley(GunTime, GunShots, GunOffset.x, dt)) return;
  TVessa3D_MeshInfo* body = Mesh();
  if (!body) return;
  const TVec3& p = body->Pos;
  TWeaponList& weapons = *TheGame()->Weapons;
  // Fired from the body's position, so the gun's recoil does not shift the shots; the pair leaves
  // 16 to either side of the middle.
  weapons.Fire(MakeVec3(p.x - 80, p.y + 22, p.z - 16), kLaserDir, pkLaser2, OwnerEnemy);
  weapons.Fire(MakeVec3(p.x - 80, p.y + 22, p.z + 16), kLaserDir, pkLaser2, OwnerEnemy);
}

void TEnemy_BossUfo::FireLaser(float dt) {
  // Has its own one-second timer, so this middle laser keeps firing through the gun's pause
  // between bursts.
  LaserTime -= dt;
  if (!(LaserTime < 0)) return;
  LaserTime = 1;
  if (TVessa3D_MeshInfo* body = Mesh())
    TheGame()->Weapons->Fire(MakeVec3(body->Pos.x - 80, body->Pos.y, body->Pos.z), kLaserDir,
                             pkLaser2, OwnerEnemy);
}

void TEnemy_BossUfo::FireRayGun(float dt) {
  // Half a turn of phase per second makes a full swing last 2 s, reaching a third of a radian,
  // about 19 degrees, to each side.
  StateTime += kPi * dt;
  TVessa3D_MeshInfo* rayGun = LiveMesh(RayGunID);
  if (rayGun) rayGun->Rot.z = std::sin(StateTime) / 3 + kPi;
  RayTime -= dt;
  if (!(RayTime < 0)) return;
  // As 1.1 s is not a simple part of the 2 s swing, successive rays leave at different angles.
  RayTime = 1.1f;
  TVessa3D_MeshInfo* body = Mesh();
  if (!rayGun || !body) return;
  // The pivot is the gun's offset and the gun's position, which holds that offset already, is
  // added on top: the ray starts one offset higher than the barrel, as the fight was tuned.
  TVec3 muzzle;
  RotateAroundPivot(RayGunOffset, boss::Plus(RayGunOffset, MakeVec3(25, 28, 0)), rayGun->Rot,
                    muzzle);
  muzzle = boss::Plus(muzzle, rayGun->Pos);
  TTARNGame& game = *TheGame();
  game.Weapons->Fire(muzzle, rayGun->Rot, pkBossRay, OwnerEnemy);
  game.Effects->SpawnEffect(ekPickupExplosion, muzzle, body->Rot, body->Scale);
  Engine->Sound->PlayByName("raygun");
}

void TEnemy_BossUfo::Wander(float dt) {
  TVessa3D_MeshInfo* body = Mesh();
  if (!body) return;
  // Starts at the speed of 100 set by the state; from the first limit on, the target moves at 200.
  if (TheGame()->ViewMode == 0)
    boss::Bounce(TargetZ, WanderSpeed.z, dt, 500, -200, -500, 200);
  else
    boss::Bounce(TargetY, WanderSpeed.y, dt, 400, -200, -300, 200);
  boss::EaseStep(body->Pos.y, TargetY, 200);
  boss::EaseStep(body->Pos.z, TargetZ, 200);
}

void TEnemy_BossUfo::PlaceParts(float dt) {
  TVessa3D_MeshInfo* body = Mesh();
  if (!body) return;
  TVessa3D_MeshInfo* ringUp = LiveMesh(RingUpID);
  if (ringUp) {
    ringUp->Pos = body->Pos;
    ringUp->Rot.x += 2 * dt;
  }
  if (TVessa3D_MeshInfo* ringDown = LiveMesh(RingDownID)) {
    ringDown->Pos = boss::Plus(body->Pos, RingDownOffset);
    // Copies the angle of the upper ring, so the two turn together; without that ring the lower
    // one keeps its last angle.
    if (ringUp) ringDown->Rot = ringUp->Rot;
  }
  if (TVessa3D_MeshInfo* gun = LiveMesh(GunID)) {
    gun->Pos = boss::Plus(body->Pos, GunOffset);
    gun->Rot = body->Rot;
  }
  // Sets the position only, because the ray gun's angle belongs to FireRayGun.
  if (TVessa3D_MeshInfo* rayGun = LiveMesh(RayGunID))
    rayGun->Pos = boss::Plus(body->Pos, RayGunOffset);
}

bool TEnemy_BossUfo::HitTest(const TVec3& pos, float) {
  TVessa3D_MeshInfo* body = Mesh();
  // Radius is read at each test, so the smaller sphere of the later phase applies at once.
  return body && PointDistance(body->Pos, pos) < Radius;
}

bool TEnemy_BossUfo::Die() {
  TVessa3D_MeshInfo* body = Mesh();
  // Passes null when the body has gone; the scroll speed is then still restored and the bar
  // hidden, without the explosion.
  boss::Die(SavedScrollSpeed, body ? &body->Pos : nullptr);
  return true;
}

// Nothing to place, as Update does that every frame; the marker's variables are not read, so no
// bonus item is set.
void TEnemy_BossUfo::ApplyDummy(TVessa3D_DummyActor&) {}
