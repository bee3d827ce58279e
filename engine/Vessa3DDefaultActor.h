#pragma once
// Base of everything placed in a map: a name, an ID unique within its list, position,
// rotation and scale, and the two actor-line operations.
#include <cstdint>
#include <string>

#include "engine/Vessa3DUtils.h"

class TVessa3D_DefaultActor {
public:
  virtual ~TVessa3D_DefaultActor() = default;

  std::string Name;
  int32_t ID = 0;
  TVec3 Pos;
  TVec3 Rot;
  TVec3 Scale;

  // Reads the actor from one actor line; conversion errors throw rtl::ConvertError.
  virtual bool LoadFromString(const std::string& s) = 0;
  virtual void SaveToString(std::string& s) = 0;

  int32_t GetID() const { return ID; }
  void SetID(int32_t value) { ID = value; }
  void GetName(std::string& s) const { s = Name; }
  void SetName(const std::string& s) { Name = s; }

protected:
  // The pairs every actor line shares: the class's name key, "pos", "rot" and "scale". True when
  // the pair was one of them.
  bool ReadCommonPair(const char* nameKey, const std::string& key, const std::string& value) {
    if (key == nameKey)
      Name = value;
    else if (key == "pos")
      TextToVec3(value, Pos.x, Pos.y, Pos.z);
    else if (key == "rot")
      TextToVec3(value, Rot.x, Rot.y, Rot.z);
    else if (key == "scale")
      TextToVec3(value, Scale.x, Scale.y, Scale.z);
    else
      return false;
    return true;
  }
};
