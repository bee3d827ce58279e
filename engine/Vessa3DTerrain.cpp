/*
 * Turns terrain sections of a map into patches of a height grid, each with one vertex buffer of
 * lit, textured triangles. The section reader creates a patch at a name line, fills in its
 * settings, and at the heightmap line sizes the grid, reads the heights and builds the buffer at
 * once. Building bakes the point lights into the grid colours first, because the vertices copy
 * those colours. Positions, colours and indices all go through the same stride of CellsX, so
 * changing it in one place breaks the others. Buffers must be released explicitly before a patch
 * is destroyed.
 */
#include "engine/Vessa3DTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DLight.h"
#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DVertexDefs.h"
#include "kit/DravoScreen.h"
#include "platform/gfx/image.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"
#include "platform/rtl/strings.h"

// Sizes are stored one larger than given, so 2048 becomes 2049. The cell counts are clamped to
// 3..256 before the points are allocated, and the old heights and colours are dropped. With 3 by 3
// cells there are 16 points, while the highest index used is 3 + 3 * 3 = 12, so the stride of
// CellsX stays inside the array.
void TVessa3D_Terrain::SetGrid(int32_t cellsX, int32_t cellsY, float length, float width) {
  Length = length + 1.0f;
  Width = width + 1.0f;
  CellsX = std::clamp(cellsX, 3, 256);
  CellsY = std::clamp(cellsY, 3, 256);
  Points.assign(size_t(CellsX + 1) * size_t(CellsY + 1), TVessa3D_TerrainPoint{});
}

TVec3 TVessa3D_Terrain::GridPosition(int32_t i, int32_t j) const {
  const TVessa3D_TerrainPoint& p = Points[size_t(PointIndex(i, j))];
  return MakeVec3(float(i) * Width / float(CellsX) + Location.x, p.Height + Location.y,
                  float(j) * Length / float(CellsY) + Location.z);
}

// Sums, for each grid point, the light colours weighted by a linear falloff. A light with red 200
// and radius 100 at distance 25 gives f = 0.25 and adds 150. Without lights the points become
// opaque black.
void TVessa3D_Terrain::BakeLights(TVessa3D_Lights* lights) {
  auto bake = [&](int32_t i, int32_t j) {
    TVec3 pos = GridPosition(i, j);
    float r = 0, g = 0, b = 0;
    if (lights)
      for (const auto& l : lights->Items) {
        // A light of radius 0 reaches nothing (and would divide 0 by 0 on its own spot).
        if (!(l->Radius > 0)) continue;
        float d = Vec3Distance(pos, l->Pos);
        if (l->Radius >= d) {
          float f = d / l->Radius;
          r += l->Color.r * (1 - f);
          g += l->Color.g * (1 - f);
          b += l->Color.b * (1 - f);
        }
      }
    // The sum is capped before scaling, so overlapping lights saturate instead of spilling into
    // the next channel. A sum of 150 becomes 149, and the cap of 255 becomes 254.
    auto channel = [](float sum) {
      sum = std::min(sum, 255.0f);
      return uint32_t(
          std::clamp<int64_t>(rtl::Round((long double)(sum / 256.0f * 255.0f)), 0, 255));
    };
    Points[size_t(PointIndex(i, j))].Color =
        0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
  };
  // Stops short of i = CellsX because that entry is also (0, j + 1), and would otherwise be baked
  // at two different positions.
  for (int32_t i = 0; i < CellsX; ++i)
    for (int32_t j = 0; j < CellsY; ++j) bake(i, j);
  // The far row's own entries (indices CellsX * CellsY to CellsX * (CellsY + 1)) are used by
  // the vertices too; bake them at their row's positions rather than leave them black.
  for (int32_t i = 0; i <= CellsX; ++i) bake(i, CellsY);
}

// Returns false with Built off when there is no device or the buffer can't be made or locked; the
// colours are baked even then.
bool TVessa3D_Terrain::Build(TDravoScreen* screen, TVessa3D_Lights* lights) {
  BakeLights(lights);
  Release();
  Built = false;
  TriangleCount = CellsX * CellsY;
  gfx::Device* device = screen ? screen->Device() : nullptr;
  if (!device) return false;
  // The grid limits keep this in range: 256 * 256 cells need 393216 vertices, about 14 million
  // bytes at 36 bytes each.
  const int32_t vertices = CellsX * CellsY * 6;
  const int32_t bytes = vertices * int32_t(sizeof(TVessa3D_LightmapVertex));
  gfx::BufferId vb =
      device->CreateVertexBuffer(bytes, gfx::VertexLayout::Lightmap, false, "terrain " + Name);
  if (!vb) return false;
  uint8_t* data = device->LockVertexBuffer(vb, 0, bytes, false);
  if (!data) {
    // The buffer isn't stored in the patch yet, so Release could not free it later.
    device->ReleaseVertexBuffer(vb);
    return false;
  }
  // The first texture coordinates repeat TextureU and TextureV times across the patch; the second
  // pair runs from 0 to 1 over it, whatever the cell count.
  auto vertex = [&](int32_t gi, int32_t gj) {
    TVec3 p = GridPosition(gi, gj);
    uint32_t color = Points[size_t(PointIndex(gi, gj))].Color;
    return MakeLightmapVertex(p.x, p.y, p.z, color, float(gi) * TextureU / float(CellsX),
                              float(gj) * TextureV / float(CellsY), float(gi) / float(CellsX),
                              float(gj) / float(CellsY));
  };
  size_t at = 0;
  for (int32_t i = 0; i < CellsX; ++i)
    for (int32_t j = 0; j < CellsY; ++j) {
      // Two triangles with the same winding, split along the diagonal from (i + 1, j) to (i, j +
      // 1). Reordering the corners of one would make it face the other way.
      const TVessa3D_LightmapVertex cell[6] = {vertex(i, j),         vertex(i + 1, j),
                                               vertex(i, j + 1),     vertex(i + 1, j),
                                               vertex(i + 1, j + 1), vertex(i, j + 1)};
      std::memcpy(data + at, cell, sizeof cell);
      at += sizeof cell;
    }
  device->UnlockVertexBuffer(vb);
  VertexBuffer = vb;
  device_ = device;
  TriangleCount = CellsX * CellsY * 2;
  Built = true;
  return true;
}

// Clearing the handle and device makes a second call harmless, which Build relies on when it
// releases before the first buffer exists.
void TVessa3D_Terrain::Release() {
  Built = false;
  if (VertexBuffer && device_) device_->ReleaseVertexBuffer(VertexBuffer);
  VertexBuffer = 0;
  device_ = nullptr;
}

int32_t TVessa3D_TerrainEngine::AddTerrain(const std::string& name) {
  auto t = std::make_unique<TVessa3D_Terrain>();
  t->ID = rtl::Random(100000);
  t->Name = name;
  t->SetGrid(32, 32, 2048, 2048);
  t->TextureU = 10000;
  t->TextureV = 10000;
  Terrains.push_back(std::move(t));
  return Count() - 1;
}

// Skips the character under the cursor, then reads up to the next separator. For ",10,20;" the
// cursor goes 1, 4, 7 and the results are 10 and 20; the third call finds the ";" and gives 0. The
// cursor stays there, so further calls also log and give 0.
float TVessa3D_TerrainEngine::NextHeight(const std::string& text, char separator) {
  size_t at = size_t(std::max(HeightCursor, 1) - 1);
  if (at >= text.size() || text[at] == ';') { // the end of the text counts as its ";"
    Log("Error while loading terrain: More heightpoints then values defined in mapfile");
    return 0;
  }
  ++at;
  size_t begin = at;
  while (at < text.size() && text[at] != separator && text[at] != ';') ++at;
  HeightCursor = int32_t(at) + 1;
  return TextToFixed(text.substr(begin, at - begin));
}

// Keys before the first name are ignored, except a heightmap, which stops the reading. A line
// without "=" ends the section and makes the result false, though a later section can set it to
// true again.
bool TVessa3D_TerrainEngine::LoadFromMapSection(const std::string& text) {
  bool inside = false, result = false;
  TVessa3D_Terrain* current = nullptr;
  for (const std::string& line : rtl::SplitLines(text)) {
    if (line == "END}") { // the section's own end, not a line without "="
      inside = false;
      continue;
    }
    if (inside && !line.empty()) {
      size_t eq = line.find('=');
      if (eq == std::string::npos) {
        inside = false;
        result = false;
      } else {
        std::string key = rtl::LowerCase(line.substr(0, eq));
        std::string value = line.substr(eq + 1);
        if (key == "name") {
          // The pointer survives later additions, since the list holds pointers to the patches and
          // not the patches themselves.
          current = Terrains[size_t(AddTerrain(value))].get();
        } else if (key == "heightmap" && !current) {
          return result; // a height list with no patch ends the whole text
        } else if (current) {
          TVessa3D_Terrain& t = *current;
          if (key == "texture") {
            t.TextureName = value;
            t.TextureIndex = Engine && Engine->Textures ? Engine->Textures->Load(value) : -1;
          } else if (key == "totalx") {
            t.CellsX = rtl::StrToInt(value);
          } else if (key == "totaly") {
            t.CellsY = rtl::StrToInt(value);
          } else if (key == "location") {
            TextToVec3(value, t.Location.x, t.Location.y, t.Location.z);
          } else if (key == "length") {
            t.Length = TextToFixed(value);
          } else if (key == "width") {
            t.Width = TextToFixed(value);
          } else if (key == "heightmultiplier") {
            t.HeightMultiplier = rtl::StrToInt(value);
          } else if (key == "textureu") {
            t.TextureU = TextToFixed(value);
          } else if (key == "texturev") {
            t.TextureV = TextToFixed(value);
          } else if (key == "heightmap") {
            // Grid size, location and texture scale have to come before this key, as the vertices
            // are computed here.
            HeightCursor = 1;
            t.SetGrid(t.CellsX, t.CellsY, t.Length, t.Width);
            for (auto& p : t.Points) p.Height = NextHeight(value, ',');
            // The points and the vertex buffer, six 36-byte vertices a cell, count towards
            // what a map load may take.
            uint64_t cells = uint64_t(t.CellsX) * uint64_t(t.CellsY);
            // A 32 by 32 patch asks for 1089 * 8 + 1024 * 216 = 229896 bytes. If refused, the
            // patch stays in the list with its heights but no buffer.
            if (gfx::TakeLoadBudget(uint64_t(t.Points.size()) * sizeof(TVessa3D_TerrainPoint) +
                                    cells * 6 * 36))
              t.Build(Screen, Lights);
          }
        }
      }
    }
    if (line == "{?TERRAIN") {
      inside = true;
      result = true;
    }
  }
  return result;
}

void TVessa3D_TerrainEngine::Clear() {
  // Destroying a patch does not free its buffer, so this has to come before the list is emptied.
  for (auto& t : Terrains) t->Release();
  Terrains.clear();
}
