#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
#include <cstdint>

#include "engine/Vessa3DUtils.h"

class TDravoScreen;
class TVessa3D_Textures;
class TVessa3D_Camera;
class TVessa3D_TriggerList;
class TVessa3D_Geometry;
class TVessa3D_ParticleEngine;
class TVessa3D_ModelList;
class TVessa3D_Lights;
class TVessa3D_Sound;
class TVessa3D_TerrainEngine;
class TVessa3D_DummyActorList;
class TVessa3D_ShaderList;

// Corner positions, then four u, then four v.
struct TVessa3D_Quad {
  TVec3 Corners[4];
  float U[4] = {0, 0, 0, 0};
  float V[4] = {0, 0, 0, 0};
};

class TVessa3D_Render {
public:
  bool Wireframe = false;
  bool UseLighting = true;
  bool UseTextures = true;
  bool ShowActors = false;
  bool Sky = false;
  bool ShowBones = false;
  bool ShowQuadTree = false;
  int32_t MinFilter = 2;
  int32_t MagFilter = 2;
  int32_t MipFilter = 2;
  TColor4 AmbientColor;

  void Init(TDravoScreen*, TVessa3D_Textures*, TVessa3D_Camera*, TVessa3D_TriggerList*,
            TVessa3D_Geometry*, TVessa3D_ParticleEngine*, TVessa3D_ModelList*, TVessa3D_Lights*,
            TVessa3D_Sound*, TVessa3D_TerrainEngine*, TVessa3D_DummyActorList*,
            TVessa3D_ShaderList*) {}
  void Render() {}
  int32_t GetPolyCount() const { return 0; }
  void LoadSystemTextures() {}
  void DrawLine(TVec3, TVec3, TColor4) {}
  void DrawActorQuad(const TVec3&, const TVec3&, const TVec3&) {}
  void DrawQuad(const TVessa3D_Quad&, const TVec3&, const TVec3&, const TVec3&) {}
};
