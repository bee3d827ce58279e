#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
#include <cstdint>
#include <string>

#include "engine/Vessa3DUtils.h"

namespace app {
class Component;
}

class TVessa3D_Sound {
public:
  explicit TVessa3D_Sound(app::Component*) {}
  void Init() {}
  void Clear() {}
  void ReadSoundSection(const std::string&) {}
  void LoadPending() {}
  void AddSound(const std::string&, const std::string&, const TVec3&, int32_t, const std::string&) {
  }
  int32_t IndexOfName(const std::string&) const { return -1; }
  void Play(int32_t) {}
  int32_t Count() const { return 0; }
  void SetSoundPosition(int32_t, const TVec3&) {}
};
