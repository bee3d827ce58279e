#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
#include <string>

class TVessa3D_ScriptList;

class TVessa3D_TriggerList {
public:
  void SetScriptList(TVessa3D_ScriptList*) {}
  void Clear() {}
  void ReadTriggerSection(const std::string&) {}
};
