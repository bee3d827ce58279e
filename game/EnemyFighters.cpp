#include "game/EnemyFighters.h"

#include <cmath>
#include <exception>

#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DLog.h"
#include "game/SceneRefs.h"
#include "game/TarnGame.h"
#include "platform/rtl/random.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kViewMargin = 90;
constexpr float kVeerDistance = 150; // side movement starts this close ahead of the camera
constexpr float kVeerSpeed = 75;
const TVec3 kLaserDir = MakeVec3(-0.4f, 0, 0);

// Values go by position in TFighterKind's order, so a field added in the middle shifts those after
// it.
const TFighterKind kDrone = {"meshes\\Drone.mesh",
                             "Textures\\Enemys\\Drone.jpg",
                             0,
                             30,
                             15,
                             400,
                             75,
                             true,
                             0.5f,
                             10,
                             0.25f,
                             10,
                             false};
// With a first draw of 0 the first pair comes after 0.5 seconds in view. NextBase and NextDraw are
// not read for a volley kind.
const TFighterKind kJetFighter = {"meshes\\Enemy1.mesh",
                                  "Textures\\Enemys\\Enemy1.jpg",
                                  1.4f,
                                  30,
                                  20,
                                  800,
                                  100,
                                  true,
                                  0.5f,
                                  0,
                                  0,
                                  0,
                                  true};
const TFighterKind kSharkFighter = {"Meshes\\Sharkfighter.mesh",
                                    "Textures\\Enemys\\sharkfighterskin.jpg",
                                    0.4f,
                                    50,
                                    30,
                                    500,
                                    120,
                                    false,
                                    0.5f,
                                    5,
                                    0.25f,
                                    2,
                                    false};

// A drone that draws 4 for its first shot waits 0.5 + 0.3 * 4 = 1.7 seconds.
float DrawTime(float base, int32_t draw) {
  return draw > 0 ? base + 0.3f * float(rtl::Random(draw)) : base;
}

} // namespace

// Kind is kept by reference, so the table must outlive the craft.
TFighterEnemy::TFighterEnemy(const TFighterKind& kind) : Kind(kind) {
  LoadMesh(kind.MeshFile, kind.Texture);
  if (TVessa3D_MeshInfo* mesh = Mesh(); mesh && kind.Scale > 0)
    mesh->Scale = MakeVec3(kind.Scale, kind.Scale, kind.Scale);
  Radius = kind.Radius;
  Health = kind.Health;
  Bounty = kind.Bounty;
  FireTime = DrawTime(kind.FirstBase, kind.FirstDraw);
}

TEnemy_Drone::TEnemy_Drone() : TFighterEnemy(kDrone) {}

TEnemy_JetFighter::TEnemy_JetFighter() : TFighterEnemy(kJetFighter) {}

TEnemy_SharkFighter::TEnemy_SharkFighter() : TFighterEnemy(kSharkFighter) {
  // Wobble is off for this kind, so Update leaves Rot alone and this turn stays.
  if (TVessa3D_MeshInfo* mesh = Mesh()) mesh->Rot = MakeVec3(-kPi / 2, -kPi / 2, 0);
}

void TFighterEnemy::RemoveMesh() {
  if (!Mesh()) return;
  try {
    DeleteMesh(MeshID);
  } catch (const std::exception&) {
    Log("Enemy - Error deleting mesh info");
  }
  // Reached after a failed delete too, so the craft does not hold on to the ID.
  MeshID = -1;
}

void TFighterEnemy::FireAt(const TVec3& body) {
  TWeaponList& weapons = *TheGame()->Weapons;
  if (!Kind.Volley) {
    weapons.Fire(body, kLaserDir, pkLaser2, OwnerEnemy);
    FireTime = DrawTime(Kind.NextBase, Kind.NextDraw);
    return;
  }
  weapons.Fire(MakeVec3(body.x, body.y, body.z + 15), kLaserDir, pkLaser2, OwnerEnemy);
  weapons.Fire(MakeVec3(body.x, body.y, body.z - 15), kLaserDir, pkLaser2, OwnerEnemy);
  if (ShotCount < 1) {
    FireTime = 0.2f;
    ShotCount += 1;
  } else {
    FireTime = 1.5f;
    ShotCount = 0;
  }
}

void TFighterEnemy::Update(float deltaTime) {
  TVessa3D_MeshInfo* mesh = Mesh();
  Active = mesh && TheGame()->Camera->IsInView(mesh->Pos, kViewMargin);
  if (!Active) return; // frozen: no move, no fire, no countdown
  const float d = deltaTime;
  FireTime -= d;
  if (FireTime < 0) FireAt(mesh->Pos);
  mesh->Pos.x -= Kind.Speed * d;
  if (Kind.Wobble) {
    mesh->Rot.y = std::sin(BobPhase) / 3 - kPi / 2;
    mesh->Rot.z = kPi;
    BobPhase += kPi * d;
  }
  if (!(Engine->Camera->Position.x + kVeerDistance > mesh->Pos.x)) return;
  switch (Movement) {
  case 1:
    mesh->Pos.y += kVeerSpeed * d;
    break;
  case 2:
    mesh->Pos.y -= kVeerSpeed * d;
    break;
  case 3:
    mesh->Pos.z += kVeerSpeed * d;
    break;
  case 4:
    mesh->Pos.z -= kVeerSpeed * d;
    break;
  default:
    break;
  }
}

bool TFighterEnemy::HitTest(const TVec3& pos, float) {
  TVessa3D_MeshInfo* mesh = Mesh();
  return mesh && WithinRadius(mesh->Pos, pos, Radius);
}

bool TFighterEnemy::HitBound(TVec3& centre, float& radius) const {
  return BodySphere(centre, radius);
}

bool TFighterEnemy::Die() {
  DropPickup();
  Explode();
  return true;
}

void TFighterEnemy::ApplyDummy(TVessa3D_DummyActor& dummy) {
  Movement = ReadMovement(dummy);
  // A random start keeps craft from swaying in step: a draw of 314 gives 3.14, about half a cycle
  // ahead of 0.
  if (Kind.Wobble) BobPhase = float(rtl::Random(9999)) / 100;
  PickupKind = ReadPickup(dummy);
}
