#pragma once
// Static lightmaps for the level geometry: one page per static object, one square patch per
// triangle, lit by the point lights with optional shadow rays. Runs at a map load only when
// the engine asks for it.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Vessa3DUtils.h"

namespace app {
class Component;
}
class TVessa3D_Lights;
class TVessa3D_Geometry;
class TVessa3D_Textures;
class TVessa3D_StaticTexture;
class TDravoScreen;
class TDravoPrimitives;

// The work record of one triangle.
struct TVessa3D_LightmapTriangle {
  int32_t ObjectIndex = 0;
  int32_t TriangleIndex = 0;
  int32_t Axis = 3; // projection axis: 1 x, 2 y, 3 z
  float MinU = 0, MaxU = 0, MinV = 0, MaxV = 0;
  float U[3] = {0, 0, 0}; // projected corners, then 0..1 within the bounds
  float V[3] = {0, 0, 0};
  TVec3 P1, P2, P3;
  TVec3 Normal;
};

class TVessa3D_Lightmapper {
public:
  explicit TVessa3D_Lightmapper(app::Component* owner);
  ~TVessa3D_Lightmapper();
  TVessa3D_Lightmapper(const TVessa3D_Lightmapper&) = delete;
  TVessa3D_Lightmapper& operator=(const TVessa3D_Lightmapper&) = delete;

  TVessa3D_Geometry* Geometry = nullptr;
  TVessa3D_Lights* Lights = nullptr;
  TVessa3D_Textures* Textures = nullptr;
  TDravoScreen* Screen = nullptr;
  int32_t PatchSize = 16;                         // pixels per patch side
  float Progress = 0;                             // percent of the objects done
  TDravoPrimitives* Primitives = nullptr;         // owned by the owner given to the constructor
  std::vector<TVessa3D_LightmapTriangle> Records; // every processed triangle, never emptied
  bool CastShadows = true;

  void Init(TVessa3D_Lights* lights, TVessa3D_Geometry* geometry, TVessa3D_Textures* textures,
            TDravoScreen* screen);
  void Generate();
  // Page size in patches for count triangles: powers of two, width first, up to 1024 pixels.
  bool FitAtlas(int32_t& w, int32_t& h, int32_t count) const;
  bool RayBlocked(const TVec3& lightPos, const TVec3& point, int32_t objectIndex,
                  int32_t triangleIndex) const;
  // Fills the record's projection fields from its corners.
  static void Project(TVessa3D_LightmapTriangle& rec);
  // The light a lumel receives, per channel 0..255 before rounding.
  TColor4 LightAt(const TVec3& lumel, int32_t objectIndex, int32_t triangleIndex) const;

private:
  void FillPatch(const TVessa3D_LightmapTriangle& rec, TVessa3D_StaticTexture& page, int32_t x,
                 int32_t y);
  std::unique_ptr<TDravoPrimitives> ownPrimitives_; // only when there is no owner
};
