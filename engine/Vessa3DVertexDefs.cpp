/*
 * Fills vertices by position in the field order of their structs, so reordering a struct breaks
 * its builder, and derives face normals from two edges.
 */
#include "engine/Vessa3DVertexDefs.h"

TVessa3D_MeshVertex MakeMeshVertex(float x, float y, float z, uint32_t color, float u, float v) {
  return TVessa3D_MeshVertex{x, y, z, 0, 0, 0, color, u, v};
}

TVessa3D_LightmapVertex MakeLightmapVertex(float x, float y, float z, uint32_t color, float u,
                                           float v, float lmU, float lmV) {
  return TVessa3D_LightmapVertex{x, y, z, color, u, v, lmU, lmV};
}

TVessa3D_ScreenVertex MakeScreenVertex(float x, float y, float, uint32_t color, float u, float v) {
  return TVessa3D_ScreenVertex{x, y, 1.0f, 1.0f, color, u, v};
}

void FaceNormal(const TVec3& a, const TVec3& b, const TVec3& c, TVec3& n) {
  TVec3 ca, ba;
  Vec3Sub(c, a, ca);
  Vec3Sub(b, a, ba);
  // A=(0,0,0), B=(1,0,0), C=(0,1,0) gives (0,0,-1); swapping B and C flips the sign.
  Vec3Cross(ca, ba, n);
}
