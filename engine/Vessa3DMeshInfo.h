#pragma once
// A placed mesh: a shared mesh at a position, rotation and scale, with its own texture.
#include <cstdint>
#include <string>

#include <glm/mat4x4.hpp>

#include "engine/Vessa3DDefaultActor.h"

class TDravoScreen;
class TVessa3D_Mesh;
class TVessa3D_Texture;
namespace physics {
class Body;
}

class TVessa3D_MeshInfo : public TVessa3D_DefaultActor {
public:
  TVessa3D_MeshInfo(const std::string& name, int32_t id);

  bool Ready = false;
  std::string MeshFile;
  int32_t MeshIndex = -1;
  int32_t TextureIndex = -1;
  std::string TextureName;
  bool UseCustomMatrix = false;
  glm::mat4 CustomMatrix{1.0f};
  physics::Body* PhysicsBody = nullptr;

  bool LoadFromString(const std::string& s) override;
  void SaveToString(std::string& s) override;

  void GetWorldMatrix(glm::mat4& m) const;
  // Sphere radius for culling at a level of the instance's mesh; 0 without a mesh or level.
  float CullRadius(int32_t level) const;
  // Ready := a texture object and a mesh are both present.
  void UpdateReady(TDravoScreen* screen, const TVessa3D_Texture* texture,
                   const TVessa3D_Mesh* mesh);

  // The mesh the instance draws, set by the mesh list (none when MeshIndex is -1).
  const TVessa3D_Mesh* Mesh = nullptr;
};
