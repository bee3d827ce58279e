/*
 * Turns the mesh lines of a map section into placed instances, loading each mesh file on first
 * use. ParseInfoLine collects the values of a line and calls AddMeshInfo, which resolves mesh and
 * texture to list indices through GetMesh and the texture list. Instances keep both an index and a
 * plain pointer to a mesh owned by Meshes, so meshes have to outlive them. Init comes first,
 * because buffers, textures and physics bodies are reached through the pointers it stores.
 */
#include "engine/Vessa3DMeshList.h"

#include <exception>

#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DMapFile.h"
#include "engine/Vessa3DTextures.h"
#include "platform/physics/physics.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strings.h"

TVessa3D_MeshList::TVessa3D_MeshList(std::string basePath) : BasePath(std::move(basePath)) {}

void TVessa3D_MeshList::Init(TDravoScreen* screen, TVessa3D_Textures* textures,
                             physics::World* physicsWorld) {
  Screen = screen;
  Textures = textures;
  PhysicsWorld = physicsWorld;
}

int32_t TVessa3D_MeshList::NewMeshID() const {
  // The callback reports ids already in use, so the new id is unique in the list and LoadMeshFile
  // can find its mesh by it.
  return NewRandomID(999999, [&](int32_t id) {
    for (const auto& m : Meshes)
      if (m->ID == id) return true;
    return false;
  });
}

int32_t TVessa3D_MeshList::NewInfoID() const {
  return NewRandomID(9999999, [&](int32_t id) { return IndexOfInfoID(id) != -1; });
}

int32_t TVessa3D_MeshList::AddMeshInfo(const std::string& name, const std::string& textureName,
                                       const std::string& meshFile) {
  // The mesh first: a load that throws during a map load must leave no half-made instance.
  int32_t meshIndex = GetMesh(meshFile);
  int32_t textureIndex = Textures ? Textures->Load(textureName) : -1;
  auto info = std::make_unique<TVessa3D_MeshInfo>(name, NewInfoID());
  info->MeshFile = meshFile;
  info->MeshIndex = meshIndex;
  // A missing mesh file still produces an instance, with index -1, no mesh pointer and Ready
  // false.
  info->Mesh = meshIndex >= 0 ? Meshes[meshIndex].get() : nullptr;
  info->TextureName = textureName;
  info->TextureIndex = textureIndex;
  info->UpdateReady(Screen, Textures ? Textures->Get(textureIndex) : nullptr, info->Mesh);
  Infos.push_back(std::move(info));
  // The id index has to follow each change of Infos, here and in DeleteInfo, or IndexOfInfoID
  // would work from outdated positions.
  infoByID_.Appended(Infos);
  return int32_t(Infos.size()) - 1;
}

void TVessa3D_MeshList::DeleteInfo(int32_t index) {
  if (index < 0 || index >= InfoCount()) return;
  TVessa3D_MeshInfo& info = *Infos[index];
  // The instance holds its body as a plain pointer and does not free it, so the body is destroyed
  // while the pointer can still be read.
  if (info.PhysicsBody) {
    if (PhysicsWorld) PhysicsWorld->DestroyBody(info.PhysicsBody);
    info.PhysicsBody = nullptr;
  }
  // Copied before the erase, which destroys the instance and leaves the reference "info" dangling.
  int32_t id = info.ID;
  Infos.erase(Infos.begin() + index);
  infoByID_.Erased(Infos, size_t(index), id);
}

int32_t TVessa3D_MeshList::IndexOfInfoID(int32_t id) const {
  return infoByID_.Find(Infos, id);
}

int32_t TVessa3D_MeshList::IndexOfInfoName(const std::string& name) const {
  // Names may repeat; searching from the end returns the instance added last.
  for (int32_t i = InfoCount() - 1; i >= 0; --i)
    if (Infos[i]->Name == name) return i;
  return -1;
}

// Names compare exactly, so two spellings of one path load as two meshes. A mesh found in the list
// is returned as it is; only a fresh load builds the vertex buffers of its levels.
int32_t TVessa3D_MeshList::GetMesh(const std::string& fileName) {
  for (int32_t i = int32_t(Meshes.size()) - 1; i >= 0; --i)
    if (Meshes[i]->FileName == fileName) return i;
  int32_t index = LoadMeshFile(fileName);
  if (index == -1) return -1;
  for (TVessa3D_MeshLOD& lod : Meshes[index]->LODs) lod.Object->BuildBuffers(Screen);
  return index;
}

int32_t TVessa3D_MeshList::LoadMeshFile(const std::string& fileName) {
  if (!rtl::FileExists(rtl::DataFile(BasePath, fileName))) return -1;
  int32_t id = NewMeshID();
  auto mesh = std::make_unique<TVessa3D_Mesh>(id);
  mesh->FileName = fileName;
  Meshes.push_back(std::move(mesh));
  int32_t index = -1;
  for (int32_t i = 0; i < int32_t(Meshes.size()); ++i)
    if (Meshes[i]->ID == id) index = i;
  TVessa3D_Mesh& m = *Meshes[index];
  try {
    if (m.LoadFromFile(BasePath, fileName)) return index;
  } catch (const std::exception& e) {
    m.Clear();
    // A map load reports the error itself; a mesh spawned in the frame must not unwind it.
    if (::Engine && ::Engine->Loading) throw;
    LogError("Error in mesh file " + fileName + ": " + e.what());
  }
  return -1;
}

void TVessa3D_MeshList::LoadFromMapSection(const std::string& text) {
  std::vector<std::string_view> lines;
  ForEachLine(text, [&](std::string_view line) { lines.push_back(line); });
  std::string line;
  // The first and last lines are the section's header and end line and are skipped. Writing the
  // bound as i + 1 keeps it from wrapping around when there are no lines.
  for (size_t i = 1; i + 1 < lines.size(); ++i)
    if (!lines[i].empty()) ParseInfoLine(line.assign(lines[i]));
}

int32_t TVessa3D_MeshList::ParseInfoLine(const std::string& line) {
  std::string name, meshFile, textureName;
  // These starting values stand for keys the line leaves out, so a line without "scale" gives an
  // unscaled instance.
  TVec3 pos = MakeVec3(0, 0, 0), rot = MakeVec3(0, 0, 0), scale = MakeVec3(1, 1, 1);
  ForEachActorPair(line, [&](const std::string& key, const std::string& value) {
    if (key == "mesh")
      name = value;
    else if (key == "meshfile")
      meshFile = value;
    else if (key == "texture")
      textureName = value;
    else if (key == "pos")
      TextToVec3(value, pos.x, pos.y, pos.z);
    else if (key == "rot")
      TextToVec3(value, rot.x, rot.y, rot.z);
    else if (key == "scale")
      TextToVec3(value, scale.x, scale.y, scale.z);
  });
  // Called after the whole line is read, so the order of the pairs does not matter. It appends an
  // instance even without a mesh, which makes the index valid for the placement below.
  int32_t index = AddMeshInfo(name, textureName, meshFile);
  Infos[index]->Pos = pos;
  Infos[index]->Rot = rot;
  Infos[index]->Scale = scale;
  return index;
}

void TVessa3D_MeshList::Clear() {
  // Instances go before the meshes they point to, and from the end, so that no erase has to move
  // later elements.
  for (int32_t i = InfoCount() - 1; i >= 0; --i) DeleteInfo(i);
  for (int32_t i = int32_t(Meshes.size()) - 1; i >= 0; --i) {
    Meshes[i]->Clear();
    Meshes.pop_back();
  }
}
