/*
 * Runs a boss whose fight changes with its health: guns first, then rocket hatches in the other
 * view, then both together. Each frame of the fight steps the state, which runs the gun and hatch
 * timers, and then places the guns and hatches from the eased body. Health thresholds in Update
 * force the pauses that lead into the later states. Gun recoil and hatch angle are plain numbers
 * that the attacks change and that show on the meshes.
 */
#include "game/EnemyBossUboot.h"

#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DMeshInfo.h"
#include "game/EnemyBoss.h"
#include "game/SceneRefs.h"
#include "game/TarnGame.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kFullHealth = 10000;
const char* const kTexture = "Textures\\Enemys\\UBootBoss.jpg";
const TVec3 kLaserDir = {-0.7f, 0, 0};

// In body units, multiplied by the body's scale.
const TVec3 kHatchOffsets[4] = {
    {-60, -46.8f, -8.5f}, {-102.5f, -47.8f, -8.5f}, {-148, -49, -8.5f}, {-190.2f, -50.8f, -8.5f}};
// Entry i belongs to hatch i: each rocket starts below its own hatch.
const TVec3 kRocketOffsets[4] = {
    {-68.5f, -60, 0}, {-111, -60, 0}, {-156.5f, -60, 0}, {-198.7f, -60, 0}};
// In world units from the body.
const TVec3 kGunMuzzles[6] = {{-120, 0, -75}, {-120, 0, 62},   {-110, 0, -113},
                              {-110, 0, 105}, {-100, 0, -146}, {-100, 0, 138}};

} // namespace

TEnemy_BossUboot::TEnemy_BossUboot() {
  LoadMesh("meshes\\BossUBoot\\Body.mesh", kTexture);
  TVessa3D_MeshInfo* body = Mesh();
  if (body) {
    body->Rot.y = -kPi / 2;
    body->Scale = MakeVec3(5, 5, 5);
  }
  Radius = 200;
  Health = kFullHealth;
  Bounty = 50000;
  PickupKind = puNone;
  GunsID = boss::AddPart("BossGun", kTexture, "meshes\\BossUBoot\\Guns.mesh");
  for (int32_t& id : HatchIDs)
    id = boss::AddPart("BossHatch", kTexture, "meshes\\BossUBoot\\Hatch.mesh");
  if (!body) return;
  if (TVessa3D_MeshInfo* guns = LiveMesh(GunsID)) {
    guns->Pos = body->Pos;
    guns->Rot = body->Rot;
    guns->Scale = body->Scale;
  }
  // Hatches get no position here; PlaceParts gives each its own offset.
  for (int32_t id : HatchIDs)
    if (TVessa3D_MeshInfo* hatch = LiveMesh(id)) {
      hatch->Rot = body->Rot;
      hatch->Scale = body->Scale;
    }
}

void TEnemy_BossUboot::RemoveMesh() {
  DeleteMesh(MeshID);
  MeshID = -1;
  DeleteMesh(GunsID);
  GunsID = -1;
  for (int32_t& id : HatchIDs) {
    DeleteMesh(id);
    id = -1;
  }
}

void TEnemy_BossUboot::Update(float dt) {
  TVessa3D_MeshInfo* body = Mesh();
  if (!body) return;
  TTARNGame& game = *TheGame();
  if (!Active) {
    if (game.Camera->IsInView(body->Pos, 1)) {
      Active = true;
      SavedScrollSpeed = boss::Engage();
      StateTime = 10;
    }
    return;
  }
  StepState(dt);
  PlaceParts(dt);
  // Each switch also tests the view it leaves, so it runs once: at 4999 health view 0 gives way to
  // view 1 and state 2, and at 2999 view 1 gives way to view 0 and state 4.
  if (Health > 3000 && Health < 5000 && game.ViewMode == 0) {
    game.SetViewMode(1);
    State = 2;
    StateTime = 3;
  }
  if (Health < 3000 && game.ViewMode == 1) {
    game.SetViewMode(0);
    State = 4;
    StateTime = 4;
  }
  game.SetBossBar(true, Health / kFullHealth * 100);
}

void TEnemy_BossUboot::StepState(float dt) {
  switch (State) {
  case 0:
    // Pings at once and then every 2 s, about five times in the 10 s wait.
    SonarTime -= dt;
    if (SonarTime < 0) {
      Engine->Sound->PlayByName("sonar");
      SonarTime = 2;
    }
    StateTime -= dt;
    if (StateTime < 0) {
      State = 1;
      GunTime = 0;
      GunShots = 0;
      WanderSpeed = MakeVec3(0, 0, 50);
    }
    break;
  case 1:
    GunVolley(dt);
    break;
  case 2:
    StateTime -= dt;
    if (StateTime < 0) {
      State = 3;
      GunTime = 0;
      GunShots = 0;
      // In view 1 only y wanders, so zeroing the z target brings the boat back to the middle line.
      TargetZ = 0;
      WanderSpeed = MakeVec3(0, 50, 0);
      HatchTime = 1;
      HatchOpen = false;
    }
    break;
  case 3:
    HatchCycle(dt);
    break;
  // Only waits: the hatch timer and angle stay as they were, and state 5 carries on from there.
  case 4:
    StateTime -= dt;
    if (StateTime < 0) State = 5;
    break;
  case 5:
    GunVolley(dt);
    HatchCycle(dt);
    break;
  }
}

void TEnemy_BossUboot::HatchCycle(float dt) {
  HatchTime -= dt;
  if (HatchTime < 0) {
    HatchOpen = !HatchOpen;
    // The lids need 3 s for their 1.8 radians at 0.6 per second, which leaves about 3.4 s of an
    // open phase for firing.
    HatchTime = 6.4f;
    RocketTime = 0;
    HatchIndex = 0;
  }
  bool moving = AnimateHatches(HatchOpen, dt);
  // Rockets wait until the lids have come to rest. With the timer zeroed at the toggle, the first
  // then leaves at once and the rest follow every 0.6 s, about six per opening.
  if (!moving && HatchOpen) FireHatchRockets(dt);
}

bool TEnemy_BossUboot::AnimateHatches(bool open, float dt) {
  bool moving = true;
  if (open) {
    HatchAngle -= 0.6f * dt;
    // At rest each further frame steps past the end and is clamped again, so the hatches go on
    // reporting that they have stopped.
    if (HatchAngle < -1.8f) {
      HatchAngle = -1.8f;
      moving = false;
    }
  } else {
    HatchAngle += 0.6f * dt;
    if (HatchAngle > 0) {
      HatchAngle = 0;
      moving = false;
    }
  }
  for (int32_t& id : HatchIDs)
    if (TVessa3D_MeshInfo* hatch = LiveMesh(id)) hatch->Rot.y = HatchAngle - kPi / 2;
  return moving;
}

void TEnemy_BossUboot::FireHatchRockets(float dt) {
  RocketTime -= dt;
  if (!(RocketTime < 0)) return;
  RocketTime = 0.6f;
  // Advances before firing: after a toggle the order is hatch 1, 2, 3, 0.
  if (++HatchIndex > 3) HatchIndex = 0;
  TVessa3D_MeshInfo* body = Mesh();
  if (!body) return;
  TheGame()->Weapons->Fire(boss::ScaledOffset(body->Pos, kRocketOffsets[HatchIndex], body->Scale),
                           TVec3{}, 9, 1);
}

void TEnemy_BossUboot::GunVolley(float dt) {
  // The recoil is the x of GunOffset, which PlaceParts adds to the body's position. It jumps to 10
  // and eases back at 50 per second, so it is spent after 0.2 s, just as the next volley falls
  // due.
  if (!boss::StepVolley(GunTime, GunShots, GunOffset.x, dt)) return;
  TVessa3D_MeshInfo* body = Mesh();
  if (!body) return;
  TWeaponList& weapons = *TheGame()->Weapons;
  for (const TVec3& m : kGunMuzzles)
    weapons.Fire(boss::Plus(body->Pos, m), kLaserDir, pkLaser2, OwnerEnemy);
}

void TEnemy_BossUboot::PlaceParts(float dt) {
  TVessa3D_MeshInfo* body = Mesh();
  if (!body) return;
  if (TheGame()->ViewMode == 0)
    boss::Bounce(TargetZ, WanderSpeed.z, dt, 300, -50, -300, 50);
  else
    boss::Bounce(TargetY, WanderSpeed.y, dt, 10, -50, -100, 50);
  // These steps are small, so the boat trails well behind a target that turns back at the limits.
  boss::EaseStep(body->Pos.y, TargetY, 800);
  boss::EaseStep(body->Pos.z, TargetZ, 800);
  if (TVessa3D_MeshInfo* guns = LiveMesh(GunsID)) {
    guns->Pos = boss::Plus(body->Pos, GunOffset);
    guns->Rot = body->Rot;
  }
  for (size_t i = 0; i < HatchIDs.size(); ++i)
    if (TVessa3D_MeshInfo* hatch = LiveMesh(HatchIDs[i]))
      hatch->Pos = boss::ScaledOffset(body->Pos, kHatchOffsets[i], body->Scale);
}

bool TEnemy_BossUboot::HitTest(const TVec3& pos, float) {
  TVessa3D_MeshInfo* body = Mesh();
  // One sphere round the body decides; guns and hatches outside it cannot be hit.
  return body && PointDistance(body->Pos, pos) < Radius;
}

bool TEnemy_BossUboot::Die() {
  TVessa3D_MeshInfo* body = Mesh();
  boss::Die(SavedScrollSpeed, body ? &body->Pos : nullptr);
  return true;
}

void TEnemy_BossUboot::ApplyDummy(TVessa3D_DummyActor&) {
  // Gathers guns and hatches at the body before the fight, as Update places them only once the
  // boss is active.
  PlaceParts(0);
}
