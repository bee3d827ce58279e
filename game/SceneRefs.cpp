/*
 * Turns the IDs the game stores into engine objects at each use, and adds or deletes those
 * objects. A look-up gives nullptr for a negative ID, a missing object or no Engine, while adding
 * uses Engine directly and needs it to exist. The Live variants also write -1 into the caller's ID
 * on a miss. Returned pointers belong to the engine's lists and hold only until the object is
 * deleted.
 */
#include "game/SceneRefs.h"

#include "engine/Vessa3DEngine.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"

int32_t AddGameMesh(const std::string& name, const std::string& texture,
                    const std::string& meshFile) {
  TVessa3D_MeshList& list = *Engine->Geometry->MeshList;
  int32_t index = list.AddMeshInfo(name, texture, meshFile);
  TVessa3D_MeshInfo& info = *list.Infos[size_t(index)];
  info.TextureName = texture;
  info.TextureIndex = Engine->Textures->Load(texture);
  return info.ID;
}

TVessa3D_MeshInfo* FindMesh(int32_t id) {
  if (!Engine || id < 0) return nullptr;
  TVessa3D_MeshList& list = *Engine->Geometry->MeshList;
  int32_t i = list.IndexOfInfoID(id);
  return i == -1 ? nullptr : list.Infos[size_t(i)].get();
}

namespace {

// id refers to the caller's own handle, so one miss clears it and later look-ups stop at the id <
// 0 test.
template <class T> T* Forgetting(int32_t& id, T* found) {
  if (!found) id = -1;
  return found;
}

} // namespace

TVessa3D_MeshInfo* LiveMesh(int32_t& id) {
  return Forgetting(id, FindMesh(id));
}

TVessa3D_MeshInfo* LiveMesh(int32_t& id, int32_t& at) {
  TVessa3D_MeshInfo* found = nullptr;
  if (Engine && id >= 0) {
    TVessa3D_MeshList& list = *Engine->Geometry->MeshList;
    const int32_t i = list.IndexOfInfoID(id, at);
    if (i != -1) found = list.Infos[size_t(i)].get();
  }
  return Forgetting(id, found);
}

void PrefetchMesh(int32_t at) {
  if (!Engine || at < 0) return;
  const auto& infos = Engine->Geometry->MeshList->Infos;
  // The remembered index may lie past the end once the list has shrunk, hence the bounds test; the
  // mesh itself is not read here.
  if (size_t(at) < infos.size()) __builtin_prefetch(infos[size_t(at)].get());
}

TVessa3D_ParticleEmitter* LiveEmitter(int32_t& id) {
  return Forgetting(id, FindEmitter(id));
}

TVessa3D_ParticleEmitter* LiveEmitter(int32_t& id, int32_t& at) {
  TVessa3D_ParticleEmitter* found = nullptr;
  if (Engine && id >= 0) {
    const int32_t i = Engine->ParticleEngine->IndexOfID(id, at);
    if (i >= 0) found = Engine->ParticleEngine->Emitters[size_t(i)].get();
  }
  return Forgetting(id, found);
}

TVessa3D_Light* LiveLight(int32_t& id) {
  return Forgetting(id, FindLight(id));
}

// id comes by value, so the caller's copy keeps its number and has to be reset there, as
// TTARNFX_Derbis::FreeEmitter does.
void DeleteMesh(int32_t id) {
  if (!Engine || id < 0) return;
  TVessa3D_MeshList& list = *Engine->Geometry->MeshList;
  int32_t i = list.IndexOfInfoID(id);
  if (i != -1) list.DeleteInfo(i);
}

int32_t AddGameEmitter(const std::string& name) {
  int32_t i = Engine->ParticleEngine->AddEmitter(name);
  return i == -1 ? -1 : Engine->ParticleEngine->Emitters[size_t(i)]->ID;
}

TVessa3D_ParticleEmitter* FindEmitter(int32_t id) {
  if (!Engine || id < 0) return nullptr;
  int32_t i = Engine->ParticleEngine->IndexOfID(id);
  return i < 0 ? nullptr : Engine->ParticleEngine->Emitters[size_t(i)].get();
}

void DeleteEmitter(int32_t id) {
  if (!Engine || id < 0) return;
  int32_t i = Engine->ParticleEngine->IndexOfID(id);
  if (i >= 0) Engine->ParticleEngine->Delete(i);
}

int32_t AddNumberedEmitter(const std::string& prefix, int32_t range) {
  constexpr int kTries = 8;
  for (int t = 0; t < kTries; ++t) {
    // Random(range) draws 0 to range - 1: prefix "Trail" with range 999999 gives names from Trail0
    // to Trail999998.
    int32_t id = AddGameEmitter(prefix + rtl::IntToStr(rtl::Random(range)));
    if (id != -1) return id;
  }
  return -1;
}

TVessa3D_Light* FindLight(int32_t id) {
  if (!Engine || id < 0) return nullptr;
  int32_t i = Engine->Lights->IndexOfID(id);
  return i == -1 ? nullptr : Engine->Lights->Items[size_t(i)].get();
}
