#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
#include "engine/Vessa3DUtils.h"

class TDravoScreen;

class TVessa3D_Camera {
public:
  TVec3 Pos;
  TVec3 Rot;
  void ApplyView(TDravoScreen*) {}
  void ApplyProjection(TDravoScreen*) {}
};
