#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
#include <memory>
#include <string>

#include "engine/Vessa3DMeshList.h"

class TDravoScreen;
class TVessa3D_Textures;
namespace physics {
class World;
}

class TVessa3D_Geometry {
public:
  explicit TVessa3D_Geometry(std::string basePath)
      : BasePath(std::move(basePath)), MeshList(std::make_unique<TVessa3D_MeshList>()) {}
  std::string BasePath;
  std::unique_ptr<TVessa3D_MeshList> MeshList;
  void Init(TDravoScreen*, TVessa3D_Textures*, physics::World*) {}
  void Clear() {}
  void LoadObject(const std::string&) {}
  void LoadObjectTextures() {}
  int ObjectCount() const { return 0; }
};
