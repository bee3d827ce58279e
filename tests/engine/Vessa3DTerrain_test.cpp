#include "tests/engine/textures_fixture.h"

#include <cstring>

#include "engine/Vessa3DTerrain.h"
#include "engine/Vessa3DVertexDefs.h"
#include "platform/rtl/strconv.h"

// The screen keeps one vertex buffer of its own for the 2D path.
constexpr int kScreenBuffers = 1 + 3; // and the renderer's quad, GUI and line buffers

namespace {
// A height list: a lead character, fixed-point values separated by ",", then ";".
std::string Heights(std::initializer_list<const char*> values) {
  std::string s = "#";
  bool first = true;
  for (const char* v : values) {
    if (!first) s += ",";
    s += v;
    first = false;
  }
  return s + ";";
}
} // namespace

class TerrainTest : public TexturesFixture {
protected:
  TVessa3D_TerrainEngine& TE() { return *engine->TerrainEngine; }
  void AddLight(float x, float y, float z, float radius, float r, float g = 0, float b = 0) {
    auto& l = *engine->Lights->Items[size_t(engine->Lights->AddLight("L", false))];
    l.Pos = MakeVec3(x, y, z);
    l.Radius = radius;
    l.Color = TColor4{r, g, b, 0};
  }
};

TEST_F(TerrainTest, GridClampsAndSizesThePointArray) {
  TVessa3D_Terrain t;
  struct Row {
    int32_t In, Out;
  } rows[] = {{2, 3}, {300, 256}, {-5, 3}, {17, 17}};
  for (const Row& r : rows) {
    t.SetGrid(r.In, 4, 10, 10);
    EXPECT_EQ(t.CellsX, r.Out);
    EXPECT_EQ(t.Points.size(), size_t(r.Out + 1) * 5);
  }
  t.SetGrid(3, 3, 2000, 1000);
  EXPECT_FLOAT_EQ(t.Length, 2001);
  EXPECT_FLOAT_EQ(t.Width, 1001);
  int32_t i = TE().AddTerrain("T");
  EXPECT_EQ(TE().Terrains[size_t(i)]->CellsX, 32);
  EXPECT_FLOAT_EQ(TE().Terrains[size_t(i)]->Length, 2049);
  EXPECT_LT(TE().Terrains[size_t(i)]->ID, 100000);
}

TEST_F(TerrainTest, SectionBuildsAPatchWithItsHeightsInIndexOrder) {
  CopyFixture("rgba3x2.png", "Textures/Terrain/grass.png");
  std::string text =
      "{?TERRAIN\r\ntotalx=9\r\nname=Hills\r\ntexture=Textures\\Terrain\\grass.png\r\n"
      "totalx=3\r\ntotaly=3\r\nlocation=(100000,200000,-300000)\r\nlength=200000000\r\n"
      "width=100000000\r\nheightmultiplier=4\r\ntextureu=200000\r\ntexturev=300000\r\n"
      "unknown=1\r\nheightmap=" +
      Heights({"0", "1500000", "-250000", "700000", "1", "2", "3", "4", "5", "6", "7", "8", "9",
               "10", "11", "12"}) +
      "\r\nEND}\r\n";
  EXPECT_TRUE(TE().LoadFromMapSection(text));
  ASSERT_EQ(TE().Count(), 1);
  TVessa3D_Terrain& t = *TE().Terrains[0];
  EXPECT_EQ(t.Name, "Hills");
  EXPECT_EQ(t.TextureIndex, T->IndexOf("Textures\\Terrain\\grass.png"));
  EXPECT_GE(t.TextureIndex, 0);
  EXPECT_EQ(t.CellsX, 3);
  EXPECT_FLOAT_EQ(t.Length, 2001);
  EXPECT_FLOAT_EQ(t.Width, 1001);
  EXPECT_EQ(t.HeightMultiplier, 4);
  EXPECT_FLOAT_EQ(t.Points[1].Height, 15);
  EXPECT_FLOAT_EQ(t.Points[2].Height, -2.5f);
  // The fourth value is both the last point of row 0 and the first of row 1.
  EXPECT_EQ(t.PointIndex(3, 0), t.PointIndex(0, 1));
  EXPECT_FLOAT_EQ(t.Points[size_t(t.PointIndex(0, 1))].Height, 7);
  TVec3 p = t.GridPosition(1, 2);
  EXPECT_FLOAT_EQ(p.x, 1001.0f / 3 + 1);
  EXPECT_FLOAT_EQ(p.z, 2 * 2001.0f / 3 - 3);
  ASSERT_TRUE(t.Built);
  EXPECT_EQ(t.TriangleCount, 18);
  // Six lightmap vertices per cell, the first cell's first triangle at (0,0), (1,0), (0,1).
  uint8_t* data = device->LockVertexBuffer(t.VertexBuffer, 0, 9 * 6 * 32, false);
  ASSERT_NE(data, nullptr);
  TVessa3D_LightmapVertex v[6];
  std::memcpy(v, data, sizeof v);
  EXPECT_FLOAT_EQ(v[0].x, 1);
  EXPECT_FLOAT_EQ(v[0].y, 2);
  EXPECT_FLOAT_EQ(v[1].y, 2 + 15);
  EXPECT_FLOAT_EQ(v[1].u, 2.0f / 3);
  EXPECT_FLOAT_EQ(v[2].v, 1.0f);
  EXPECT_FLOAT_EQ(v[2].lv, 1.0f / 3);
  EXPECT_FLOAT_EQ(v[4].lu, 1.0f / 3);
  TE().Clear();
  EXPECT_EQ(TE().Count(), 0);
  EXPECT_EQ(rec->BufferCount(), kScreenBuffers);
}

TEST_F(TerrainTest, ShortHeightListsLogOncePerMissingPoint) {
  std::string text = "{?TERRAIN\r\nname=A\r\ntotalx=3\r\ntotaly=3\r\nheightmap=" +
                     Heights({"100000", "200000", "300000", "400000", "500000"}) + "\r\nEND}\r\n";
  TE().LoadFromMapSection(text);
  EXPECT_EQ(LogCount("LOG> Error while loading terrain: More heightpoints then values defined in "
                     "mapfile"),
            11);
  EXPECT_FLOAT_EQ(TE().Terrains[0]->Points[4].Height, 5);
  EXPECT_FLOAT_EQ(TE().Terrains[0]->Points[5].Height, 0);
  // A list without its ";" ends at the end of the text the same way.
  TE().NextHeight("x", ',');
  TE().HeightCursor = 1;
  EXPECT_FLOAT_EQ(TE().NextHeight("#5", ','), 0.00005f);
  EXPECT_FLOAT_EQ(TE().NextHeight("#5", ','), 0);
  // An empty value is a conversion error for the map loader.
  TE().HeightCursor = 1;
  EXPECT_THROW(TE().NextHeight("#,1;", ','), rtl::ConvertError);
}

TEST_F(TerrainTest, KeysBeforeTheFirstNameAndBlocksEndingEarly) {
  EXPECT_TRUE(
      TE().LoadFromMapSection("{?TERRAIN\r\ntotalx=5\r\ntexture=x.png\r\nname=A\r\nEND}\r\n"));
  ASSERT_EQ(TE().Count(), 1);
  EXPECT_EQ(TE().Terrains[0]->CellsX, 32);
  EXPECT_FALSE(TE().Terrains[0]->Built); // no height list: never drawn
  // A height list before any name ends the reading of the whole text.
  TE().LoadFromMapSection("{?TERRAIN\r\nheightmap=#1;\r\nname=B\r\nEND}\r\n");
  EXPECT_EQ(TE().Count(), 1);
  // A line without "=" ends the block; later lines are not read.
  EXPECT_FALSE(TE().LoadFromMapSection("{?TERRAIN\r\nname=C\r\nbroken\r\nname=D\r\nEND}\r\n"));
  EXPECT_EQ(TE().Count(), 2);
  EXPECT_THROW(TE().LoadFromMapSection("{?TERRAIN\r\nname=E\r\ntotalx=many\r\nEND}\r\n"),
               rtl::ConvertError);
}

TEST_F(TerrainTest, LightsPresentAtLoadAreBaked) {
  struct Row {
    float Radius;
    uint32_t Red;
  } rows[] = {{200, 127}, {100, 0}, {99, 0}, {0, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Radius);
    engine->Lights->Clear();
    AddLight(100, 0, 0, r.Radius, 255);
    AddLight(0, 0, 0, 0, 255, 255, 255); // radius 0 on the grid point itself: skipped
    TVessa3D_Terrain t;
    t.SetGrid(3, 3, 299, 299);
    ASSERT_TRUE(t.Build(engine->Screen, engine->Lights));
    EXPECT_EQ(t.Points[0].Color, 0xFF000000u | r.Red << 16);
    t.Release();
  }
  // Saturation: the sum is clamped to 255, which gives 254.
  engine->Lights->Clear();
  AddLight(0, 0, 0, 100, 255, 255, 0);
  AddLight(0, 0, 0, 100, 255, 0, 0);
  TVessa3D_Terrain t;
  t.SetGrid(3, 3, 299, 299);
  t.Build(engine->Screen, engine->Lights);
  EXPECT_EQ(t.Points[0].Color, 0xFFFEFE00u);
  // Without lights every colour is opaque black, the far row included.
  engine->Lights->Clear();
  t.Build(engine->Screen, engine->Lights);
  for (int32_t i = 0; i <= t.CellsX * (t.CellsY + 1); ++i) // every entry the vertices use
    EXPECT_EQ(t.Points[size_t(i)].Color, 0xFF000000u) << i;
  t.Release();
}
