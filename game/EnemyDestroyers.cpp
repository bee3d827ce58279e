#include "game/EnemyDestroyers.h"

#include "engine/Vessa3DEngine.h"
#include "game/SceneRefs.h"
#include "game/TarnGame.h"
#include "platform/rtl/random.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// The destroyer's four launchers, used in this order.
const TVec3 kMuzzles[4] = {{0, -1, 37}, {0, -1, -37}, {0, -11, 32}, {0, -11, -32}};

// The army destroyer's hit spheres around its hull.
const TVec3 kSpheres[4] = {{30, 0, 20}, {-30, 0, 20}, {30, 0, -20}, {-30, 0, -20}};

TVec3 Plus(const TVec3& a, const TVec3& b) {
  return MakeVec3(a.x + b.x, a.y + b.y, a.z + b.z);
}

} // namespace

TSinkingEnemy::TSinkingEnemy(const char* meshFile, const char* texture, float viewMargin,
                             float speed)
    : viewMargin_(viewMargin), speed_(speed) {
  LoadMesh(meshFile, texture);
  if (TVessa3D_MeshInfo* mesh = Mesh()) {
    mesh->Rot.y = -kPi / 2;
    mesh->Rot.z = kPi;
  }
}

void TSinkingEnemy::RemoveMesh() {
  StopWake(); // an enemy that goes takes its wake along; a sunk one has none left
  DeleteMesh(MeshID);
  MeshID = -1;
}

void TSinkingEnemy::Update(float deltaTime) {
  const float d = deltaTime;
  TVessa3D_MeshInfo* mesh = Mesh();
  if (State == 2 || !mesh) { // sunk, or the hull was freed with the scene
    Active = false;
    return;
  }
  TTARNGame& game = *TheGame();
  if (State == 1) {
    BlastTime -= d;
    if (BlastTime < 0) {
      SpawnAtBody(ekDerbis);
      TVec3 at = mesh->Pos;
      at.x += float(rtl::Random(250) - 125);
      at.y += float(rtl::Random(50) - 25);
      at.z += float(rtl::Random(50) - 25);
      game.Effects->SpawnEffect(ekExplosion, at, mesh->Rot, mesh->Scale);
      BlastTime = 0.1f;
    }
    SinkTime -= d;
    if (SinkTime < 0) {
      State = 2;
      RemoveMesh();
      Active = false;
      return;
    }
  }
  FollowHull(mesh->Pos);
  Active = game.Camera->IsInView(mesh->Pos, viewMargin_);
  if (!Active) return;
  mesh->Pos.x -= speed_ * d;
  if (State == 0) {
    Sail(d);
    return;
  }
  SinkSpeed += 90 * d;
  mesh->Pos.y -= SinkSpeed * d;
  mesh->Rot.y -= 0.001f * SinkSpeed * d;
  mesh->Rot.z -= 0.001f * SinkSpeed * d;
  mesh->Rot.x -= 0.005f * SinkSpeed * d;
}

bool TSinkingEnemy::Die() {
  if (State == 0) DropPickup();
  StopWake();
  State = 1;
  SinkTime = 1.0f;
  BlastTime = 0;
  return false;
}

void TSinkingEnemy::ApplyDummy(TVessa3D_DummyActor& dummy) {
  PickupKind = ReadPickup(dummy);
}

TEnemy_Destroyer::TEnemy_Destroyer()
    : TSinkingEnemy("meshes\\Destroyer.mesh", "Textures\\Enemys\\Destroyer.jpg", 80, 10) {
  Radius = 50;
  Health = 150;
  Bounty = 1500;
  // A taken name gives no emitter: draw again a few times, else sail without a wake.
  EmitterID = AddNumberedEmitter("DestroyerEmitter", 9999);
  TVessa3D_ParticleEmitter* e = LiveEmitter(EmitterID, EmitterAt);
  if (!e) return;
  e->TextureName = "Textures\\particles\\Flare.jpg";
  e->TextureIndex = Engine->Textures->Load(e->TextureName);
  e->SetMaxParticles(25);
  e->MinlifeTime = 0.1f;
  e->MaxlifeTime = 0.5f;
  e->SpawnInterval = 0.015f;
  e->BlendMode = 1;
  e->Offset = MakeVec3(0, 0, 0);
  e->MinScale = MakeVec3(10, 10, 8);
  e->MaxScale = MakeVec3(20, 20, 8);
  e->MinRotation = e->MaxRotation = MakeVec3(0, 0, 0);
  e->MaxVelocity = MakeVec3(100, 0, 0);
  e->MinVelocity = MakeVec3(75, 0, 0);
  e->MaxRotVelocity = e->MinRotVelocity = MakeVec3(0, 0, 0);
  e->MinScaleVelocity = MakeVec3(25, 25, 0);
  e->MaxScaleVelocity = MakeVec3(50, 25, 0);
  e->BeginColor = TColor4{255, 150, 25, 0};
  e->EndColor = TColor4{10, 10, 10, 0};
  e->Gravity = MakeVec3(0, 0, 0);
  e->Enabled = true;
}

bool TEnemy_Destroyer::HitTest(const TVec3& pos, float) {
  TVessa3D_MeshInfo* mesh = Mesh();
  return State != 2 && mesh && WithinRadius(mesh->Pos, pos, Radius);
}

bool TEnemy_Destroyer::HitBound(TVec3& centre, float& radius) const {
  return BodySphere(centre, radius);
}

void TEnemy_Destroyer::FireRocket() {
  TVessa3D_MeshInfo* mesh = Mesh();
  if (RocketCount >= 4 || !mesh) return;
  TheGame()->Weapons->Fire(Plus(mesh->Pos, kMuzzles[RocketCount]), MakeVec3(-400, 0, 0), pkStraight,
                           OwnerEnemy);
  RocketCount += 1;
}

// Runs only while the ship is in view, and the clock with it: the rockets leave after about 1,
// 1.5, 2 and 2.5 seconds in view.
void TEnemy_Destroyer::Sail(float deltaTime) {
  RocketTime -= deltaTime;
  if (RocketTime < 0) {
    FireRocket();
    RocketTime = 0.5f;
  }
}

void TEnemy_Destroyer::FollowHull(const TVec3& body) {
  if (TVessa3D_ParticleEmitter* e = LiveEmitter(EmitterID, EmitterAt))
    e->Pos = MakeVec3(body.x + 100, body.y - 8, body.z);
}

void TEnemy_Destroyer::StopWake() {
  if (TVessa3D_ParticleEmitter* e = LiveEmitter(EmitterID, EmitterAt)) e->Enabled = false;
  DeleteEmitter(EmitterID);
  EmitterID = -1;
}

TEnemy_ArmyDestroyer::TEnemy_ArmyDestroyer()
    : TSinkingEnemy("meshes\\ArmyDestroyer.mesh", "Textures\\Enemys\\ArmyDestroyer.jpg", 200, 25) {
  Radius = 40;
  Health = 250;
  Bounty = 2000;
}

bool TEnemy_ArmyDestroyer::HitTest(const TVec3& pos, float) {
  TVessa3D_MeshInfo* mesh = Mesh();
  if (State == 2 || !mesh) return false;
  // With the ship at x 100, z 0, a shot at its height at x 165, z 20 is 35 from the sphere centre
  // at x 130 and hits; at x 175 it is 45 away and misses.
  for (const TVec3& s : kSpheres)
    if (WithinRadius(Plus(mesh->Pos, s), pos, Radius)) return true;
  return false;
}

void TEnemy_ArmyDestroyer::FireRay() {
  TVessa3D_MeshInfo* mesh = Mesh();
  if (!mesh) return;
  TheGame()->Weapons->Fire(mesh->Pos, MakeVec3(0, 0, kPi), pkBossRay, OwnerEnemy);
  SpawnAtBody(ekPickupExplosion);
}

void TEnemy_ArmyDestroyer::Sail(float deltaTime) {
  FireTime -= deltaTime;
  if (FireTime < 0) {
    FireRay();
    FireTime = 0.6f;
  }
}
