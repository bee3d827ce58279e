#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Vessa3DUtils.h"

class TVessa3D_MeshList;

// Placeholder emitter: what the script API reads and moves.
class TVessa3D_ParticleEmitter {
public:
  std::string Name;
  TVec3 Pos;
};

class TVessa3D_ParticleEngine {
public:
  std::vector<std::unique_ptr<TVessa3D_ParticleEmitter>> Emitters;
  int32_t Count() const { return int32_t(Emitters.size()); }
  int32_t IndexOfName(const std::string& name) const {
    for (int32_t i = Count() - 1; i >= 0; --i)
      if (Emitters[i]->Name == name) return i;
    return -1;
  }
  void SetMeshInfoList(TVessa3D_MeshList*) {}
  void Clear() {}
  void UpdateAll(float) {}
  void ReadEmitterSection(const std::string&) {}
};
