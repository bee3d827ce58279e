#pragma once
// A fixed octree over the level cube, drawn as wireframe boxes by the debug layer; nothing is
// stored in it.
#include <array>
#include <cstdint>
#include <memory>

#include "engine/Vessa3DUtils.h"

class TVessa3D_Render;

class TVessa3D_QuadTreeCel {
public:
  explicit TVessa3D_QuadTreeCel(int32_t depth) : Depth(depth) {}

  int32_t Depth;
  std::array<std::unique_ptr<TVessa3D_QuadTreeCel>, 8> Children; // all empty in a leaf
  float MinX = 0, MaxX = 0, MinY = 0, MaxY = 0, MinZ = 0, MaxZ = 0;

  void SetBounds(float minX, float maxX, float minY, float maxY, float minZ, float maxZ);
  // Eight octant children down to depth 2.
  void Subdivide();
  // The twelve edges in the colour (0..1 rule), then every child in dark green.
  void DrawBox(TVessa3D_Render& render, const TColor4& color) const;
};

class TVessa3D_QuadTree {
public:
  TVessa3D_QuadTree(); // the whole tree over -10240..10240
  std::unique_ptr<TVessa3D_QuadTreeCel> Root;
  void DrawDebug(TVessa3D_Render& render) const;
};
