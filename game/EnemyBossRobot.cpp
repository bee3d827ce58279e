/*
 * Runs a boss made of four meshes, with the body leading and the other parts placed from it. Until
 * the body comes into view Update only watches for it; from then on each frame steps the attack
 * state, moves the body towards a wandering target, hangs the parts on it and refreshes the health
 * bar. The attacks are countdown timers that the current state lets run. Parts are looked up by ID
 * at each use, and a missing one is skipped.
 */
#include "game/EnemyBossRobot.h"

#include "engine/Vessa3DMeshInfo.h"
#include "game/EnemyBoss.h"
#include "game/SceneRefs.h"
#include "game/TarnGame.h"
#include "platform/rtl/random.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kFullHealth = 6000;
const char* const kBodyTexture = "Textures\\Enemys\\RobotBossBody.vtx";

// In gun units, multiplied by the guns' scale.
const TVec3 kRayMuzzles[6] = {{-19, 0, -40},  {-19, 0, 40},   {-19, -13, -40},
                              {-19, -13, 40}, {-19, 13, -40}, {-19, 13, 40}};

// A hit sphere tied to one of the parts. Unlike the ray muzzles, its offset is in world units and
// is not multiplied by the part's scale.
struct HitSphere {
  enum From { Head, Body, Guns } Centre;
  TVec3 Offset;
  float Radius;
};
const HitSphere kHitSpheres[5] = {{HitSphere::Head, {0, 40, 0}, 45},
                                  {HitSphere::Body, {0, 0, 0}, 100},
                                  {HitSphere::Body, {0, 90, -20}, 100},
                                  {HitSphere::Guns, {0, 0, -120}, 60},
                                  {HitSphere::Guns, {0, 0, 120}, 60}};

} // namespace

TEnemy_BossRobot::TEnemy_BossRobot() {
  LoadMesh("meshes\\BossRobot\\Body.mesh", kBodyTexture);
  TVessa3D_MeshInfo* body = Mesh();
  if (body) {
    body->Rot.y = -kPi / 2;
    body->Scale = MakeVec3(3, 3, 3);
  }
  Radius = 100;
  Health = kFullHealth;
  Bounty = 40000;
  PickupKind = puNone;
  HangerID = boss::AddPart("BossGunS", kBodyTexture, "meshes\\BossRobot\\GunsHangup.mesh");
  GunsID = boss::AddPart("BossGun1", "Textures\\Enemys\\RobotBossGuns.vtx",
                         "meshes\\BossRobot\\Guns.mesh");
  HeadID = boss::AddPart("BossGun2", kBodyTexture, "meshes\\BossRobot\\Head.mesh");
  // Without a body there is no pose to copy, so the parts keep what AddPart gave them.
  if (!body) return;
  for (int32_t id : {HangerID, GunsID, HeadID})
    if (TVessa3D_MeshInfo* part = LiveMesh(id)) {
      part->Pos = body->Pos;
      part->Rot = body->Rot;
      part->Scale = body->Scale;
    }
}

void TEnemy_BossRobot::RemoveMesh() {
  // Resetting each ID to -1 keeps later lookups from using the number of a deleted mesh.
  for (int32_t* id : {&MeshID, &GunsID, &HeadID, &HangerID}) {
    DeleteMesh(*id);
    *id = -1;
  }
}

void TEnemy_BossRobot::Update(float dt) {
  TVessa3D_MeshInfo* body = Mesh();
  if (!body) return;
  TTARNGame& game = *TheGame();
  if (!Active) {
    if (game.Camera->IsInView(body->Pos, -150)) {
      Active = true;
      SavedScrollSpeed = boss::Engage();
      Target = MakeVec3(0, -100, 0);
      StateTime = 10;
    }
    // The frame that engages the boss ends here too, so attacks and the health bar start one frame
    // later.
    return;
  }
  StepState(dt);
  PlaceParts(dt);
  // Overrides whatever state is running, even the opening wait. The view test stops it from
  // restarting the pause each frame once the view is 0.
  if (Health < 4000 && game.ViewMode == 1) {
    game.SetViewMode(0);
    State = 2;
    StateTime = 3;
  }
  // The bar takes a percentage: 3000 of 6000 health gives 50.
  game.SetBossBar(true, Health / kFullHealth * 100);
}

void TEnemy_BossRobot::StepState(float dt) {
  switch (State) {
  case 0:
    StateTime -= dt;
    if (StateTime < 0) {
      State = 1;
      RayTime = 0;
      RayShots = 0;
      WanderSpeed = MakeVec3(0, 0, 50);
    }
    break;
  case 1:
    LavaBombs(dt);
    break;
  case 2:
    StateTime -= dt;
    if (StateTime < 0) {
      // Zeroing the timer makes the first ray leave on the first frame of state 3, and zeroing the
      // count gives a full first burst.
      State = 3;
      RayTime = 0;
      RayShots = 0;
    }
    break;
  case 3:
    RayVolley(dt);
    LavaBombs(dt);
    break;
  }
}

void TEnemy_BossRobot::LavaBombs(float dt) {
  BombTime -= dt;
  if (!(BombTime < 0)) return;
  // Set before the body is looked up, so the rhythm goes on even if no bomb can be thrown.
  BombTime = 0.2f;
  TVessa3D_MeshInfo* body = Mesh();
  if (!body) return;
  // The mouth is given in body units: at scale 3 it lies 45 units towards negative x and about 211
  // above the body's centre.
  TVec3 p =
      MakeVec3(body->Pos.x - 15 * body->Scale.x, body->Pos.y + 70.45f * body->Scale.y, body->Pos.z);
  TTARNGame& game = *TheGame();
  game.Effects->SpawnEffect(ekFlash, p, MakeVec3(200, 100, 32), MakeVec3(1, 1, 1));
  TVec3 dir;
  dir.x = -200;
  dir.y = RandomRangeFloat(-300, 100);
  dir.z = RandomRangeFloat(-100, 100);
  game.Weapons->Fire(p, dir, pkBomb, OwnerEnemy);
}

void TEnemy_BossRobot::RayVolley(float dt) {
  RayTime -= dt;
  if (!(RayTime < 0)) return;
  FireRay(kRayMuzzles[rtl::Random(6)]);
  // Waits 0.1 to 0.2 s between rays; the ninth ray ends the burst and the wait becomes 2 s.
  RayTime = 0.1f + float(rtl::RandomReal()) / 10;
  if (++RayShots > 8) {
    RayShots = 0;
    RayTime = 2;
  }
}

void TEnemy_BossRobot::FireRay(const TVec3& offset) {
  float f = float(rtl::RandomReal());
  TVessa3D_MeshInfo* guns = LiveMesh(GunsID);
  TVessa3D_MeshInfo* body = Mesh();
  if (!guns || !body) return;
  // At the guns' scale of 3 the offset (-19, 0, -40) becomes (-57, 0, -120) from the gun block.
  TVec3 muzzle = boss::ScaledOffset(guns->Pos, offset, guns->Scale);
  TVec3 dir = guns->Rot;
  // The direction is a set of angles here, not a velocity as for the bombs. Half a turn is added
  // to the guns' z angle, and the random part spreads the rays by up to 0.125 radians, about 7
  // degrees, to either side.
  dir.z = guns->Rot.z + kPi + (f - 0.5f) / 4;
  TTARNGame& game = *TheGame();
  game.Weapons->Fire(muzzle, dir, pkBossRay, OwnerEnemy);
  game.Effects->SpawnEffect(ekPickupExplosion, muzzle, body->Rot, body->Scale);
}

// Moves the body first and then derives the parts from its new position; the other order would
// leave them a frame behind. Only the axis of the current view wanders, but both are eased, so the
// other one settles on its last target.
void TEnemy_BossRobot::PlaceParts(float dt) {
  TVessa3D_MeshInfo* body = Mesh();
  if (!body) return;
  if (TheGame()->ViewMode == 0)
    boss::Bounce(Target.z, WanderSpeed.z, dt, 500, -100, -500, 100);
  else
    boss::Bounce(Target.y, WanderSpeed.y, dt, 10, -100, -100, 100);
  boss::EaseStep(body->Pos.y, Target.y, 300);
  boss::EaseStep(body->Pos.z, Target.z, 300);
  TVessa3D_MeshInfo* guns = LiveMesh(GunsID);
  if (guns) {
    guns->Pos = boss::ScaledOffset(body->Pos, GunsOffset, body->Scale);
    guns->Rot = GunsRot;
  }
  // Falls back to the spot the guns would take, so the hanger stays on the body when the gun block
  // has gone.
  if (TVessa3D_MeshInfo* hanger = LiveMesh(HangerID))
    hanger->Pos = guns ? guns->Pos : boss::ScaledOffset(body->Pos, GunsOffset, body->Scale);
  if (TVessa3D_MeshInfo* head = LiveMesh(HeadID)) {
    head->Pos = boss::ScaledOffset(body->Pos, HeadOffset, body->Scale);
    head->Rot = boss::Plus(body->Rot, HeadRot);
  }
}

bool TEnemy_BossRobot::HitTest(const TVec3& pos, float) {
  TVessa3D_MeshInfo* body = Mesh();
  if (!body) return false;
  TVessa3D_MeshInfo* head = LiveMesh(HeadID);
  TVessa3D_MeshInfo* guns = LiveMesh(GunsID);
  for (const HitSphere& s : kHitSpheres) {
    TVessa3D_MeshInfo* from = s.Centre == HitSphere::Head   ? head
                              : s.Centre == HitSphere::Guns ? guns
                                                            : body;
    // With the body at scale 3 the head sits 156 above it, and its sphere is centred another 40
    // higher, at 196.
    if (from && PointDistance(boss::Plus(from->Pos, s.Offset), pos) < s.Radius) return true;
  }
  return false;
}

bool TEnemy_BossRobot::Die() {
  TVessa3D_MeshInfo* body = Mesh();
  // Hands over a pointer into the body mesh, so it has to run before RemoveMesh. The saved speed
  // is set on engagement, so the boss is expected to have been active.
  boss::Die(SavedScrollSpeed, body ? &body->Pos : nullptr);
  return true;
}

void TEnemy_BossRobot::ApplyDummy(TVessa3D_DummyActor&) {
  // Update leaves the parts alone until the boss is active, so this call is what brings them to
  // the body. A zero step stops the wander target, but the easing takes no time and still makes
  // one step.
  PlaceParts(0);
}
