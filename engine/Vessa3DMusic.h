#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
#include <string>

namespace app {
class Component;
}

class TVessa3D_Music {
public:
  TVessa3D_Music(std::string basePath, app::Component*) : BasePath(std::move(basePath)) {}
  std::string BasePath;
  void Init() {}
  void StopAll() {}
  void Play(const std::string&) {}
};
