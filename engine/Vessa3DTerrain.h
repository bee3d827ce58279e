#pragma once
// Height-field terrain: patches of a regular grid of heights over a rectangle, with the point
// lights present at load time baked into their vertex colours, each drawn from one vertex
// buffer of independent triangles. Patches come from the map's "{?TERRAIN" sections.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Vessa3DUtils.h"
#include "platform/gfx/device.h"

class TDravoScreen;
class TVessa3D_Lights;

struct TVessa3D_TerrainPoint {
  float Height = 0;   // above Location.y
  uint32_t Color = 0; // baked light colour, ARGB
};

class TVessa3D_Terrain {
public:
  int32_t TriangleCount = 0;
  bool Built = false;
  int32_t ID = 0;
  std::string Name;
  std::string TextureName;
  int32_t TextureIndex = 0;
  TVec3 Location;
  int32_t CellsX = 32;
  int32_t CellsY = 32;
  float Length = 2049; // along z
  float Width = 2049;  // along x
  float TextureU = 10000;
  float TextureV = 10000;
  int32_t HeightMultiplier = 0;
  // Grid point (i, j) is Points[i + j * CellsX]: the stride is CellsX, not CellsX + 1, so
  // (CellsX, j) and (0, j + 1) share an entry. Map files store their heights in this order.
  std::vector<TVessa3D_TerrainPoint> Points;
  gfx::BufferId VertexBuffer = 0;

  ~TVessa3D_Terrain() = default; // the buffer goes with the device unless Release ran
  void SetGrid(int32_t cellsX, int32_t cellsY, float length, float width);
  bool Build(TDravoScreen* screen, TVessa3D_Lights* lights);
  void Release();
  // World position of grid point (i, j).
  TVec3 GridPosition(int32_t i, int32_t j) const;
  int32_t PointIndex(int32_t i, int32_t j) const { return i + j * CellsX; }
  gfx::Device* Device() const { return device_; }

private:
  void BakeLights(TVessa3D_Lights* lights);
  gfx::Device* device_ = nullptr;
};

class TVessa3D_TerrainEngine {
public:
  TDravoScreen* Screen = nullptr;
  TVessa3D_Lights* Lights = nullptr;
  int32_t HeightCursor = 1; // 1-based position in the height list being read
  std::vector<std::unique_ptr<TVessa3D_Terrain>> Terrains;

  void Init(TDravoScreen* screen, TVessa3D_Lights* lights) {
    Screen = screen;
    Lights = lights;
  }
  int32_t Count() const { return int32_t(Terrains.size()); }
  int32_t AddTerrain(const std::string& name);
  // The "{?TERRAIN" reader; conversion errors throw rtl::ConvertError.
  bool LoadFromMapSection(const std::string& text);
  float NextHeight(const std::string& text, char separator);
  void Clear();
};
