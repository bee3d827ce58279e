#pragma once
// Named volumes of a map with the names of an enter and a leave script.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Vessa3DDefaultActor.h"

class TVessa3D_ScriptList;

class TVessa3D_Trigger : public TVessa3D_DefaultActor {
public:
  explicit TVessa3D_Trigger(const std::string& name);

  std::string ScriptEnter;
  std::string ScriptLeave;
  bool TriggerOnce = false;
  float Radius = 0;

  bool LoadFromString(const std::string& s) override;
  void SaveToString(std::string& s) override;
};

class TVessa3D_TriggerList {
public:
  TVessa3D_ScriptList* ScriptList = nullptr;
  std::vector<std::unique_ptr<TVessa3D_Trigger>> Triggers;

  void SetScriptList(TVessa3D_ScriptList* scriptList) { ScriptList = scriptList; }
  int32_t Add(const std::string& name); // -1 when the name is taken (case counts)
  bool NameExists(const std::string& name) const;
  int32_t Count() const { return int32_t(Triggers.size()); }
  void Delete(int32_t index); // an index out of range does nothing
  void Clear() { Triggers.clear(); }
  bool ReadTriggerSection(const std::string& text);
};
