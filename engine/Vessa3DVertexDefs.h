#pragma once
// The three vertex layouts the engine hands to the device, their builders and the face normal.
#include <cstdint>

#include "engine/Vessa3DUtils.h"

// Format codes of the layouts, as the data and the device numbering know them.
constexpr uint32_t FVF_MESHVERTEX = 0x152;     // position, normal, diffuse, one uv set
constexpr uint32_t FVF_LIGHTMAPVERTEX = 0x242; // position, diffuse, two uv sets
constexpr uint32_t FVF_SCREENVERTEX = 0x144;   // pre-transformed position, diffuse, one uv set

struct TVessa3D_MeshVertex {
  float x, y, z;
  float nx, ny, nz;
  uint32_t Color;
  float u, v;
};

struct TVessa3D_LightmapVertex {
  float x, y, z;
  uint32_t Color;
  float u, v;
  float lu, lv;
};

struct TVessa3D_ScreenVertex {
  float x, y, z, rhw;
  uint32_t Color;
  float u, v;
};

static_assert(sizeof(TVessa3D_MeshVertex) == 36);
static_assert(sizeof(TVessa3D_LightmapVertex) == 32);
static_assert(sizeof(TVessa3D_ScreenVertex) == 28);

// The normal is left zero; the caller stores it.
TVessa3D_MeshVertex MakeMeshVertex(float x, float y, float z, uint32_t color, float u, float v);
TVessa3D_LightmapVertex MakeLightmapVertex(float x, float y, float z, uint32_t color, float u,
                                           float v, float lmU, float lmV);
// Depth and rhw are always 1.0: the renderer's screen quads sit on the far plane.
TVessa3D_ScreenVertex MakeScreenVertex(float x, float y, float z, uint32_t color, float u, float v);
// (C - A) x (B - A), not normalised.
void FaceNormal(const TVec3& a, const TVec3& b, const TVec3& c, TVec3& n);
