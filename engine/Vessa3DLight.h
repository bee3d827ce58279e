#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
#include <string>

class TDravoScreen;

class TVessa3D_Lights {
public:
  void SetScreen(TDravoScreen*) {}
  void Clear() {}
  void LoadFromMapSection(const std::string&) {}
};
