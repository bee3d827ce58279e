#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
#include <string>

namespace app {
class Component;
}

class TVessa3D_ScriptList {
public:
  TVessa3D_ScriptList(app::Component*, std::string basePath) : BasePath(std::move(basePath)) {}
  std::string BasePath;
  void ReadScriptSection(const std::string&) {}
  void StartLevelScripts() {}
  void UpdateScripts(float) {}
  void RemoveScripts(bool) {}
};
