#pragma once
// A triangle object: vertex positions, textured triangles and the one vertex buffer built from
// them. Static level geometry uses the lightmap layout, meshes the mesh layout with normals.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/Vessa3DUtils.h"
#include "platform/gfx/device.h"

class TDravoScreen;

struct TVessa3D_TriangleCorner {
  int32_t VertexIndex = 0;
  float U = 0, V = 0;
  float LmU = 0, LmV = 0;
};

using TVessa3D_Triangle = std::array<TVessa3D_TriangleCorner, 3>;

class TVessa3D_Object {
public:
  TVessa3D_Object(int32_t id, bool lightmapped);
  ~TVessa3D_Object();
  TVessa3D_Object(const TVessa3D_Object&) = delete;
  TVessa3D_Object& operator=(const TVessa3D_Object&) = delete;

  int32_t ID;
  bool Built = false;
  int32_t TriangleCount = 0;
  bool Lightmapped;
  std::string Name;
  bool Renderable = true;
  bool Collidable = true;
  int32_t Cull = gfx::cull::CW;
  int32_t TextureIndex = -1;
  std::string TextureName;
  int32_t LightmapIndex = -1;
  std::string LightmapName;
  uint32_t Color = 0xFFFFFFFF;
  std::vector<TVec3> Vertices;
  std::vector<TVessa3D_Triangle> Triangles;
  gfx::BufferId VertexBuffer = 0;

  void Reset();
  void Clear();
  void AddVertex(float x, float y, float z);
  void AddTriangle(const TVessa3D_TriangleCorner& c0, const TVessa3D_TriangleCorner& c1,
                   const TVessa3D_TriangleCorner& c2);
  // Reads an object block opened by the header line; conversion errors throw rtl::ConvertError.
  void LoadFromText(const std::string& text, const std::string& header);
  bool BuildBuffers(TDravoScreen* screen);
  bool CanRender() const { return Renderable && Built; }

  // Whether every corner of the triangle names a vertex of the object.
  bool ValidTriangle(const TVessa3D_Triangle& t) const;
  // The device that holds the buffer (none before the first build).
  gfx::Device* BufferDevice() const { return device_; }

private:
  void ReleaseBuffer();
  gfx::Device* device_ = nullptr;
};

// One bone as the debug skinning sees it: a pivot, a rotation and the vertices it moves.
struct TVessa3D_SkinBone {
  TVec3 Pos;
  TVec3 Rot;
  std::vector<std::pair<int32_t, float>> Weights; // vertex index, weight (unused)
};

// Rewrites a mesh object's buffer from its vertices turned by the bones, in order.
void SkinObject(TVessa3D_Object* object, const std::vector<TVessa3D_SkinBone>* bones);
