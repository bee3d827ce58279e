#pragma once
// Invisible placeholders of a map: a position, a type, an optional icon and named variables.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Vessa3DDefaultActor.h"
#include "engine/Vessa3DListIndex.h"

struct TVessa3D_DummyVars {
  std::string Name;
  std::string Value;
};

class TVessa3D_DummyActor : public TVessa3D_DefaultActor {
public:
  TVessa3D_DummyActor(const std::string& name, uint8_t dummyType);

  uint8_t DummyType;
  int32_t TextureIndex = -1;
  std::string TextureName;
  TColor4 Color{255, 255, 255, 255};
  std::vector<TVessa3D_DummyVars> Vars;

  int32_t AddVar(const std::string& name, const std::string& value);
  // First variable whose name matches without regard to case; value untouched when none.
  bool GetVar(const std::string& name, std::string& value) const;
  void SetVarsText(const std::string& s); // "name=value||" items
  void GetVarsText(std::string& s) const;

  bool LoadFromString(const std::string& s) override;
  void SaveToString(std::string& s) override;
};

class TVessa3D_DummyActorList {
public:
  std::vector<std::unique_ptr<TVessa3D_DummyActor>> Dummies;

  int32_t Add(const std::string& name, uint8_t dummyType);
  int32_t Count() const { return int32_t(Dummies.size()); }
  int32_t IndexOfName(const std::string& name) const;
  int32_t IndexOfID(int32_t id) const;
  void Delete(int32_t index); // an index out of range does nothing
  void Clear();
  bool ReadDummySection(const std::string& text);

private:
  TVessa3D_ListIndex<TVessa3D_DummyActor> byID_;
};
