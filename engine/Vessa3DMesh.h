#pragma once
// A mesh file: one triangle object per level of detail, each used from a camera distance on.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Vessa3DObject.h"

struct TVessa3D_MeshLOD {
  std::unique_ptr<TVessa3D_Object> Object;
  float Distance = 0;
  float Radius = 1.0f; // about the object origin, at least 1
};

class TVessa3D_Mesh {
public:
  explicit TVessa3D_Mesh(int32_t id) : ID(id) {}

  std::string FileName;
  int32_t ID;
  std::vector<TVessa3D_MeshLOD> LODs;

  int32_t AddLOD(float distance);
  // Reads path + fileName; false when there is no such file. Conversion errors throw
  // rtl::ConvertError.
  bool LoadFromFile(const std::string& path, const std::string& fileName);
  // The last level whose distance does not exceed the camera distance, else 0; -1 without levels.
  int32_t SelectLOD(float distance) const;
  int32_t LODCount() const { return int32_t(LODs.size()); }
  void Clear(); // drops every level
};
