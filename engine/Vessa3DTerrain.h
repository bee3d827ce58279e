#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
#include <string>

class TDravoScreen;
class TVessa3D_Lights;

class TVessa3D_TerrainEngine {
public:
  void Init(TDravoScreen*, TVessa3D_Lights*) {}
  void Clear() {}
  void LoadFromMapSection(const std::string&) {}
};
