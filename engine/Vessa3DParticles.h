#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
#include <string>

class TVessa3D_MeshList;

class TVessa3D_ParticleEngine {
public:
  void SetMeshInfoList(TVessa3D_MeshList*) {}
  void Clear() {}
  void UpdateAll(float) {}
  void ReadEmitterSection(const std::string&) {}
};
