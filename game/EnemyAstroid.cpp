/*
 * Draws a rock's size once and derives its hit radius, health and bounty from that draw, so a
 * bigger rock is tougher and easier to hit. Update sets whether the rock is active and turns it
 * while it is; the hit test and the hit bound both rest on the body's position and Radius and must
 * stay in step.
 */
#include "game/EnemyAstroid.h"

#include "engine/Vessa3DEngine.h"
#include "game/SceneRefs.h"
#include "game/TarnGame.h"
#include "platform/rtl/random.h"

TEnemy_Astroid::TEnemy_Astroid() {
  LoadMesh("meshes\\Astroid.mesh", "Textures\\Terrain\\Ground.jpg");
  TVec3 rot;
  rot.x = float(rtl::Random(100)) / 100;
  rot.y = float(rtl::Random(100)) / 100;
  rot.z = float(rtl::Random(100)) / 100;
  // Runs from -0.50 to 0.49, so a rock may turn either way or hardly at all.
  SpinX = float(rtl::Random(100) - 50) / 100;
  SpinY = float(rtl::Random(100) - 50) / 100;
  const float s = float(rtl::Random(40) + 80) / 100; // 0.80 to 1.19
  if (TVessa3D_MeshInfo* mesh = Mesh()) {
    mesh->Rot = rot;
    mesh->Scale = MakeVec3(s, s, s);
  }
  Radius = 60 * s;
  Health = 100 * s;
  // A draw of 20 gives scale 1.00 and health 100, which still pays 500; a draw of 21 gives 101 and
  // pays 600.
  Bounty = Health > 100 ? 600 : 500;
}

void TEnemy_Astroid::RemoveMesh() {
  DeleteMesh(MeshID);
  MeshID = -1;
}

void TEnemy_Astroid::Update(float deltaTime) {
  TVessa3D_MeshInfo* mesh = Mesh();
  // Testing the mesh first keeps a rock whose body has gone from being read, and makes it
  // inactive.
  Active = mesh && TheGame()->Camera->IsInView(mesh->Pos, 2 * Radius);
  if (!Active) return;
  mesh->Rot.x += SpinX * deltaTime;
  mesh->Rot.y += SpinY * deltaTime;
}

bool TEnemy_Astroid::HitTest(const TVec3& pos, float) {
  TVessa3D_MeshInfo* mesh = Mesh();
  return mesh && WithinRadius(mesh->Pos, pos, Radius);
}

bool TEnemy_Astroid::HitBound(TVec3& centre, float& radius) const {
  return BodySphere(centre, radius);
}

bool TEnemy_Astroid::Die() {
  DropPickup();
  Explode();
  return true;
}

void TEnemy_Astroid::ApplyDummy(TVessa3D_DummyActor& dummy) {
  PickupKind = ReadPickup(dummy);
}
