#pragma once
// Child actors that follow parent actors, updated once per frame after the physics step.
#include <vector>

#include "engine/Vessa3DDefaultActor.h"

struct TVessa3D_Attachment {
  TVec3 PosOffset;
  TVec3 RotOffset;
  TVessa3D_DefaultActor* Child = nullptr;
  TVessa3D_DefaultActor* Parent = nullptr;
};

class TVessa3D_AttachList {
public:
  std::vector<TVessa3D_Attachment*> Items; // references; the list does not own the records

  void Update();
  void Clear() { Items.clear(); }
};
