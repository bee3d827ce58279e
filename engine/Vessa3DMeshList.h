#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
#include <string>

class TVessa3D_MeshList {
public:
  void LoadFromMapSection(const std::string&) {}
  void Clear() {}
};
