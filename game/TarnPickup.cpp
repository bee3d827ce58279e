/*
 * Spawns, spins and removes the bonus item meshes. A pickup holds its mesh by ID and looks it up
 * again each frame, so one freed elsewhere simply stops turning. The list owns the pickups.
 */
#include "game/TarnPickup.h"

#include "engine/Vessa3DEngine.h"
#include "game/SceneRefs.h"
#include "game/TarnGame.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"

TTARN_Pickup::TTARN_Pickup(uint8_t kind, const TVec3& pos) : Kind(kind) {
  // Each axis turns at -2.5 to 2.4 in steps of 0.1: a draw of 0 gives -2.5, 49 gives 2.4.
  Spin.x = float(rtl::Random(50) - 25) / 10;
  Spin.y = float(rtl::Random(50) - 25) / 10;
  Spin.z = float(rtl::Random(50) - 25) / 10;
  const std::string name = "Pickup" + rtl::IntToStr(rtl::Random(9999999));
  MeshID = AddGameMesh(name, "Textures\\Meshes\\Pickup.vtx", "Meshes\\Pickup.mesh");
  LiveMesh(MeshID)->Pos = pos;
}

void TTARN_Pickup::Update(float deltaTime) {
  TVessa3D_MeshInfo* mesh = LiveMesh(MeshID);
  if (!mesh) return;
  mesh->Rot.x += Spin.x * deltaTime;
  mesh->Rot.y += Spin.y * deltaTime;
  mesh->Rot.z += Spin.z * deltaTime;
}

void TTARN_Pickup::RemoveMesh() {
  DeleteMesh(MeshID);
  MeshID = -1;
}

void TTARN_PickupList::Add(uint8_t kind, const TVec3& pos) {
  Items.push_back(std::make_unique<TTARN_Pickup>(kind, pos));
  TheGame()->Effects->SpawnEffect(ekPickupSpawn, pos, MakeVec3(0, 0, 0), MakeVec3(1, 1, 1));
}

void TTARN_PickupList::Update(float deltaTime) {
  for (auto& p : Items) p->Update(deltaTime);
}

void TTARN_PickupList::Clear() {
  // Destroying a pickup leaves its mesh placed, so meshes go first.
  for (auto& p : Items) p->RemoveMesh();
  Items.clear();
}
