#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
#include <string>

class TDravoScreen;

class TVessa3D_ShaderList {
public:
  explicit TVessa3D_ShaderList(std::string basePath) : BasePath(std::move(basePath)) {}
  std::string BasePath;
  void SetScreen(TDravoScreen*) {}
};
