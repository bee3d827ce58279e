#pragma once
// The static level geometry, one lightmapped object per map "{?OBJECT" section, and the mesh
// list, which lives as long as the geometry.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Vessa3DListIndex.h"
#include "engine/Vessa3DMeshList.h"
#include "engine/Vessa3DObject.h"

class TDravoScreen;
class TVessa3D_Textures;
namespace physics {
class World;
}

class TVessa3D_Geometry {
public:
  explicit TVessa3D_Geometry(std::string basePath);

  TDravoScreen* Screen = nullptr;
  TVessa3D_Textures* Textures = nullptr;
  std::vector<std::unique_ptr<TVessa3D_Object>> Objects;
  std::unique_ptr<TVessa3D_MeshList> MeshList;
  std::string BasePath;

  void Init(TDravoScreen* screen, TVessa3D_Textures* textures, physics::World* physicsWorld);
  int32_t AddObject(const std::string& name); // returns the new object's ID
  void LoadObject(const std::string& text);
  void LoadObjectTextures();
  void Clear();
  int32_t ObjectCount() const { return int32_t(Objects.size()); }
  int32_t IndexOfObjectID(int32_t id) const;

private:
  TVessa3D_ListIndex<TVessa3D_Object> objectByID_;
};
