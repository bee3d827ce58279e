/*
 * Builds a fixed tree of cubes once, in the constructor, and draws it as lines. Subdivide and
 * DrawBox both recurse from the root through the children.
 */
#include "engine/Vessa3DQuadTree.h"

#include "engine/Vessa3DRender.h"

namespace {
constexpr float kWorldHalf = 10240.0f;
constexpr int32_t kLeafDepth = 2;
} // namespace

void TVessa3D_QuadTreeCel::SetBounds(float minX, float maxX, float minY, float maxY, float minZ,
                                     float maxZ) {
  MinX = minX;
  MaxX = maxX;
  MinY = minY;
  MaxY = maxY;
  MinZ = minZ;
  MaxZ = maxZ;
}

void TVessa3D_QuadTreeCel::Subdivide() {
  // Depths 0 and 1 split, giving 1 + 8 + 64 = 73 cells; the leaves are 20480 / 4 = 5120 wide.
  if (Depth >= kLeafDepth) return;
  // Cells are cubes: the x extent gives the half size on every axis.
  float half = (MaxX - MinX) / 2;
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i pick the upper half in x, y and z: i = 5 is upper x, lower y, upper z.
    float x = MinX + ((i & 1) ? half : 0);
    float y = MinY + ((i & 2) ? half : 0);
    float z = MinZ + ((i & 4) ? half : 0);
    auto child = std::make_unique<TVessa3D_QuadTreeCel>(Depth + 1);
    // Bounds must be set before the child subdivides, as it halves them.
    child->SetBounds(x, x + half, y, y + half, z, z + half);
    child->Subdivide();
    Children[size_t(i)] = std::move(child);
  }
}

void TVessa3D_QuadTreeCel::DrawBox(TVessa3D_Render& render, const TColor4& color) const {
  const float ys[2] = {MinY, MaxY}, zs[2] = {MinZ, MaxZ}, xs[2] = {MinX, MaxX};
  for (float y : ys)
    for (float z : zs) render.DrawLine(MakeVec3(MinX, y, z), MakeVec3(MaxX, y, z), color);
  for (float x : xs)
    for (float z : zs) render.DrawLine(MakeVec3(x, MinY, z), MakeVec3(x, MaxY, z), color);
  for (float x : xs)
    for (float y : ys) render.DrawLine(MakeVec3(x, y, MinZ), MakeVec3(x, y, MaxZ), color);
  const TColor4 darkGreen{0, 0.1f, 0, 1};
  for (const auto& child : Children)
    if (child) child->DrawBox(render, darkGreen);
}

TVessa3D_QuadTree::TVessa3D_QuadTree() : Root(std::make_unique<TVessa3D_QuadTreeCel>(0)) {
  Root->SetBounds(-kWorldHalf, kWorldHalf, -kWorldHalf, kWorldHalf, -kWorldHalf, kWorldHalf);
  Root->Subdivide();
}

void TVessa3D_QuadTree::DrawDebug(TVessa3D_Render& render) const {
  // Channels above 1 are clamped to full, so 255 draws as white.
  Root->DrawBox(render, TColor4{255, 255, 255, 255});
}
