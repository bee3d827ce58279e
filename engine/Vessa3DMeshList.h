#pragma once
// The loaded meshes, each file loaded once and shared, and the placed instances.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Vessa3DListIndex.h"

#include "engine/Vessa3DMesh.h"
#include "engine/Vessa3DMeshInfo.h"

class TDravoScreen;
class TVessa3D_Textures;
namespace physics {
class World;
}

class TVessa3D_MeshList {
public:
  explicit TVessa3D_MeshList(std::string basePath = {});

  TDravoScreen* Screen = nullptr;
  TVessa3D_Textures* Textures = nullptr;
  std::string BasePath; // with trailing delimiter
  physics::World* PhysicsWorld = nullptr;
  // Held by pointer so that a mesh keeps its address while the vector grows; instances store that
  // address.
  std::vector<std::unique_ptr<TVessa3D_Mesh>> Meshes;
  std::vector<std::unique_ptr<TVessa3D_MeshInfo>> Infos;

  void Init(TDravoScreen* screen, TVessa3D_Textures* textures, physics::World* physicsWorld);
  int32_t AddMeshInfo(const std::string& name, const std::string& textureName,
                      const std::string& meshFile);
  void DeleteInfo(int32_t index); // an index out of range does nothing
  int32_t IndexOfInfoID(int32_t id) const;
  // The same for a caller that keeps where it last found the ID (-1 at first); at is set to the
  // answer.
  int32_t IndexOfInfoID(int32_t id, int32_t& at) const { return infoByID_.Find(Infos, id, at); }
  int32_t IndexOfInfoName(const std::string& name) const;
  int32_t InfoCount() const { return int32_t(Infos.size()); }
  int32_t GetMesh(const std::string& fileName);
  int32_t LoadMeshFile(const std::string& fileName);
  void LoadFromMapSection(const std::string& text);
  int32_t ParseInfoLine(const std::string& line);
  void Clear();

private:
  int32_t NewMeshID() const;
  int32_t NewInfoID() const;

  // Must be told of each append and erase in Infos.
  TVessa3D_ListIndex<TVessa3D_MeshInfo> infoByID_;
};
