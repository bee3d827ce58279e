/*
 * Tests the baking of static light into texture pages. FitAtlas chooses a grid of square patches,
 * one patch per triangle; Project flattens a triangle along one axis into patch coordinates;
 * LightAt and RayBlocked work out the colour of a point. Generate combines these for the objects
 * in the engine's geometry, giving each object its own page and writing page coordinates into its
 * triangles. The first tests need no engine, while the later ones build small scenes in a running
 * one and read pixels back from the recorded texture.
 */
#include "tests/engine/render_fixture.h"

#include <cmath>

#include "engine/Vessa3DLightmapper.h"

TEST(LightmapperAtlas, FitAtlasTable) {
  TVessa3D_Lightmapper lm(nullptr);
  struct Case {
    int32_t count, w, h;
    bool fits;
  } cases[] = {{0, 1, 1, true},    {1, 1, 1, true},      {3, 4, 1, true},
               {64, 64, 1, true},  {65, 64, 2, true},    {100, 64, 2, true},
               {129, 64, 4, true}, {4096, 64, 64, true}, {4097, 1, 0, false}};
  for (const auto& c : cases) {
    int32_t w = -1, h = -1;
    EXPECT_EQ(lm.FitAtlas(w, h, c.count), c.fits) << c.count;
    if (c.fits) {
      EXPECT_EQ(w, c.w) << c.count;
      EXPECT_EQ(h, c.h) << c.count;
    }
  }
  lm.PatchSize = 0; // no patch fits anything
  int32_t w, h;
  EXPECT_FALSE(lm.FitAtlas(w, h, 1));
}

TEST(LightmapperProjection, AxisOfTheLargestNormalComponentTiesFallToZ) {
  struct Case {
    TVec3 p1, p2, p3;
    int32_t axis;
  } cases[] = {
      {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1},   // plane x = 0
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 2},   // plane y = 0
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 3},   // plane z = 0
      {{0, 0, 0}, {1, -1, 0}, {0, 0, 1}, 3},  // |n.x| = |n.y| > |n.z|
      {{0, 0, 0}, {1, -1, 0}, {1, 0, -1}, 3}, // all three equal
  };
  for (const auto& c : cases) {
    TVessa3D_LightmapTriangle rec;
    rec.P1 = c.p1;
    rec.P2 = c.p2;
    rec.P3 = c.p3;
    TVessa3D_Lightmapper::Project(rec);
    EXPECT_EQ(rec.Axis, c.axis);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(rec.U[i], 0.0f);
      EXPECT_LE(rec.U[i], 1.0f);
    }
  }
}

TEST(LightmapperProjection, DegenerateTriangleGetsFiniteMidPatchCoordinates) {
  TVessa3D_LightmapTriangle rec;
  // With all corners in one point the extent is zero in both directions, so scaling by it would
  // divide by zero. The middle of the patch is used instead.
  rec.P1 = rec.P2 = rec.P3 = MakeVec3(5, 5, 5);
  TVessa3D_Lightmapper::Project(rec);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rec.U[i], 0.5f);
    EXPECT_EQ(rec.V[i], 0.5f);
  }
  rec.P3 = MakeVec3(6, 5, 5); // a line: no normal, extent along one axis only
  TVessa3D_Lightmapper::Project(rec);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(std::isfinite(rec.U[i]) && std::isfinite(rec.V[i]));
  }
}

class LightmapperTest : public RenderFixture {
protected:
  void SetUp() override {
    RenderFixture::SetUp();
    Start();
    // The lightmapper belongs to the engine; the pointer is only borrowed and is valid after
    // Start.
    lm = engine->Lightmapper;
  }
  // A flat object of n triangles on the plane y = 0, each 100 units wide.
  TVessa3D_Object& Floor(int n) {
    auto o = std::make_unique<TVessa3D_Object>(int32_t(engine->Geometry->Objects.size()) + 1, true);
    for (int t = 0; t < n; ++t) {
      // Vertices are not shared between triangles, so each one starts at the current vertex count.
      int32_t b = int32_t(o->Vertices.size());
      float x = float(t) * 100;
      o->AddVertex(x, 0, 0);
      o->AddVertex(x + 100, 0, 0);
      o->AddVertex(x, 0, 100);
      o->AddTriangle({b, 0, 0}, {b + 1, 1, 0}, {b + 2, 0, 1});
    }
    o->BuildBuffers(engine->Screen);
    engine->Geometry->Objects.push_back(std::move(o));
    // Objects are held through pointers, so the returned reference stays valid when a later call
    // makes the list grow.
    return *engine->Geometry->Objects.back();
  }
  TVessa3D_Light& Light(TVec3 pos, float radius, bool shadows) {
    int32_t i = engine->Lights->AddLight("l" + std::to_string(engine->Lights->Count()), false);
    TVessa3D_Light& l = *engine->Lights->Items[size_t(i)];
    l.Pos = pos;
    l.Radius = radius;
    l.Color = TColor4{200, 100, 50, 0};
    l.Brightness = 256;
    l.CastShadows = shadows;
    return l;
  }
  // Pixel (x, y) of a page as ARGB.
  uint32_t Pixel(const TVessa3D_Object& o, int x, int y) {
    auto* page = dynamic_cast<TVessa3D_StaticTexture*>(engine->Textures->Get(o.LightmapIndex));
    const std::vector<uint8_t>* bytes = rec->TextureBytes(page->Texture, 0);
    uint32_t argb = 0;
    std::memcpy(&argb, bytes->data() + (size_t(y) * size_t(page->Width()) + size_t(x)) * 4, 4);
    return argb;
  }
  TVessa3D_Lightmapper* lm = nullptr;
};

TEST_F(LightmapperTest, ThreeTrianglesShareOnePageRow) {
  TVessa3D_Object& o = Floor(3);
  lm->Generate();
  ASSERT_GE(o.LightmapIndex, 0);
  EXPECT_EQ(o.LightmapName, "*LightMaps\\0");
  auto* page = dynamic_cast<TVessa3D_StaticTexture*>(engine->Textures->Get(o.LightmapIndex));
  ASSERT_NE(page, nullptr);
  // Three patches round up to a row of four, and 4 x 16 pixels make 64.
  EXPECT_EQ(page->Width(), 64);
  EXPECT_EQ(page->Height(), 16);
  // The second of four patches covers U from 0.25 to 0.5. Strict comparisons make sure the corners
  // stay off the borders, where filtering would mix in a neighbouring patch.
  for (const auto& c : o.Triangles[1]) {
    EXPECT_GT(c.LmU, 0.25f);
    EXPECT_LT(c.LmU, 0.5f);
    EXPECT_GT(c.LmV, 0.0f);
    EXPECT_LT(c.LmV, 1.0f);
  }
  // Corners move half a... one lumel towards the patch centre.
  EXPECT_FLOAT_EQ(o.Triangles[0][0].LmU, 1.0f / 64 / 4);
  // The inset is 1/64 of a patch: U = 1 becomes 63/64, and dividing by the four patches gives
  // about 0.246.
  EXPECT_FLOAT_EQ(o.Triangles[0][1].LmU, (1 - 1.0f / 64) / 4);
  ASSERT_EQ(lm->Records.size(), 3u);
  EXPECT_EQ(lm->Records[2].TriangleIndex, 2);
  EXPECT_EQ(lm->Records[2].Axis, 2);
  EXPECT_TRUE(o.Built);
  // A second run reuses the page of the same name.
  int32_t textures = engine->Textures->Count();
  // Page numbers start again at 0, so the name is found and no texture is added. Records are not
  // cleared, so the second run appends three more to the first three.
  lm->Generate();
  EXPECT_EQ(engine->Textures->Count(), textures);
  EXPECT_EQ(lm->Records.size(), 6u);
}

TEST_F(LightmapperTest, TheSixtyFifthTriangleStartsTheSecondRow) {
  TVessa3D_Object& full = Floor(64);
  TVessa3D_Object& more = Floor(65);
  // Pages are numbered by object, not by triangle.
  lm->Generate();
  EXPECT_EQ(full.LightmapName, "*LightMaps\\0");
  EXPECT_EQ(more.LightmapName, "*LightMaps\\1");
  auto* page = dynamic_cast<TVessa3D_StaticTexture*>(engine->Textures->Get(full.LightmapIndex));
  // 64 patches of 16 pixels fill one row of 1024. The 65th wraps to column 0 of a second row,
  // which makes the other page 32 high.
  EXPECT_EQ(page->Width(), 1024);
  EXPECT_EQ(page->Height(), 16);
  EXPECT_LT(more.Triangles[63][0].LmV, 0.5f);
  EXPECT_GT(more.Triangles[64][0].LmV, 0.5f); // row at y 16 of 32
  EXPECT_LT(more.Triangles[64][0].LmU, 1.0f / 64);
}

TEST_F(LightmapperTest, TooManyTrianglesGetNoLightmap) {
  // The page side stays at 1024, so 1024 / 512 leaves 2 x 2 = 4 places for five triangles.
  lm->PatchSize = 512; // two by two patches at most
  TVessa3D_Object& o = Floor(5);
  // Values left from an earlier bake must be reset, or the object would be drawn with a page that
  // does not belong to it.
  o.LightmapIndex = 3;
  o.LightmapName = "old";
  lm->Generate();
  EXPECT_EQ(o.LightmapIndex, -1);
  EXPECT_EQ(o.LightmapName, "");
}

TEST_F(LightmapperTest, LightFallsOffToNothingAtTheRadius) {
  Floor(1);
  Light(MakeVec3(0, 0, 0), 100, false);
  TColor4 at = lm->LightAt(MakeVec3(0, 0, 0), 0, 0);
  EXPECT_FLOAT_EQ(at.r, 200);
  TColor4 half = lm->LightAt(MakeVec3(50, 0, 0), 0, 0);
  // The falloff is linear: 200 x (1 - 50 / 100) = 100 for red, and 50 x 0.5 = 25 for blue.
  EXPECT_FLOAT_EQ(half.r, 100);
  EXPECT_FLOAT_EQ(half.b, 25);
  EXPECT_FLOAT_EQ(lm->LightAt(MakeVec3(100, 0, 0), 0, 0).r, 0); // exactly at the radius
  EXPECT_FLOAT_EQ(lm->LightAt(MakeVec3(101, 0, 0), 0, 0).r, 0);
  engine->Lights->Items[0]->Brightness = 128;
  // Brightness 256 means full strength, so 128 halves the 100 from above.
  EXPECT_FLOAT_EQ(lm->LightAt(MakeVec3(50, 0, 0), 0, 0).r, 50);
  // Sums clamp at 255 on the page.
  Light(MakeVec3(0, 0, 0), 100, false).Color = TColor4{255, 255, 255, 0};
  Light(MakeVec3(0, 0, 0), 100, false).Color = TColor4{255, 255, 255, 0};
  lm->Generate();
  // The corner is at distance 0 from three lights, so red adds up to 100 + 255 + 255 = 610 and
  // must not wrap around in its byte.
  EXPECT_EQ(Pixel(*engine->Geometry->Objects[0], 0, 0), 0xFFFFFFFFu);
}

TEST_F(LightmapperTest, ABlockerShadowsTheLumelsBehindIt) {
  TVessa3D_Object& floor = Floor(1);
  // A blocker above the floor's corner at (0, 0, 0).
  auto blocker = std::make_unique<TVessa3D_Object>(99, true);
  blocker->AddVertex(-10, 50, -10);
  blocker->AddVertex(30, 50, -10);
  blocker->AddVertex(-10, 50, 30);
  blocker->AddTriangle({0, 0, 0}, {1, 1, 0}, {2, 0, 1});
  engine->Geometry->Objects.push_back(std::move(blocker));
  Light(MakeVec3(0, 100, 0), 1000, true);
  // Halfway down, at y = 50, this ray passes (0.5, 0.5), inside the blocker. The next one passes
  // (45, 2.5), well outside it.
  EXPECT_TRUE(lm->RayBlocked(MakeVec3(0, 100, 0), MakeVec3(1, 0, 1), 0, 0));
  EXPECT_FALSE(lm->RayBlocked(MakeVec3(0, 100, 0), MakeVec3(90, 0, 5), 0, 0));
  // The blocker's own triangle never shadows itself.
  EXPECT_FALSE(lm->RayBlocked(MakeVec3(0, 100, 0), MakeVec3(1, 50, 1), 1, 0));
  lm->Generate();
  EXPECT_EQ(Pixel(floor, 0, 0), 0xFF000000u); // lumel (0, 0, 0): in shadow
  uint32_t lit = Pixel(floor, 15, 1);         // far from the blocker
  // About 141 units from a light of radius 1000, red keeps roughly 86 percent of 200.
  EXPECT_GT((lit >> 16) & 0xFF, 100u);
  // The lightmapper's own switch overrides the light, which still has CastShadows set. Without the
  // blocker's shadow the corner gets 200 x 0.9 = 180.
  lm->CastShadows = false;
  lm->Generate();
  EXPECT_GT((Pixel(floor, 0, 0) >> 16) & 0xFF, 100u);
}

TEST_F(LightmapperTest, DegenerateTriangleFillsAConstantPatch) {
  auto o = std::make_unique<TVessa3D_Object>(7, true);
  o->AddVertex(10, 0, 10);
  o->AddVertex(10, 0, 10);
  o->AddVertex(10, 0, 10);
  o->AddTriangle({0, 0, 0}, {1, 0, 0}, {2, 0, 0});
  engine->Geometry->Objects.push_back(std::move(o));
  Light(MakeVec3(10, 0, 10), 100, false);
  lm->Generate();
  const TVessa3D_Object& d = *engine->Geometry->Objects[0];
  for (const auto& c : d.Triangles[0]) EXPECT_TRUE(std::isfinite(c.LmU) && std::isfinite(c.LmV));
  EXPECT_EQ(Pixel(d, 0, 0), Pixel(d, 15, 15));
  // The whole patch stands for one point, the light's own position, so there is no falloff and red
  // stays at 200.
  EXPECT_EQ((Pixel(d, 3, 7) >> 16) & 0xFF, 200u);
}

TEST_F(LightmapperTest, EngineRunsItOnlyWhenAsked) {
  WriteFile("Maps/L.map", "Vessa3D v0.1 Alpha (DX9.2005)\r\n{?OBJECT\r\nobject=F\r\n"
                          "vector=(0,0,0);(10000000,0,0);(0,0,10000000);\r\n"
                          "vertex=V0(0,0);V1(100000,0);V2(0,100000);\r\nEND}\r\n");
  engine->LoadMap("Maps\\L.map");
  ASSERT_EQ(engine->Geometry->ObjectCount(), 1);
  // LightmapOnLoad is off unless set, so loading alone leaves the object without a page.
  EXPECT_EQ(engine->Geometry->Objects[0]->LightmapName, "");
  engine->LightmapOnLoad = true;
  // Removes the first load's object, so the count below is 1 again; the flag set just before is
  // kept.
  engine->Clear();
  engine->LoadMap("Maps\\L.map");
  ASSERT_EQ(engine->Geometry->ObjectCount(), 1);
  EXPECT_EQ(engine->Geometry->Objects[0]->LightmapName, "*LightMaps\\0");
}
