/*
 * Follows an object from section text to vertex buffer: LoadFromText fills vertices and triangles,
 * BuildBuffers expands them into a triangle list on the screen's device, and SkinObject rewrites
 * that buffer from posed bones. Objects are either lightmapped or carry normals, and the flag
 * given at creation decides which vertex layout the buffer has. The tests read the buffer back and
 * count the device's buffers to check content and release. The vertex layouts and their builders
 * are checked first, since the rest relies on them.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DObject.h"
#include "engine/Vessa3DVertexDefs.h"
#include "platform/rtl/strconv.h"
#include "tests/engine/scene_support.h"

TEST(VertexDefsTest, LayoutsKeepTheirSizesAndOffsets) {
  // Position and normal take 12 bytes each, colour 4 and texture coordinates 8, 36 in all. Buffers
  // are filled with these structs, so a moved field would be read as something else.
  EXPECT_EQ(sizeof(TVessa3D_MeshVertex), 36u);
  EXPECT_EQ(offsetof(TVessa3D_MeshVertex, nx), 12u);
  EXPECT_EQ(offsetof(TVessa3D_MeshVertex, Color), 24u);
  EXPECT_EQ(offsetof(TVessa3D_MeshVertex, u), 28u);
  EXPECT_EQ(sizeof(TVessa3D_LightmapVertex), 32u);
  EXPECT_EQ(offsetof(TVessa3D_LightmapVertex, Color), 12u);
  EXPECT_EQ(offsetof(TVessa3D_LightmapVertex, u), 16u);
  EXPECT_EQ(offsetof(TVessa3D_LightmapVertex, lu), 24u);
  EXPECT_EQ(sizeof(TVessa3D_ScreenVertex), 28u);
  EXPECT_EQ(offsetof(TVessa3D_ScreenVertex, Color), 16u);
  EXPECT_EQ(offsetof(TVessa3D_ScreenVertex, u), 20u);
  // The device steps through a buffer by these strides, so they must equal the struct sizes above.
  EXPECT_EQ(gfx::VertexStride(gfx::VertexLayout::Mesh), 36);
  EXPECT_EQ(gfx::VertexStride(gfx::VertexLayout::Lightmap), 32);
  EXPECT_EQ(gfx::VertexStride(gfx::VertexLayout::Screen), 28);
}

TEST(VertexDefsTest, BuildersAndFaceNormal) {
  TVessa3D_ScreenVertex s = MakeScreenVertex(10, 20, 0.5f, 0xFF102030, 0.25f, 0.75f);
  EXPECT_EQ(s.x, 10);
  EXPECT_EQ(s.y, 20);
  EXPECT_EQ(s.z, 1.0f); // depth argument not honoured: quads sit on the far plane
  EXPECT_EQ(s.rhw, 1.0f);
  EXPECT_EQ(s.Color, 0xFF102030u);
  TVessa3D_MeshVertex m = MakeMeshVertex(1, 2, 3, 7, 4, 5);
  // The builder leaves the normal at zero; summing face normals is left to the building of the
  // buffer.
  EXPECT_EQ(m.nx, 0);
  EXPECT_EQ(m.ny, 0);
  EXPECT_EQ(m.nz, 0);
  EXPECT_EQ(m.u, 4);
  TVessa3D_LightmapVertex l = MakeLightmapVertex(1, 2, 3, 7, 4, 5, 6, 8);
  EXPECT_EQ(l.lu, 6);
  EXPECT_EQ(l.lv, 8);
  TVec3 n;
  // (C - A) x (B - A) with A at the origin, B on x, C on y: y x x = -z.
  FaceNormal(MakeVec3(0, 0, 0), MakeVec3(1, 0, 0), MakeVec3(0, 1, 0), n);
  EXPECT_EQ(n.x, 0);
  EXPECT_EQ(n.y, 0);
  EXPECT_EQ(n.z, -1);
}

// The screen keeps one vertex buffer of its own for the 2D path.
constexpr int kScreenBuffers = 1;

namespace {

// Coordinates are whole numbers divided by 100000 on reading, so this is a right triangle with
// sides of length 1 and texture coordinates from 0 to 1.
const char* kTriangle = "{?MESH\r\n"
                        "object=Wing\r\n"
                        "vector=(0,0,0);(100000,0,0);(0,100000,0);\r\n"
                        "vertex=V0(0,0);V1(100000,0);V2(0,100000);\r\n"
                        "END}\r\n";

} // namespace

TEST(ObjectTest, CreationDefaults) {
  TVessa3D_Object o(42, true);
  EXPECT_EQ(o.ID, 42);
  EXPECT_TRUE(o.Lightmapped);
  EXPECT_TRUE(o.Renderable);
  EXPECT_TRUE(o.Collidable);
  EXPECT_FALSE(o.Built);
  EXPECT_EQ(o.Cull, 2);
  EXPECT_EQ(o.TextureIndex, -1);
  EXPECT_EQ(o.LightmapIndex, -1);
  EXPECT_EQ(o.Color, 0xFFFFFFFFu);
  // An object that was never built can't be drawn, even though Renderable starts as true.
  EXPECT_FALSE(o.CanRender());
}

TEST(ObjectTest, ReadsTheExampleBlock) {
  TVessa3D_Object o(1, false);
  o.LoadFromText(kTriangle, "{?MESH");
  EXPECT_EQ(o.Name, "Wing");
  ASSERT_EQ(o.Vertices.size(), 3u);
  EXPECT_EQ(o.Vertices[1].x, 1.0f);
  EXPECT_EQ(o.Vertices[2].y, 1.0f);
  ASSERT_EQ(o.Triangles.size(), 1u);
  EXPECT_EQ(o.Triangles[0][2].VertexIndex, 2);
  EXPECT_EQ(o.Triangles[0][1].U, 1.0f);
  EXPECT_EQ(o.Triangles[0][2].V, 1.0f);
  EXPECT_EQ(o.Triangles[0][0].LmU, 0); // no lmcoor line yet
}

TEST(ObjectTest, KeysTable) {
  // Only the value 1 switches rendering on; 0 and 2 both give false. Keys match in any case, and
  // an unknown key leaves the defaults alone.
  struct Case {
    const char* line;
    bool renderable;
    int cull;
  } cases[] = {
      {"renderable=1", true, 2}, {"renderable=0", false, 2}, {"renderable=2", false, 2},
      {"cull=1", true, 1},       {"CULL=3", true, 3},        {"unknown=5", true, 2},
  };
  for (const Case& c : cases) {
    TVessa3D_Object o(1, true);
    o.LoadFromText(Section({"{?OBJECT", c.line, "END}"}), "{?OBJECT");
    EXPECT_EQ(o.Renderable, c.renderable) << c.line;
    EXPECT_EQ(o.Cull, c.cull) << c.line;
  }
}

TEST(ObjectTest, FramingAndVectorPieces) {
  TVessa3D_Object o(1, true);
  o.LoadFromText(Section({"object=Before", "{?OBJECT", "", "texture=Textures\\A.jpg",
                          "lightmap=Lm.bmp", "vector=(1,2,3);(4,5,6)", "vector=(7,8,9);",
                          "a line without equals", "object=After", "END}"}),
                 "{?OBJECT");
  EXPECT_EQ(o.Name, ""); // before the header and after the closing line: ignored
  EXPECT_EQ(o.TextureName, "Textures\\A.jpg");
  EXPECT_EQ(o.LightmapName, "Lm.bmp");
  ASSERT_EQ(o.Vertices.size(), 2u); // (4,5,6) lacks its ";"
  // The second vector line is appended to the first, so index 1 holds (7,8,9), and 7 / 100000 =
  // 0.00007.
  EXPECT_FLOAT_EQ(o.Vertices[1].x, 0.00007f);
}

TEST(ObjectTest, SecondHeaderReopensReadingIntoTheSameObject) {
  TVessa3D_Object o(1, true);
  o.LoadFromText(
      Section({"{?OBJECT", "object=A", "END}", "object=B", "{?OBJECT", "cull=3", "END}"}),
      "{?OBJECT");
  // The line between the two blocks is skipped, and the second block adds to what the first one
  // set without resetting it.
  EXPECT_EQ(o.Name, "A");
  EXPECT_EQ(o.Cull, 3);
}

TEST(ObjectTest, LightmapCoordinatesFollowTheirVertexLine) {
  TVessa3D_Object o(1, true);
  o.LoadFromText(
      Section({"{?OBJECT", "lmcoor=V0(50000,50000);V0(50000,50000);V0(50000,50000);",
               "vector=(0,0,0);(100000,0,0);(0,100000,0);", "vertex=V0(0,0);V1(0,0);V2(0,0);",
               "lmcoor=V9(10000,20000);V9(30000,40000);V9(50000,60000);",
               "vertex=V2(0,0);V1(0,0);V0(0,0);", "END}"}),
      "{?OBJECT");
  ASSERT_EQ(o.Triangles.size(), 2u);
  // The first lmcoor came before any triangle and set none; the working corners carry over.
  EXPECT_FLOAT_EQ(o.Triangles[0][0].LmU, 0.1f);
  EXPECT_FLOAT_EQ(o.Triangles[0][2].LmV, 0.6f);
  EXPECT_EQ(o.Triangles[0][0].VertexIndex, 0); // lmcoor indexes are not used
  // The second triangle has no lmcoor line of its own and keeps the previous values, here 30000 /
  // 100000 = 0.3.
  EXPECT_FLOAT_EQ(o.Triangles[1][1].LmU, 0.3f);
}

TEST(ObjectTest, MalformedNumbersRaiseConversionErrors) {
  // Covers a word, an empty value, an empty component, an index too big for 32 bits, a missing
  // index and a minus sign inside a number.
  const char* lines[] = {
      "renderable=yes",   "cull=", "vector=(,0,0);", "vertex=V99999999999(0,0);", "vertex=V(0,0);",
      "vector=(1-2,0,0);"};
  for (const char* line : lines) {
    TVessa3D_Object o(1, true);
    EXPECT_THROW(o.LoadFromText(Section({"{?OBJECT", line, "END}"}), "{?OBJECT"), rtl::ConvertError)
        << line;
  }
}

TEST(ObjectTest, BuildWithoutTrianglesFails) {
  NullScreen ns;
  TVessa3D_Object o(1, true);
  o.LoadFromText(Section({"{?OBJECT", "vector=(0,0,0);(1,0,0);(0,1,0);", "END}"}), "{?OBJECT");
  EXPECT_FALSE(o.BuildBuffers(ns.get()));
  EXPECT_FALSE(o.CanRender());
  // A failed build must not leave a buffer behind.
  EXPECT_EQ(ns.device->BufferCount(), kScreenBuffers);
}

TEST(ObjectTest, LightmappedBufferIsATriangleListInReadingOrder) {
  NullScreen ns;
  TVessa3D_Object o(1, true);
  o.LoadFromText(Section({"{?OBJECT", "vector=(0,0,0);(100000,0,0);(0,100000,0);",
                          "vertex=V0(0,0);V1(100000,0);V2(0,100000);",
                          "lmcoor=V0(1000,2000);V1(3000,4000);V2(5000,6000);", "END}"}),
                 "{?OBJECT");
  ASSERT_TRUE(o.BuildBuffers(ns.get()));
  EXPECT_TRUE(o.CanRender());
  EXPECT_EQ(o.TriangleCount, 1);
  // Slot 1 is the second corner of the first triangle. Its lightmap pair (3000,4000) becomes 0.03
  // and 0.04, and the colour is the object's default white.
  const auto v1 = ns.Read<TVessa3D_LightmapVertex>(o.VertexBuffer, 1);
  EXPECT_EQ(v1.x, 1.0f);
  EXPECT_EQ(v1.Color, 0xFFFFFFFFu);
  EXPECT_EQ(v1.u, 1.0f);
  EXPECT_FLOAT_EQ(v1.lu, 0.03f);
  EXPECT_FLOAT_EQ(v1.lv, 0.04f);
  // Rebuilding releases the old buffer.
  ASSERT_TRUE(o.BuildBuffers(ns.get()));
  // Still one buffer above the screen's own after two builds; a leak would show as two.
  EXPECT_EQ(ns.device->BufferCount(), kScreenBuffers + 1);
  o.Clear();
  EXPECT_EQ(ns.device->BufferCount(), kScreenBuffers);
  EXPECT_FALSE(o.Built);
  EXPECT_TRUE(o.Vertices.empty());
}

TEST(ObjectTest, SharedVertexGetsTheSumOfItsFaceNormals) {
  NullScreen ns;
  TVessa3D_Object o(1, false);
  // Two triangles share vertices 0 and 1; vertex 4 is used by none.
  o.LoadFromText(
      Section({"{?MESH", "vector=(0,0,0);(100000,0,0);(0,100000,0);(0,0,100000);(9,9,9);",
               "vertex=V0(0,0);V1(0,0);V2(0,0);", "vertex=V0(0,0);V1(0,0);V3(0,0);", "END}"}),
      "{?MESH");
  ASSERT_TRUE(o.BuildBuffers(ns.get()));
  EXPECT_EQ(o.TriangleCount, 2);
  // n = (P0 - P2) x (P1 - P2): first (0,0,1), second (0,-1,0).
  const auto a = ns.Read<TVessa3D_MeshVertex>(o.VertexBuffer, 2); // vertex 2, first face only
  EXPECT_EQ(a.nx, 0);
  EXPECT_EQ(a.ny, 0);
  EXPECT_EQ(a.nz, 1);
  // Corners are written three to a triangle, so slot 3 is the first corner of the second one. Its
  // normal is (0,0,1) + (0,-1,0) = (0,-1,1): a plain sum that is not brought to length 1.
  const auto b = ns.Read<TVessa3D_MeshVertex>(o.VertexBuffer, 3); // vertex 0, both faces
  EXPECT_EQ(b.nx, 0);
  EXPECT_EQ(b.ny, -1);
  EXPECT_EQ(b.nz, 1);
}

TEST(ObjectTest, VertexIndexPastTheListDropsTheTriangleAndLogs) {
  NullScreen ns;
  TVessa3DLogForm log(nullptr);
  Vessa3DLogForm = &log;
  TVessa3D_Object o(1, false);
  o.Name = "Broken";
  o.LoadFromText(Section({"{?MESH", "vector=(0,0,0);(100000,0,0);(0,100000,0);",
                          "vertex=V0(0,0);V1(0,0);V3(0,0);", "vertex=V0(0,0);V1(0,0);V2(0,0);",
                          "vertex=V99999999(0,0);V0(0,0);V1(0,0);", "END}"}),
                 "{?MESH");
  ASSERT_TRUE(o.BuildBuffers(ns.get()));
  // Three vertices allow indexes 0 to 2, so the triangles with V3 and V99999999 are dropped. The
  // remaining one moves up to the start of the buffer, which is why slot 2 below is its third
  // corner.
  EXPECT_EQ(o.TriangleCount, 1);
  const auto v = ns.Read<TVessa3D_MeshVertex>(o.VertexBuffer, 2);
  EXPECT_EQ(v.y, 1.0f); // the one good triangle
  ASSERT_FALSE(log.Memo1.empty());
  EXPECT_EQ(log.Memo1.back(),
            "ERROR> Object Broken: 2 triangle(s) with a vertex index out of range dropped");
  // The form is local to this test, so the global pointer must not outlive it.
  Vessa3DLogForm = nullptr;

  // Only bad triangles: nothing to build.
  TVessa3D_Object bad(2, true);
  bad.LoadFromText(Section({"{?OBJECT", "vertex=V0(0,0);V1(0,0);V2(0,0);", "END}"}), "{?OBJECT");
  // Without a vector line the list is empty and even index 0 is out of range.
  EXPECT_FALSE(bad.BuildBuffers(ns.get()));
  EXPECT_EQ(bad.TriangleCount, 0);
}

TEST(ObjectTest, SkinObjectTurnsTheBonesVertices) {
  NullScreen ns;
  TVessa3D_Object o(1, false);
  o.LoadFromText(kTriangle, "{?MESH");
  ASSERT_TRUE(o.BuildBuffers(ns.get()));
  std::vector<TVessa3D_SkinBone> bones(1);
  // The turn takes vertex 1 from (1,0,0) to (0,1,0), up to rounding in the sine and cosine.
  bones[0].Rot = MakeVec3(0, 0, 3.14159265f / 2); // quarter turn in the x-y plane
  bones[0].Weights = {{1, 1.0f}, {77, 1.0f}};     // an index past the list is skipped
  SkinObject(&o, &bones);
  // Skinning writes into the existing buffer. The object's own vertices keep the rest pose, so the
  // next pose can start from them again.
  const auto v = ns.Read<TVessa3D_MeshVertex>(o.VertexBuffer, 1);
  EXPECT_NEAR(v.x, 0, 1e-6);
  EXPECT_NEAR(v.y, 1, 1e-6);
  EXPECT_EQ(o.Vertices[1].x, 1.0f); // the object's own vertices stay
  SkinObject(&o, nullptr);          // nothing without a model
  SkinObject(nullptr, &bones);
}
