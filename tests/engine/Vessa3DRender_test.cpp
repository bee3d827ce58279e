/*
 * Checks the renderer by what it sends to a recording device, not by pixels. Most tests start the
 * engine, put meshes, lights, terrains, emitters or dummies straight into its lists, run a frame,
 * then read the recorded draws, events, states and vertex bytes. Tests that call a draw method
 * directly empty the records first, so that its draws are not mixed with those of an earlier
 * frame. The renderer's triangle counter and the device states persist between calls, so the order
 * of steps inside a test matters. A few tests of colour conversion, the tree and the model list
 * need no device.
 */
#include "tests/engine/render_fixture.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "engine/Vessa3DQuadTree.h"
#include "engine/Vessa3DTrigger.h"
#include "platform/rtl/random.h"
#include "tests/engine/particle_floats.h"

using RenderTest = RenderFixture;
using gfx::VertexLayout;

// Channels run from 0 to 1 and are scaled by 255, raised by a half and truncated: 0.1 gives 25.5 +
// 0.5 = 26 = 0x1A, and 0.25 gives 63.75 + 0.5, cut to 64 = 0x40. Anything above 1 saturates, so 2
// and 255 both become 0xFF, while negative values and NaN become 0.
TEST(RenderColor, ZeroToOneRule) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    TColor4 c;
    uint32_t argb;
  } cases[] = {
      {{1, 1, 1, 1}, 0xFFFFFFFF},    {{0, 0, 0, 0}, 0x00000000},
      {{0.5f, 0, 0, 1}, 0xFF800000}, // 127.5 + 0.5 truncated
      {{2, -1, 255, 1}, 0xFFFF00FF}, {{0, 0.1f, 0, 1}, 0xFF001A00},
      {{nan, 0, 0, 1}, 0xFF000000},  {{0.25f, 0.25f, 0.25f, 1}, 0xFF404040},
  };
  for (const auto& c : cases) EXPECT_EQ(ColorToARGB(c.c), c.argb) << c.c.r << " " << c.c.g;
}

// These channels are already on the 0 to 255 scale, unlike those of ColorToARGB. The halves tell
// the two rounding rules apart: adding a half and truncating would turn 2.5 into 3, but ties to
// even give 2, while 3.5 gives 4 under both.
TEST(RenderColor, ParticleChannelsClampAndRoundHalvesToEven) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(ClampChannel(300), 255);
  EXPECT_EQ(ClampChannel(-5), 0);
  EXPECT_EQ(ClampChannel(nan), 0);
  EXPECT_EQ(ClampChannel(2.5f), 2);
  EXPECT_EQ(ClampChannel(3.5f), 4);
  EXPECT_EQ(ClampChannel(254.6f), 255);
}

// The planted 7 shows that Render returns before it resets the counter when Init has not run. The
// rest pins the defaults a fresh renderer has: textures and lighting on, wireframe and the extra
// views off.
TEST(RenderStandalone, NothingBeforeInit) {
  TVessa3D_Render r;
  r.PolyCount = 7;
  r.Render();
  EXPECT_EQ(r.GetPolyCount(), 7);
  EXPECT_FALSE(r.Initialized);
  EXPECT_EQ(r.MinFilter, 2);
  EXPECT_TRUE(r.UseTextures && r.UseLighting);
  EXPECT_FALSE(r.Wireframe || r.Sky || r.ShowActors || r.ShowBones || r.ShowQuadTree);
}

TEST_F(RenderTest, InitFillsTheThreeBuffers) {
  Start();
  ASSERT_TRUE(r->Initialized);
  ASSERT_NE(r->QuadBuffer, 0u);
  ASSERT_NE(r->GUIBuffer, 0u);
  ASSERT_NE(r->LineBuffer, 0u);
  // 288 bytes are eight vertices of 36 bytes. Both halves start as the same unit quad, hence the i
  // % 4 below; later DrawQuad overwrites the upper four and leaves the lower four alone.
  auto* q =
      reinterpret_cast<TVessa3D_MeshVertex*>(rec->LockVertexBuffer(r->QuadBuffer, 0, 288, false));
  ASSERT_NE(q, nullptr);
  const float expect[4][4] = {
      {0.5f, 0.5f, 1, 0}, {0.5f, -0.5f, 1, 1}, {-0.5f, 0.5f, 0, 0}, {-0.5f, -0.5f, 0, 1}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(q[i].x, expect[i % 4][0]);
    EXPECT_EQ(q[i].y, expect[i % 4][1]);
    EXPECT_EQ(q[i].u, expect[i % 4][2]);
    EXPECT_EQ(q[i].v, expect[i % 4][3]);
    EXPECT_EQ(q[i].Color, 0xFFFFFFFFu);
    EXPECT_EQ(q[i].nx, 0.0f);
  }
  rec->UnlockVertexBuffer(r->QuadBuffer);
  auto* g =
      reinterpret_cast<TVessa3D_ScreenVertex*>(rec->LockVertexBuffer(r->GUIBuffer, 0, 112, false));
  EXPECT_EQ(g[1].x, 100);
  EXPECT_EQ(g[1].y, -100);
  EXPECT_EQ(g[2].u, 1);
  EXPECT_EQ(g[3].rhw, 1);
  rec->UnlockVertexBuffer(r->GUIBuffer);
}

// Init makes the quad, GUI and line buffers in that order, so failing the k-th one from now must
// log the k-th text. A failed buffer must not stop Init from making the others.
TEST_F(RenderTest, FailedBuffersLogTheirOwnTextAndDrawingCarriesOn) {
  Start();
  const char* texts[] = {"Failed to create vertex buffer for actor rendering",
                         "Failed to create vertex buffer for GUI rendering",
                         "Failed to create vertex buffer for line rendering"};
  for (int k = 0; k < 3; ++k) {
    // The count is read again in every round, because each Init creates more buffers and moves the
    // number that has to fail.
    rec->FailBufferNumber = rec->BuffersCreated + k;
    r->Init(engine->Screen, engine->Textures, engine->Camera, engine->TriggerList, engine->Geometry,
            engine->ParticleEngine, engine->ModelList, engine->Lights, engine->Sound,
            engine->TerrainEngine, engine->DummyActorList, engine->ShaderList);
    EXPECT_TRUE(LogHas(std::string("ERROR> ") + texts[k])) << texts[k];
  }
  // This is the state after the third round, where only the line buffer failed. DrawLine must then
  // return without a draw.
  EXPECT_NE(r->QuadBuffer, 0u);
  EXPECT_EQ(r->LineBuffer, 0u);
  ClearRecords();
  r->DrawLine(MakeVec3(0, 0, 0), MakeVec3(1, 1, 1), TColor4{1, 1, 1, 1});
  EXPECT_TRUE(rec->States.empty());
}

// AddMesh takes a pair for each level of detail: its triangle count and the distance from which it
// is used. The counter holds triangles, so a quad drawn directly after the frame adds 2 to the 100
// of the mesh.
TEST_F(RenderTest, PolyCountOfOneVisibleMeshAndOneQuad) {
  Start();
  Place(AddMesh({{100, 0}}), MakeVec3(0, 0, 50));
  Frame();
  EXPECT_EQ(r->GetPolyCount(), 100);
  r->DrawActorQuad(MakeVec3(0, 0, 20), MakeVec3(0, 0, 0), MakeVec3(1, 1, 1));
  EXPECT_EQ(r->GetPolyCount(), 102);
  // The next frame starts again from zero.
  Frame();
  EXPECT_EQ(r->GetPolyCount(), 100);
}

// The three values differ from one another, so a swapped pair of filters would show, and the
// minification value also differs from its default of 2.
TEST_F(RenderTest, SamplerFiltersOfAllEightStagesPassUnchanged) {
  Start();
  r->MinFilter = 0;
  r->MagFilter = 1;
  r->MipFilter = 3;
  Frame();
  for (int s = 0; s < 8; ++s) {
    EXPECT_EQ(rec->GetSamplerState(s, gfx::SS::MinFilter), 0u);
    EXPECT_EQ(rec->GetSamplerState(s, gfx::SS::MagFilter), 1u);
    EXPECT_EQ(rec->GetSamplerState(s, gfx::SS::MipFilter), 3u);
  }
}

// Five instances share one mesh of 10 triangles and only the first may draw. The last two stand in
// the same visible place as the first, so it is their Ready flag and their mesh index of -1 that
// keep them out, not the frustum.
TEST_F(RenderTest, MeshesOutsideTheFrustumAreCulled) {
  Start();
  int32_t m = AddMesh({{10, 0}});
  Place(m, MakeVec3(0, 0, 100));    // ahead
  Place(m, MakeVec3(0, 0, -100));   // behind
  Place(m, MakeVec3(5000, 0, 100)); // far to the side
  Place(m, MakeVec3(0, 0, 100)).Ready = false;
  auto& noMesh = Place(m, MakeVec3(0, 0, 100));
  noMesh.MeshIndex = -1;
  Frame();
  EXPECT_EQ(CountLayout(rec->States, VertexLayout::Mesh), 1);
  EXPECT_EQ(r->PolyCount, 10);
}

// The instances come in the order a, a, a, b, a. The vertex stream is bound when the mesh changes,
// which makes three bindings for five draws; sorting the instances or forgetting the last mesh
// would change these counts.
TEST_F(RenderTest, ConsecutiveInstancesShareOneStreamBinding) {
  Start();
  int32_t a = AddMesh({{4, 0}}), b = AddMesh({{6, 0}});
  Place(a, MakeVec3(0, 0, 50));
  Place(a, MakeVec3(1, 0, 50));
  Place(a, MakeVec3(2, 0, 50));
  Place(b, MakeVec3(3, 0, 50));
  Place(a, MakeVec3(4, 0, 50));
  Frame();
  gfx::BufferId ba = meshes->Meshes[size_t(a)]->LODs[0].Object->VertexBuffer;
  gfx::BufferId bb = meshes->Meshes[size_t(b)]->LODs[0].Object->VertexBuffer;
  int bindA = 0, bindB = 0;
  for (const auto& e : rec->Events) {
    bindA += e == "stream " + std::to_string(ba.Value);
    bindB += e == "stream " + std::to_string(bb.Value);
  }
  EXPECT_EQ(bindA, 2); // the first run of three, then again after b
  EXPECT_EQ(bindB, 1);
  EXPECT_EQ(CountLayout(rec->States, VertexLayout::Mesh), 5);
  // LastMesh remembers what is bound: the mesh index in slot 0 and the level of detail in slot 1.
  // It must name the mesh drawn last, or the next instance would skip a binding it needs.
  EXPECT_EQ(r->LastMesh[0], a);
}

// The second level starts at 500, so the instance at 100 draws 12 triangles and the one at 900
// draws 3. The two levels have different cull modes to show that the far instance still takes the
// mode of level 0.
TEST_F(RenderTest, LevelOfDetailByDistanceAndCullFromTheFirstLevel) {
  Start();
  int32_t m = AddMesh({{12, 0}, {3, 500}});
  meshes->Meshes[size_t(m)]->LODs[0].Object->Cull = gfx::cull::CCW;
  meshes->Meshes[size_t(m)]->LODs[1].Object->Cull = gfx::cull::None;
  Place(m, MakeVec3(0, 0, 100));
  Place(m, MakeVec3(0, 0, 900));
  const auto& d = Frame();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].Count, 12);
  EXPECT_EQ(d[1].Count, 3);
  EXPECT_EQ(d[1].Stream, meshes->Meshes[size_t(m)]->LODs[1].Object->VertexBuffer);
  EXPECT_EQ(d[1].Cull, gfx::cull::CCW);
  EXPECT_EQ(r->LastMesh[1], 1);
}

// The ambient colour goes to the device twice, as the ambient state (0.5 becomes 0x80) and as the
// material's ambient. Fixed-function lighting multiplies the two, so ambient light alone comes out
// at a quarter. With lighting off both are white, and after the frame the lights and the lighting
// state are off again for whatever draws next.
TEST_F(RenderTest, MeshPassLightsWithTheAmbientColourAndSwitchesLightsOffAfter) {
  Start();
  engine->Lights->AddLight("l", false);
  Place(AddMesh({{1, 0}}), MakeVec3(0, 0, 50));
  r->AmbientColor = TColor4{0.5f, 0.5f, 0.5f, 1};
  auto d = Frame();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].Lighting, 1u);
  EXPECT_EQ(d[0].Ambient, 0xFF808080u);
  EXPECT_EQ(d[0].Material.Ambient[0], 0.5f);
  EXPECT_EQ(d[0].Material.Diffuse[3], 0.0f);
  EXPECT_EQ(d[0].Material.Specular[0], 0.0f);
  EXPECT_EQ(d[0].Light0, 1);
  EXPECT_FALSE(rec->LightEnabled(0));
  EXPECT_EQ(rec->GetRenderState(gfx::RS::Lighting), 0u);

  r->UseLighting = false;
  d = Frame();
  EXPECT_EQ(d[0].Lighting, 0u);
  EXPECT_EQ(d[0].Ambient, 0xFFFFFFFFu);
  EXPECT_EQ(d[0].Material.Ambient[0], 1.0f);
  EXPECT_EQ(d[0].Light0, 0);
}

// The object of 2 triangles is not renderable, so two draws and 5 + 3 = 8 triangles remain. The
// two visible objects have opposite cull modes, which shows that the mode is set per object and
// not once for the pass.
TEST_F(RenderTest, StaticGeometryTakesEachObjectsCullUnlessWireframe) {
  Start();
  AddStatic(5, gfx::cull::CCW);
  AddStatic(2, gfx::cull::None).Renderable = false;
  AddStatic(3, gfx::cull::CW);
  auto d = Frame();
  ASSERT_EQ(CountLayout(d, VertexLayout::Lightmap), 2);
  EXPECT_EQ(d[0].Count, 5);
  EXPECT_EQ(d[0].Cull, gfx::cull::CCW);
  EXPECT_EQ(d[0].ZEnable, 1u);
  EXPECT_EQ(d[0].Fill, gfx::fill::Solid);
  EXPECT_EQ(d[0].ZWrite, 1u);
  EXPECT_EQ(d[1].Cull, gfx::cull::CW);
  EXPECT_EQ(r->PolyCount, 8);

  r->Wireframe = true;
  // In wireframe both draws must show None although the objects still ask for CCW and CW. Depth
  // writes are off as well, so lines do not hide the lines behind them.
  rec->SetRenderState(gfx::RS::CullMode, gfx::cull::None);
  d = Frame();
  EXPECT_EQ(d[0].Fill, gfx::fill::Wireframe);
  EXPECT_EQ(d[0].ZWrite, 0u);
  EXPECT_EQ(d[0].Cull, gfx::cull::None);
  EXPECT_EQ(d[1].Cull, gfx::cull::None);
}

// The trigger's icon is the only thing in the scene, so the single draw belongs to the icon pass.
// That pass has to set its own fill and cull modes instead of inheriting the wireframe ones.
TEST_F(RenderTest, WireframeLeavesIconsSolid) {
  Start();
  r->Wireframe = true;
  r->ShowActors = true;
  engine->TriggerList->Add("t");
  auto d = Frame();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].Fill, gfx::fill::Solid);
  EXPECT_EQ(d[0].Cull, gfx::cull::None);
  EXPECT_EQ(d[0].Type, gfx::Primitive::TriangleStrip);
}

// A sky needs a dummy named SKYINFO, whose position is the viewpoint of the sky pass and whose
// Radius variable says how near a thing must be to belong to the sky. The pass ends with a depth
// clear, which the tests use as the mark between sky and main draws.
class SkyTest : public RenderFixture {
protected:
  void SetUp() override {
    RenderFixture::SetUp();
    Start();
    r->Sky = true;
  }
  // The dummy stands well away from the origin, so that a view taken from it cannot be confused
  // with the real camera's. An empty radius leaves the variable out altogether, which is a
  // different case from a value that cannot be read.
  TVessa3D_DummyActor& AddSky(const std::string& radius) {
    int32_t i = engine->DummyActorList->Add("SKYINFO", 0);
    auto& d = *engine->DummyActorList->Dummies[size_t(i)];
    d.Pos = MakeVec3(1000, 0, 1000);
    if (!radius.empty()) d.AddVar("Radius", radius);
    return d;
  }
  // Draw indexes before the depth clear.
  int SkyDraws() const {
    // Zero and -1 mean different things: zero is a sky pass that ran and drew nothing, -1 is a
    // frame without a depth clear, so the pass was skipped.
    int n = 0;
    for (const auto& e : rec->Events) {
      if (e == "clear depth") return n;
      n += e == "draw";
    }
    return -1; // no clear
  }
};

TEST_F(SkyTest, NoDummyNoSkyPass) {
  Place(AddMesh({{1, 0}}), MakeVec3(0, 0, 50));
  Frame();
  EXPECT_EQ(SkyDraws(), -1);
  EXPECT_EQ(r->PolyCount, 1);
}

// The radius test is strict: the mesh at distance 50 is in the sky, the one at exactly 100 is not.
// The main pass does not leave sky meshes out, so there are 1 + 2 draws of 7 triangles, 21 in all.
TEST_F(SkyTest, MeshesBelowTheRadiusDrawnFromTheDummyThenDepthCleared) {
  AddSky("100");
  int32_t m = AddMesh({{7, 0}});
  Place(m, MakeVec3(1000, 0, 1050)); // 50 from the dummy, ahead
  Place(m, MakeVec3(1000, 0, 1100)); // exactly at the radius
  engine->Camera->Position = MakeVec3(0, 0, 0);
  Frame();
  EXPECT_EQ(SkyDraws(), 1);
  // Main pass: both are ahead of the real camera too.
  EXPECT_EQ(CountLayout(rec->States, VertexLayout::Mesh), 3);
  EXPECT_EQ(r->PolyCount, 21);
  // The sky is drawn from the dummy's place, so the pass must leave the camera's own position as
  // it was, or the main pass and the next frame would start from the dummy.
  EXPECT_EQ(engine->Camera->Position.x, 0.0f);
  // The view is the real camera's again.
  glm::mat4 view = engine->Camera->ViewMatrix();
  EXPECT_EQ(rec->GetTransform(gfx::Transform::View), view);
}

// The mesh is 10 units from the dummy and would be drawn by any sky pass with a usable radius.
// Three frames run because the bad value is met again in each of them, yet may be logged once.
TEST_F(SkyTest, SkyOffOrUnreadableRadiusSkipsThePassLoggingOnce) {
  AddSky("far");
  Place(AddMesh({{1, 0}}), MakeVec3(1000, 0, 1010));
  for (int i = 0; i < 3; ++i) {
    Frame();
    EXPECT_EQ(SkyDraws(), -1);
  }
  int logged = 0;
  for (const auto& l : log->Memo1) logged += l.find("SKYINFO Radius 'far'") != std::string::npos;
  EXPECT_EQ(logged, 1);
  // The variable is changed in place with no new Init. The next frame must pick it up, so the
  // radius is not fixed at the first reading, and 10 is now below 2000.
  engine->DummyActorList->Dummies[0]->Vars[0].Value = "2000";
  Frame();
  EXPECT_EQ(SkyDraws(), 1);
  r->Sky = false;
  Frame();
  EXPECT_EQ(SkyDraws(), -1);
}

TEST_F(SkyTest, MissingRadiusSkipsThePass) {
  AddSky("");
  Place(AddMesh({{1, 0}}), MakeVec3(1000, 0, 1010));
  Frame();
  Frame();
  EXPECT_EQ(SkyDraws(), -1);
}

// Corner i goes to vertex 4 + i, so vertex 6 is corner 2 at (2, 4) and vertex 7 has u = 3 * 0.25 =
// 0.75 and v = 1 - 0.75 = 0.25. The draw therefore starts at 4. Vertices 0 to 3 must survive,
// since they are the ready-made unit quad.
TEST_F(RenderTest, DrawQuadRewritesTheUpperFourVertices) {
  Start();
  TVessa3D_Quad q;
  for (int i = 0; i < 4; ++i) {
    q.Corners[i] = MakeVec3(float(i), float(i * 2), 3);
    q.U[i] = 0.25f * float(i);
    q.V[i] = 1 - 0.25f * float(i);
  }
  ClearRecords();
  r->DrawQuad(q, MakeVec3(1, 2, 3), MakeVec3(0, 0, 0), MakeVec3(1, 1, 1));
  ASSERT_EQ(rec->States.size(), 1u);
  const RenderDrawState& d = rec->States[0];
  EXPECT_EQ(d.Start, 4);
  EXPECT_EQ(d.Count, 2);
  EXPECT_EQ(d.Type, gfx::Primitive::TriangleStrip);
  EXPECT_EQ(d.Stream, r->QuadBuffer);
  EXPECT_EQ(d.World[3][0], 1.0f);
  EXPECT_EQ(d.World[3][2], 3.0f);
  auto* v =
      reinterpret_cast<TVessa3D_MeshVertex*>(rec->LockVertexBuffer(r->QuadBuffer, 0, 288, false));
  EXPECT_EQ(v[6].x, 2.0f);
  EXPECT_EQ(v[6].y, 4.0f);
  EXPECT_EQ(v[7].u, 0.75f);
  EXPECT_EQ(v[7].v, 0.25f);
  EXPECT_EQ(v[5].Color, 0xFFFFFFFFu);
  EXPECT_EQ(v[2].x, -0.5f); // the unit quad stays
  rec->UnlockVertexBuffer(r->QuadBuffer);
  EXPECT_EQ(r->PolyCount, 2);
}

TEST_F(RenderTest, NextQuadsKeepTheStatesOfTheQuadBeforeThem) {
  // A quad that follows a drawn quad draws as DrawQuad would; one that follows a quad that could
  // not be drawn sets the states itself.
  Start();
  const TVessa3D_Quad q;
  ClearRecords();
  r->DrawQuad(q, MakeVec3(1, 2, 3), MakeVec3(0, 0, 0), MakeVec3(1, 1, 1));
  r->DrawNextQuad(q, MakeVec3(4, 5, 6), MakeVec3(0, 0, 0), MakeVec3(2, 2, 2));
  // A wrong cull mode and a wrong stream are planted before a DrawQuad that fails on its lock. If
  // DrawNextQuad took that failed call as proof that the states are set, its quad would be drawn
  // from the line buffer with CW culling.
  rec->SetRenderState(gfx::RS::CullMode, gfx::cull::CW);
  rec->SetStreamSource(r->LineBuffer, 36);
  rec->FailLock = true;
  r->DrawQuad(q, MakeVec3(1, 2, 3), MakeVec3(0, 0, 0), MakeVec3(1, 1, 1));
  rec->FailLock = false;
  r->DrawNextQuad(q, MakeVec3(7, 8, 9), MakeVec3(0, 0, 0), MakeVec3(1, 1, 1));
  ASSERT_EQ(rec->States.size(), 3u);
  // The x of each world matrix tells which calls got through: 1 and 4 from the first pair and 7
  // from the last, with nothing from the failed call.
  const float xs[3] = {1, 4, 7};
  for (size_t k = 0; k < 3; ++k) {
    const RenderDrawState& d = rec->States[k];
    EXPECT_EQ(d.Stream, r->QuadBuffer) << k;
    EXPECT_EQ(d.Cull, gfx::cull::None) << k;
    EXPECT_EQ(d.Layout, gfx::VertexLayout::Mesh) << k;
    EXPECT_EQ(d.World[3][0], xs[k]) << k;
  }
}

TEST_F(RenderTest, QuadWorldsAreTheWorldMatricesBitForBit) {
  // Signed zeros, negative, huge and not finite scales and positions, with and without a turn.
  Start();
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  struct Case {
    TVec3 pos, rot, scale;
  } cases[] = {
      {{1, 2, 3}, {0, 0, 0}, {1, 1, 1}},
      {{-0.0f, 0, -5}, {0, 0, 0}, {-2, 0.5f, -0.0f}},
      {{1e30f, -1e-30f, 7}, {0, 0, 0}, {3e38f, -3e38f, 1}},
      {{inf, 0, 1}, {0, 0, 0}, {inf, -inf, 2}},
      {{nan, 1, 1}, {0, 0, 0}, {1, nan, 1}},
      {{1, 2, 3}, {-0.0f, 0, 0}, {2, 2, 2}},
      {{1, 2, 3}, {0.5f, -1, 2}, {2, 3, 4}},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    glm::mat4 want;
    BuildWorldMatrix(c.pos, c.rot, c.scale, want);
    ClearRecords();
    r->DrawQuad(TVessa3D_Quad{}, c.pos, c.rot, c.scale);
    r->DrawActorQuad(c.pos, c.rot, c.scale);
    ASSERT_EQ(rec->States.size(), 2u);
    // The bytes are compared because == would not do: it calls a matrix with NaN different from
    // itself and takes -0 and 0 as equal. Both drawing methods must agree with BuildWorldMatrix
    // this closely, so a shortcut for quads without rotation has to keep the signs of zeros and
    // the NaNs that the full product gives.
    for (const RenderDrawState& d : rec->States)
      EXPECT_EQ(std::memcmp(&d.World, &want, sizeof want), 0) << k;
  }
}

TEST_F(RenderTest, DrawLineIsOneLineInTheGivenColour) {
  Start();
  ClearRecords();
  r->PolyCount = 0;
  r->DrawLine(MakeVec3(1, 2, 3), MakeVec3(4, 5, 6), TColor4{1, 0.5f, 0, 1});
  ASSERT_EQ(rec->States.size(), 1u);
  EXPECT_EQ(rec->States[0].Type, gfx::Primitive::LineList);
  EXPECT_EQ(rec->States[0].Count, 1);
  EXPECT_EQ(rec->States[0].Stream, r->LineBuffer);
  EXPECT_EQ(rec->States[0].FirstColor, 0xFFFF8000u);
  EXPECT_EQ(r->PolyCount, 0);
}

// Lighting on means the ambient colour, the lighting state and the lights together; off must undo
// all three. The ambient goes back to white rather than to an earlier value.
TEST_F(RenderTest, SetLightingTable) {
  Start();
  engine->Lights->AddLight("a", false);
  r->AmbientColor = TColor4{0.2f, 0.4f, 0.6f, 1};
  r->SetLighting(true);
  EXPECT_EQ(rec->GetRenderState(gfx::RS::Ambient), ColorToARGB(r->AmbientColor));
  EXPECT_EQ(rec->GetRenderState(gfx::RS::Lighting), 1u);
  EXPECT_TRUE(rec->LightEnabled(0));
  r->SetLighting(false);
  EXPECT_EQ(rec->GetRenderState(gfx::RS::Ambient), 0xFFFFFFFFu);
  EXPECT_EQ(rec->GetRenderState(gfx::RS::Lighting), 0u);
  EXPECT_FALSE(rec->LightEnabled(0));
}

// Three levels make 1 + 8 + 64 = 73 boxes, and a box is 12 edges drawn as single lines, so 73 * 12
// = 876 draws. One box is white and the other 72 are dark green, where 0x1A is a channel of 0.1.
TEST_F(RenderTest, OctreeDrawsSeventyThreeBoxesOneWhite) {
  Start();
  r->ShowQuadTree = true;
  const auto& d = Frame();
  ASSERT_EQ(d.size(), 876u);
  int white = 0, green = 0;
  for (const auto& s : d) {
    EXPECT_EQ(s.Type, gfx::Primitive::LineList);
    white += s.FirstColor == 0xFFFFFFFFu;
    green += s.FirstColor == 0xFF001A00u;
  }
  EXPECT_EQ(white, 12);
  EXPECT_EQ(green, 72 * 12);
}

TEST(QuadTree, ThreeLevelsOfCubes) {
  TVessa3D_QuadTree t;
  ASSERT_TRUE(t.Root->Children[0]);
  int cells = 0, leaves = 0;
  // The walk calls itself, so it needs a named std::function that the lambda can capture by
  // reference. A cell without a first child counts as a leaf.
  std::function<void(const TVessa3D_QuadTreeCel&)> walk = [&](const TVessa3D_QuadTreeCel& c) {
    ++cells;
    if (!c.Children[0]) {
      ++leaves;
      EXPECT_EQ(c.Depth, 2);
      // The root starts at -10240 and two halvings lead to leaves of 5120, so its side is 4 * 5120
      // = 20480.
      EXPECT_EQ(c.MaxX - c.MinX, 5120.0f);
      EXPECT_EQ(c.MaxZ - c.MinZ, 5120.0f);
    }
    for (const auto& ch : c.Children)
      if (ch) walk(*ch);
  };
  walk(*t.Root);
  EXPECT_EQ(cells, 73);
  EXPECT_EQ(leaves, 64);
  EXPECT_EQ(t.Root->MinY, -10240.0f);
}

TEST_F(RenderTest, BonesDrawAxesAndAQuadPerBone) {
  Start();
  r->ShowBones = true;
  EXPECT_TRUE(Frame().empty()); // no models
  auto model = std::make_unique<TVessa3D_Model>();
  for (int i = 0; i < 2; ++i) {
    auto b = std::make_unique<TVessa3D_Bone>();
    b->Length = 100;
    b->Scale = MakeVec3(1, 1, 1);
    // The parent is a raw pointer into the model. It stays valid when the vector grows, because
    // the vector moves the owning pointers and not the bones, but the parent has to be pushed
    // before its child.
    b->Parent = i ? model->Bones[0].get() : nullptr;
    model->Bones.push_back(std::move(b));
  }
  engine->ModelList->Models.push_back(std::move(model));
  const auto& d = Frame();
  // A bone takes five draws, four lines and then a strip, so the second bone begins at index 5.
  ASSERT_EQ(d.size(), 10u);
  EXPECT_EQ(d[0].FirstColor, 0xFFE6E600u); // yellow
  EXPECT_EQ(d[1].FirstColor, 0xFFFF0000u);
  EXPECT_EQ(d[4].Type, gfx::Primitive::TriangleStrip);
  // The second bone starts at the end of the first.
  const auto& bones = engine->ModelList->Models[0]->Bones;
  EXPECT_NEAR(Vec3Distance(bones[1]->AbsPos, bones[0]->AbsPos), 100.0f, 0.01f);
  EXPECT_NEAR(d[5].World[3][0], bones[1]->AbsPos.x, 1.0f);
}

// Deleting the first entry must keep the order of the rest. An index past the end is ignored,
// which the unchanged count after Delete(5) shows.
TEST(Models, DeleteMovesTheRestDownAndClearEmpties) {
  TVessa3D_ModelList list;
  for (int i = 0; i < 3; ++i) {
    auto m = std::make_unique<TVessa3D_Model>();
    m->Name = "m" + std::to_string(i);
    m->Bones.push_back(std::make_unique<TVessa3D_Bone>());
    list.Models.push_back(std::move(m));
  }
  list.Delete(0);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Models[0]->Name, "m1");
  EXPECT_EQ(list.Models[1]->Name, "m2");
  list.Delete(5);
  EXPECT_EQ(list.Count(), 2);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

// A bone without a parent copies its own position, rotation and scale to the absolute ones. A
// hundred updates must keep the turn below 0.4, so an update adds less than 0.004 on average, and
// it never turns backwards past 0.
TEST(Models, RootBoneDriftsSlowlyAndTakesItsOwnTransform) {
  TVessa3D_Bone b;
  b.Pos = MakeVec3(1, 2, 3);
  b.Scale = MakeVec3(2, 2, 2);
  for (int i = 0; i < 100; ++i) b.Update();
  EXPECT_GE(b.Rot.x, 0.0f);
  EXPECT_LT(b.Rot.x, 0.4f);
  EXPECT_EQ(b.AbsPos.y, 2.0f);
  EXPECT_EQ(b.AbsRot.z, b.Rot.z);
  EXPECT_EQ(b.AbsScale.x, 2.0f);
}

TEST_F(RenderTest, ActorIconsFaceTheCameraLightsInTheirColour) {
  Start();
  r->ShowActors = true;
  engine->TriggerList->Add("t");
  int32_t l = engine->Lights->AddLight("l", false);
  engine->Lights->Items[size_t(l)]->Pos = MakeVec3(0, 0, 30);
  engine->Lights->Items[size_t(l)]->Color = TColor4{255, 0.5f, 0, 1}; // 0..255 scale
  int32_t di = engine->DummyActorList->Add("d", 0);
  auto& dummy = *engine->DummyActorList->Dummies[size_t(di)];
  dummy.TextureIndex = 0;
  dummy.Color = TColor4{255, 0, 0, 255};
  dummy.Scale = MakeVec3(3, 3, 3);
  engine->DummyActorList->Add("plain", 0); // no texture: no icon
  // The camera is turned so that the dummy's world matrix can show where its rotation comes from:
  // the camera's angles are expected there, with the dummy's own position and scale.
  engine->Camera->Rotation = MakeVec3(0.5f, 0, 0);
  const auto& d = Frame();
  // The draws come in the order trigger, light, dummy; the dummy without a texture adds none. The
  // trigger's icon is unlit, while the other two are lit and get their colour through the ambient
  // state, which must be white again after the pass.
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].Lighting, 0u);
  EXPECT_EQ(d[1].Lighting, 1u);
  // The device colour holds 0..255 values: every channel above 1 is full.
  EXPECT_EQ(d[1].Ambient, 0xFFFF8000u);
  EXPECT_EQ(d[2].Ambient, 0xFFFF0000u);
  glm::mat4 expect;
  BuildWorldMatrix(MakeVec3(0, 0, 0), MakeVec3(0.5f, 0, 0), MakeVec3(3, 3, 3), expect);
  EXPECT_EQ(d[2].World, expect);
  EXPECT_EQ(rec->GetRenderState(gfx::RS::Lighting), 0u);
  EXPECT_EQ(rec->GetRenderState(gfx::RS::Ambient), 0xFFFFFFFFu);
}

// The system textures are loaded in one unbroken run, so their indexes follow each other. After
// the clear an index could look right and still be stale, hence the check that a device texture
// stands behind it.
TEST_F(RenderTest, SystemTexturesFollowTheFontGlyphs) {
  Start();
  EXPECT_GE(r->WhiteTexture, 0);
  EXPECT_EQ(r->TriggerIcon, r->WhiteTexture + 1);
  EXPECT_EQ(r->SoundIcon, r->WhiteTexture + 4);
  // An engine clear empties the texture manager; the renderer loads them again.
  engine->Clear();
  EXPECT_GE(r->WhiteTexture, 0);
  EXPECT_NE(DeviceTexture(r->WhiteTexture), 0u);
}

// Static geometry is drawn before meshes, so draw 0 is the object and draw 1 the mesh. The test
// goes through the combinations of the two switches; with textures off the lightmap has to move
// down to stage 0, as there is no base texture for it to modulate.
TEST_F(RenderTest, TexturesOffShowWhiteAndGeometryOnlyItsLightmap) {
  Start();
  int32_t tex = LoadTexture("skin.bmp"), lm = LoadTexture("lm.bmp");
  TVessa3D_Object& o = AddStatic(2, gfx::cull::CW);
  o.TextureIndex = tex;
  o.LightmapIndex = lm;
  Place(AddMesh({{3, 0}}), MakeVec3(0, 0, 50)).TextureIndex = tex;
  Frame();
  ASSERT_EQ(rec->Draws.size(), 2u);
  EXPECT_EQ(rec->Draws[0].Textures[0], DeviceTexture(tex));
  EXPECT_EQ(rec->Draws[0].Textures[1], DeviceTexture(lm));
  EXPECT_EQ(rec->Draws[1].Textures[0], DeviceTexture(tex));

  r->UseTextures = false;
  Frame();
  ASSERT_EQ(rec->Draws.size(), 2u);
  EXPECT_EQ(rec->Draws[0].Textures[0], DeviceTexture(lm)); // the lightmap alone on stage 0
  EXPECT_EQ(rec->Draws[1].Textures[0], DeviceTexture(r->WhiteTexture));

  r->UseLighting = false; // neither: the geometry binds nothing of its own
  Frame();
  EXPECT_EQ(rec->Draws[0].Textures[0], 0u);
  r->UseTextures = true; // textures only: no lightmap stage
  Frame();
  EXPECT_EQ(rec->Draws[0].Textures[0], DeviceTexture(tex));
  EXPECT_EQ(rec->GetTextureStageState(1, gfx::TSS::ColorOp), gfx::top::Disable);
}

// The effect's passes each draw the whole batch with their own cull mode, giving two draws of 4
// triangles. The plain mesh after it shows that the repetition ends with the effect. The counter
// takes the batch once: 4 + 5 = 9.
TEST_F(RenderTest, TwoPassEffectDrawsEachBatchTwice) {
  Start();
  WriteFile("Two.fx", "technique T { pass A { CullMode = None; } pass B { CullMode = CW; } }");
  WriteFile("Textures/fx.vtx", "[Global]\r\nShader=Two.fx\r\n");
  int32_t fx = engine->Textures->Load("Textures\\fx.vtx");
  ASSERT_GE(fx, 0);
  Place(AddMesh({{4, 0}}), MakeVec3(0, 0, 50)).TextureIndex = fx;
  Place(AddMesh({{5, 0}}), MakeVec3(0, 0, 60)).TextureIndex = r->WhiteTexture;
  const auto& d = Frame();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].Count, 4);
  EXPECT_EQ(d[1].Count, 4);
  EXPECT_EQ(d[0].Cull, gfx::cull::None);
  EXPECT_EQ(d[1].Cull, gfx::cull::CW);
  EXPECT_EQ(d[2].Count, 5);
  EXPECT_EQ(r->PolyCount, 9); // triangles drawn, not draw calls
}

TEST_F(RenderTest, TerrainPassStates) {
  Start();
  engine->TerrainEngine->AddTerrain("t");
  TVessa3D_Terrain& t = *engine->TerrainEngine->Terrains[0];
  t.SetGrid(3, 3, 100, 100);
  t.TextureIndex = LoadTexture("ground.bmp");
  ASSERT_TRUE(t.Build(engine->Screen, engine->Lights));
  engine->TerrainEngine->AddTerrain("unbuilt");
  // The device's lighting is the reverse of the switch. With the switch on, light is already baked
  // into the vertex colours, so device lighting is off and vertex colour on. With it off, the
  // terrain is lit by white ambient with vertex colour off, which leaves the bare texture. The
  // unbuilt terrain must add no draw in any row.
  struct Case {
    bool lighting, textures, wire;
    uint32_t light, colorVertex, fill, cull;
    bool white;
  } cases[] = {
      {true, true, false, 0, 1, gfx::fill::Solid, gfx::cull::CW, false},
      {false, true, false, 1, 0, gfx::fill::Solid, gfx::cull::CW, false},
      {true, false, true, 0, 1, gfx::fill::Wireframe, gfx::cull::None, true},
  };
  for (const auto& c : cases) {
    r->UseLighting = c.lighting;
    r->UseTextures = c.textures;
    r->Wireframe = c.wire;
    const auto& d = Frame();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].Layout, VertexLayout::Lightmap);
    EXPECT_EQ(d[0].Count, t.TriangleCount);
    EXPECT_EQ(d[0].Lighting, c.light);
    EXPECT_EQ(d[0].ColorVertex, c.colorVertex);
    EXPECT_EQ(d[0].Fill, c.fill);
    EXPECT_EQ(d[0].Cull, c.cull);
    EXPECT_EQ(d[0].ZWrite, c.wire ? 0u : 1u);
    EXPECT_EQ(d[0].Ambient, 0xFFFFFFFFu);
    if (!c.lighting) {
      EXPECT_EQ(d[0].Material.Ambient[0], 1.0f); // white-lit whatever came before
    }
    EXPECT_EQ(d[0].Texture0, DeviceTexture(c.white ? r->WhiteTexture : t.TextureIndex));
    EXPECT_EQ(r->PolyCount, t.TriangleCount);
  }
}

class ParticleRenderTest : public RenderFixture {
protected:
  void SetUp() override {
    RenderFixture::SetUp();
    Start();
  }
  // The type decides how the emitter draws: 0 gives quads that face the camera, 2 gives ribbons,
  // and 1 and 3 draw nothing. The pool must be sized before Live may write to a slot.
  TVessa3D_ParticleEmitter& Emitter(uint8_t pt, int slots) {
    auto& pe = *engine->ParticleEngine;
    int32_t i = pe.AddEmitter("e" + std::to_string(pe.Count()));
    TVessa3D_ParticleEmitter& e = *pe.Emitters[size_t(i)];
    e.PT = pt;
    e.SetMaxParticles(slots);
    e.TextureIndex = r->WhiteTexture;
    e.Pos = MakeVec3(0, 0, 40);
    return e;
  }
  // Fills a slot by hand, without a simulation step. The default colour is 0xFF0A141E once packed,
  // the value many checks below expect, and next is the slot a ribbon runs on to, with -1 for
  // none.
  static void Live(TVessa3D_ParticleEmitter& e, int slot, TVec3 pos, int next = -1) {
    auto& p = e.Particles[size_t(slot)];
    p.Alive = true;
    p.Pos = pos;
    p.Scale = MakeVec3(2, 3, 1);
    p.Color = TColor4{10, 20, 30, 255};
    p.Next = next;
  }
};

TEST_F(ParticleRenderTest, PolyCountOfOneVisibleMeshAndOneParticle) {
  Place(AddMesh({{100, 0}}), MakeVec3(0, 0, 50));
  Live(Emitter(0, 4), 2, MakeVec3(0, 0, 30));
  Frame();
  EXPECT_EQ(r->GetPolyCount(), 102);
}

TEST_F(ParticleRenderTest, CameraFacingQuadsBatchedWithTheirColourPerVertex) {
  engine->Lights->AddLight("l", false);
  engine->Camera->Rotation = MakeVec3(0.25f, 0.1f, 0.7f);
  auto& e = Emitter(0, 4);
  Live(e, 0, MakeVec3(1, 2, 30));
  // The 5s must have no effect: a quad takes its x and y angles from the camera and only z from
  // the particle. The camera's own z of 0.7 is ignored in the same way.
  e.Particles[0].Rot = MakeVec3(5, 5, 0.5f);
  e.Particles[0].Color = TColor4{300, 127.5f, std::nanf(""), 255};
  Live(e, 2, MakeVec3(-4, 0, 35));
  Live(e, 3, MakeVec3(0, 5, 40));
  // Slot 3 is filled and then killed, and slot 1 was never alive. The batch must step over both,
  // which leaves two quads of two triangles.
  e.Particles[3].Alive = false;
  r->Wireframe = true;
  const auto& d = Frame();
  ASSERT_EQ(d.size(), 1u); // the live particles in one draw
  EXPECT_EQ(d[0].Type, gfx::Primitive::TriangleList);
  EXPECT_EQ(d[0].Count, 4);
  EXPECT_EQ(r->GetPolyCount(), 4);
  EXPECT_EQ(d[0].Stream, r->ParticleBuffer);
  EXPECT_EQ(d[0].Indices, r->ParticleIndices); // four corners a quad, two triangles by index
  // The recorder lists the corners as the indices resolve them: two quads of six corners with 36
  // bytes each.
  ASSERT_EQ(d[0].Corners.size(), 2u * 6 * 36);
  EXPECT_EQ(d[0].Layout, VertexLayout::Mesh);
  EXPECT_EQ(d[0].Lighting, 0u); // the colour the lit quad got from the ambient state
  EXPECT_EQ(d[0].Light0, 0);
  EXPECT_EQ(d[0].ZWrite, 0u);
  EXPECT_EQ(d[0].Cull, gfx::cull::None);
  EXPECT_EQ(d[0].Fill, gfx::fill::Solid);
  EXPECT_EQ(d[0].World, glm::mat4(1.0f));
  EXPECT_EQ(d[0].Texture0, DeviceTexture(r->WhiteTexture));
  // Each quad is the unit quad under the world matrix of a draw per quad, as the triangles of
  // its strip 0 1 2 3, all six corners in the particle's colour.
  const auto* v = reinterpret_cast<const TVessa3D_MeshVertex*>(d[0].Corners.data());
  const float unit[4][4] = {
      {0.5f, 0.5f, 1, 0}, {0.5f, -0.5f, 1, 1}, {-0.5f, 0.5f, 0, 0}, {-0.5f, -0.5f, 0, 1}};
  const int order[6] = {0, 1, 2, 2, 1, 3};
  const int slots[2] = {0, 2};
  const uint32_t colours[2] = {0xFFFF8000u, 0xFF0A141Eu}; // clamped, halves to even, NaN as 0
  glm::mat4 world;
  for (int q = 0; q < 2; ++q) {
    const auto& p = e.Particles[size_t(slots[q])];
    BuildWorldMatrix(p.Pos, MakeVec3(0.25f, 0.1f, p.Rot.z), p.Scale, world);
    for (int k = 0; k < 6; ++k) {
      const TVessa3D_MeshVertex& c = v[q * 6 + k];
      const float* u = unit[order[k]];
      const glm::vec4 at = world * glm::vec4(u[0], u[1], 0, 1);
      EXPECT_NEAR(c.x, at.x, 1e-4f) << q << k;
      EXPECT_NEAR(c.y, at.y, 1e-4f) << q << k;
      EXPECT_NEAR(c.z, at.z, 1e-4f) << q << k;
      EXPECT_EQ(c.u, u[2]);
      EXPECT_EQ(c.v, u[3]);
      EXPECT_EQ(c.Color, colours[q]);
      EXPECT_EQ(c.nx, 0.0f);
    }
  }
  EXPECT_EQ(rec->GetRenderState(gfx::RS::Ambient), 0xFFFFFFFFu);
  EXPECT_EQ(rec->GetRenderState(gfx::RS::Lighting), 0u);
  // The world left behind is the last quad's, as one draw per quad would leave it.
  r->RenderEmitter(0);
  // After the loop above, world still holds the matrix of slot 2, the last live particle. A batch
  // needs no world matrix of its own, so the renderer has to set this one on purpose for code that
  // draws next.
  const glm::mat4& left = rec->GetTransform(gfx::Transform::World);
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(left[c][k], world[c][k], 1e-5f) << c << k;
}

// A frame draws emitters that share a texture and blend mode without the states in between;
// each draw must still see the states the emitter drawn alone sees (the first one's ambient
// colour is what came before the particles).
TEST_F(ParticleRenderTest, EmittersInARowDrawWithTheStatesEachDrawnAloneHas) {
  struct Row {
    uint8_t pt;
    int32_t texture, blend;
    bool live;
  };
  const int32_t white = r->WhiteTexture, icon = r->EmitterIcon;
  // Neighbouring rows differ in type, texture or blend mode, and some differ in none, so states
  // are both kept and changed along the way. The dead row and the type 1 row sit between drawing
  // ones, because an emitter without draws must not upset what the next one relies on. Blend modes
  // of -1 and 20 and a texture of -1 cover unusual settings.
  const Row rows[] = {{0, white, 1, true},  {2, white, 1, true}, {0, icon, 1, true},
                      {0, white, 3, false}, {0, white, 3, true}, {1, white, 3, true},
                      {2, white, 3, true},  {0, white, 0, true}, {0, white, -1, true},
                      {2, white, -1, true}, {0, -1, -1, true},   {0, white, 20, true},
                      {0, white, 20, true}};
  for (const Row& row : rows) {
    auto& e = Emitter(row.pt, 3);
    e.TextureIndex = row.texture;
    e.BlendMode = row.blend;
    if (!row.live) continue;
    // The link from slot 0 to slot 1 serves both types: type 0 shows two quads, type 2 shows one
    // ribbon segment.
    Live(e, 0, MakeVec3(1, 2, 30), 1);
    Live(e, 1, MakeVec3(-3, 1, 32));
  }
  // This has to be a copy, since the records are emptied for each emitter drawn alone.
  const std::vector<RenderDrawState> frame = Frame();
  std::vector<RenderDrawState> alone;
  for (int32_t i = 0; i < engine->ParticleEngine->Count(); ++i) {
    ClearRecords();
    r->RenderEmitter(i);
    alone.insert(alone.end(), rec->States.begin(), rec->States.end());
  }
  ASSERT_EQ(frame.size(), alone.size());
  ASSERT_GE(frame.size(), 10u);
  for (size_t k = 0; k < frame.size(); ++k) {
    const RenderDrawState &a = frame[k], &b = alone[k];
    EXPECT_EQ(a.Count, b.Count) << k;
    EXPECT_EQ(a.Stream, b.Stream) << k;
    EXPECT_EQ(a.Layout, b.Layout) << k;
    EXPECT_EQ(a.Cull, b.Cull) << k;
    EXPECT_EQ(a.Fill, b.Fill) << k;
    EXPECT_EQ(a.ZWrite, b.ZWrite) << k;
    EXPECT_EQ(a.Lighting, b.Lighting) << k;
    if (k > 0) {
      EXPECT_EQ(a.Ambient, b.Ambient) << k;
    }
    EXPECT_EQ(a.Texture0, b.Texture0) << k;
    EXPECT_EQ(a.World, b.World) << k;
    EXPECT_EQ(std::memcmp(&a.Material, &b.Material, sizeof a.Material), 0) << k;
    EXPECT_EQ(a.FirstColor, b.FirstColor) << k;
    EXPECT_EQ(a.AlphaBlend, b.AlphaBlend) << k;
    EXPECT_EQ(a.SrcBlend, b.SrcBlend) << k;
    EXPECT_EQ(a.DestBlend, b.DestBlend) << k;
    EXPECT_EQ(a.AlphaTest, b.AlphaTest) << k;
  }
}

// A frame steps each emitter right before drawing it: the particles, the random numbers and
// every draw must be those of stepping all emitters first, also when the frame cannot draw.
TEST_F(ParticleRenderTest, SteppingWhileDrawingEndsAsSteppingFirst) {
  // The runs can be compared only if both draw the same random numbers from the seed set in scene.
  // The setting is global and outlives the test, so the last line turns it on again.
  rtl::SetClockSeeding(false);
  auto& pe = *engine->ParticleEngine;
  auto scene = [&] {
    pe.Clear();
    rtl::RandSeed(42);
    // The type 1 emitter draws nothing but still has particles to step, and emitter 3 is disabled
    // below. Both would throw off the random sequence of the emitters after them if stepping were
    // tied to drawing.
    for (uint8_t pt : {0, 2, 1, 0, 2}) {
      auto& e = Emitter(pt, 12);
      e.SpawnInterval = 0.01f;
      e.MinlifeTime = 0.05f;
      e.MaxlifeTime = 0.2f;
      e.MinVelocity = MakeVec3(-5, -5, 0);
      e.MaxVelocity = MakeVec3(5, 5, 1);
      e.MinScale = MakeVec3(1, 1, 1);
      e.MaxScale = MakeVec3(3, 3, 1);
      e.BeginColor = TColor4{255, 128, 0, 255};
      e.EndColor = TColor4{0, 0, 64, 0};
      e.TextureIndex = pt == 2 ? r->EmitterIcon : r->WhiteTexture;
    }
    pe.Emitters[3]->Enabled = false;
  };
  struct Run {
    std::vector<RenderDrawState> draws;
    std::vector<TVessa3D_Particle> particles;
    uint32_t seed;
  };
  // Builds the scene afresh, then runs eight frames in one of the two ways. Without a camera
  // nothing can be drawn, yet the particles have to move on just the same. The camera is put back
  // before the results are gathered, so the next run finds it.
  auto run = [&](bool together, bool noCamera) {
    scene();
    TVessa3D_Camera* camera = r->Camera;
    if (noCamera) r->Camera = nullptr;
    Run out;
    for (int f = 0; f < 8; ++f) {
      ClearRecords();
      if (together) {
        r->StepParticlesAndRender(1.0f / 30);
      } else {
        pe.UpdateAll(1.0f / 30);
        r->Render();
      }
      out.draws.insert(out.draws.end(), rec->States.begin(), rec->States.end());
    }
    r->Camera = camera;
    for (const auto& e : pe.Emitters)
      out.particles.insert(out.particles.end(), e->Particles.begin(), e->Particles.end());
    // The final seed reveals a random number drawn too often or too seldom, even where the
    // particles happen to agree.
    out.seed = rtl::GetRandSeed();
    return out;
  };
  for (bool noCamera : {false, true}) {
    const Run first = run(false, noCamera), together = run(true, noCamera);
    EXPECT_EQ(together.seed, first.seed) << noCamera;
    ASSERT_EQ(together.particles.size(), first.particles.size());
    for (size_t i = 0; i < first.particles.size(); ++i) {
      const TVessa3D_Particle &a = together.particles[i], &b = first.particles[i];
      ASSERT_EQ(a.Alive, b.Alive) << i;
      ASSERT_TRUE(SameFloatBits(a, b)) << i;
      ASSERT_EQ(a.Next, b.Next) << i;
    }
    ASSERT_EQ(together.draws.size(), first.draws.size()) << noCamera;
    if (!noCamera) {
      // More than two draws a frame on average are required, so that two empty recordings cannot
      // pass as equal.
      EXPECT_GT(first.draws.size(), 16u);
    }
    for (size_t k = 0; k < first.draws.size(); ++k) {
      EXPECT_EQ(together.draws[k].Count, first.draws[k].Count) << k;
      EXPECT_EQ(together.draws[k].FirstColor, first.draws[k].FirstColor) << k;
      EXPECT_EQ(together.draws[k].Texture0, first.draws[k].Texture0) << k;
      EXPECT_EQ(together.draws[k].World, first.draws[k].World) << k;
    }
  }
  rtl::SetClockSeeding(true);
}

TEST_F(ParticleRenderTest, VertexAlphaIsTheLitDiffuseSourceAlpha) {
  // Lit, a vertex keeps the alpha of its diffuse source: the quad's white vertex when vertex
  // colour is on (the terrain pass sets it with lighting), the white material's 0 when off.
  Live(Emitter(0, 1), 0, MakeVec3(0, 0, 30));
  for (bool lighting : {true, false}) {
    r->UseLighting = lighting;
    const auto& d = Frame();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].ColorVertex, lighting ? 1u : 0u);
    EXPECT_EQ(d[0].FirstColor, lighting ? 0xFF0A141Eu : 0x000A141Eu) << lighting;
  }
  r->UseLighting = true;
  // Lighting is on here, but the diffuse source is now the material, so the alpha drops to 0 again
  // while the colour bytes stay. The vertex alpha thus depends on both states, not on the lighting
  // switch alone.
  rec->SetRenderState(gfx::RS::DiffuseMaterialSource, gfx::mcs::Material);
  Frame();
  EXPECT_EQ(rec->States[0].FirstColor, 0x000A141Eu);
}

// A batch replaces the ambient light with a colour in the vertices, which holds only while nothing
// else shapes the result. An effect's passes or an enabled light break that, so the quads are then
// drawn singly and lit from the quad buffer. The second particle is red to show that the ambient
// state is set anew for each quad.
TEST_F(ParticleRenderTest, AnEffectOrALightThatIsOnKeepsOneDrawPerQuad) {
  WriteFile("One.fx", "technique T { pass A { CullMode = CW; } }");
  WriteFile("Textures/fx.vtx", "[Global]\r\nShader=One.fx\r\n");
  auto& fx = Emitter(0, 3);
  fx.TextureIndex = engine->Textures->Load("Textures\\fx.vtx");
  ASSERT_GE(fx.TextureIndex, 0);
  Live(fx, 0, MakeVec3(0, 0, 30));
  Live(fx, 2, MakeVec3(5, 0, 30));
  fx.Particles[2].Color = TColor4{255, 0, 0, 255};
  const auto& d = Frame();
  ASSERT_EQ(d.size(), 2u);
  for (const auto& s : d) {
    EXPECT_EQ(s.Stream, r->QuadBuffer);
    EXPECT_EQ(s.Lighting, 1u);
    EXPECT_EQ(s.Cull, gfx::cull::CW); // the effect's pass
  }
  EXPECT_EQ(d[0].Ambient, 0xFF0A141Eu);
  EXPECT_EQ(d[1].Ambient, 0xFFFF0000u);

  fx.TextureIndex = r->WhiteTexture;
  int32_t l = engine->Lights->AddLight("l", false);
  engine->Lights->Items[size_t(l)]->Pos = MakeVec3(0, 0, 20);
  // The light is switched on by hand and the emitter drawn directly, because a full frame turns
  // the lights off after its meshes and the particles would never see one on.
  engine->Lights->Enable(true);
  ClearRecords();
  r->RenderEmitter(0);
  ASSERT_EQ(rec->States.size(), 2u);
  EXPECT_EQ(rec->States[1].Stream, r->QuadBuffer);
  EXPECT_EQ(rec->States[1].Ambient, 0xFFFF0000u);
  EXPECT_EQ(rec->States[1].Light0, 1);
}

TEST_F(ParticleRenderTest, LargePoolsSplitIntoSeveralBatches) {
  auto& e = Emitter(0, 5000);
  for (int i = 0; i < 5000; ++i) Live(e, i, MakeVec3(float(i % 50), float(i / 50), 300));
  auto& ribbon = Emitter(2, 3);
  Live(ribbon, 0, MakeVec3(0, 0, 30), 1);
  Live(ribbon, 1, MakeVec3(10, 5, 30));
  const auto& d = Frame();
  ASSERT_GE(d.size(), 3u);
  int quads = 0;
  std::vector<std::pair<int, int>> ranges;
  for (const auto& s : d) {
    EXPECT_EQ(s.Stream, r->ParticleBuffer);
    // Count is in triangles and a quad has two. The sum must be 5000 quads and one ribbon segment,
    // so nothing is lost or drawn twice where a batch is cut.
    quads += s.Count / 2;
    ranges.push_back({s.Start, s.Start + s.Count * 3});
  }
  EXPECT_EQ(quads, 5001);
  EXPECT_EQ(r->GetPolyCount(), 10002);
  // The ribbon's segment is the last draw and holds the last quad.
  EXPECT_EQ(d.back().Count, 2);
  const auto* v = reinterpret_cast<const TVessa3D_MeshVertex*>(d.back().Corners.data());
  // The last corner is the lower far end of the segment: x is 10, and y is 5 less the scale's x of
  // 2, which gives 3.
  EXPECT_EQ(v[5].x, 10.0f);
  EXPECT_EQ(v[5].y, 3.0f);
}

TEST_F(ParticleRenderTest, FailedLocksDrawQuadsOneByOne) {
  auto& e = Emitter(0, 2);
  Live(e, 0, MakeVec3(0, 0, 30));
  Live(e, 1, MakeVec3(3, 0, 30));
  // With locks failing, the particle buffer cannot be filled. The quads still appear, because the
  // unit quad already lies in the quad buffer and only the world matrix and the ambient colour
  // change between draws.
  rec->FailLock = true;
  const auto& d = Frame();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].Stream, r->QuadBuffer);
  EXPECT_EQ(d[0].Lighting, 1u);
  EXPECT_EQ(d[0].Ambient, 0xFF0A141Eu);
  EXPECT_EQ(r->GetPolyCount(), 4);
}

TEST_F(ParticleRenderTest, RibbonsJoinLiveNeighboursOtherTypesDrawNothing) {
  Live(Emitter(1, 2), 0, MakeVec3(0, 0, 30));
  Live(Emitter(3, 2), 0, MakeVec3(0, 0, 30));
  auto& lonely = Emitter(2, 2);
  Live(lonely, 0, MakeVec3(0, 0, 30), 1); // its next slot is dead
  EXPECT_TRUE(Frame().empty());

  auto& ribbon = Emitter(2, 3);
  Live(ribbon, 0, MakeVec3(0, 0, 30), 1);
  // Slot 1 points on to slot 2, which is dead, so the chain gives one segment. Its corners are (0,
  // 2), (0, -2), (10, 7) and (10, 3): each end is widened along y by its scale's x, without facing
  // the camera.
  Live(ribbon, 1, MakeVec3(10, 5, 30), 2);
  ribbon.Particles[1].Color = TColor4{255, 0, 0, 255};
  const auto& d = Frame();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].Stream, r->ParticleBuffer);
  EXPECT_EQ(d[0].Count, 2);
  EXPECT_EQ(d[0].FirstColor, 0xFFFF0000u); // the far end's colour
  EXPECT_EQ(d[0].World, glm::mat4(1.0f));
  const auto* v = reinterpret_cast<const TVessa3D_MeshVertex*>(d[0].Corners.data());
  // The strip 0 1 2 3 as two triangles: 0 1 2, 2 1 3.
  EXPECT_EQ(v[0].y, 2.0f); // half-height: the scale's x
  EXPECT_EQ(v[1].y, -2.0f);
  EXPECT_EQ(v[2].x, 10.0f);
  EXPECT_EQ(v[3].x, 10.0f);
  EXPECT_EQ(v[4].y, -2.0f);
  EXPECT_EQ(v[5].y, 3.0f);
  EXPECT_EQ(v[0].u, 1.0f);
  EXPECT_EQ(v[2].u, 0.0f);
  EXPECT_EQ(v[5].v, 1.0f);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(v[k].Color, 0xFFFF0000u);
}

// The radius is as strict for emitters as for meshes: 60 away is drawn in the sky pass, exactly
// 100 is not. With both drawn again later, the frame has 1 + 2 = 3 draws.
TEST_F(ParticleRenderTest, SkyPassDrawsEmittersWithinTheRadius) {
  r->Sky = true;
  int32_t i = engine->DummyActorList->Add("SKYINFO", 0);
  engine->DummyActorList->Dummies[size_t(i)]->Pos = MakeVec3(0, 5000, 0);
  engine->DummyActorList->Dummies[size_t(i)]->AddVar("Radius", "100");
  auto& near = Emitter(0, 1);
  near.Pos = MakeVec3(0, 5000, 60);
  Live(near, 0, MakeVec3(0, 5000, 60));
  auto& far = Emitter(0, 1);
  far.Pos = MakeVec3(0, 5000, 100); // exactly at the radius
  Live(far, 0, MakeVec3(0, 5000, 100));
  Frame();
  int before = 0;
  for (const auto& e : rec->Events) {
    if (e == "clear depth") break;
    before += e == "draw";
  }
  EXPECT_EQ(before, 1);
  EXPECT_EQ(rec->States.size(), 3u); // and both again in the particle pass
}

TEST_F(ParticleRenderTest, IconsForTriggersEmittersAndSounds) {
  r->ShowActors = true;
  engine->TriggerList->Add("t");
  // An emitter without slots has no particles to draw, so the three draws can be nothing but
  // icons.
  Emitter(0, 0);
  engine->Sound->AddActor("s");
  const auto& d = Frame();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].Texture0, DeviceTexture(r->TriggerIcon));
  EXPECT_EQ(d[1].Texture0, DeviceTexture(r->EmitterIcon));
  EXPECT_EQ(d[2].Texture0, DeviceTexture(r->SoundIcon));
  glm::mat4 expect;
  BuildWorldMatrix(MakeVec3(0, 0, 40), engine->Camera->Rotation, MakeVec3(25, 25, 25), expect);
  EXPECT_EQ(d[1].World, expect);
}

TEST_F(ParticleRenderTest, PassOrderOfAFullFrame) {
  r->Sky = true;
  r->ShowQuadTree = true;
  r->ShowActors = true;
  int32_t sky = engine->DummyActorList->Add("SKYINFO", 0);
  engine->DummyActorList->Dummies[size_t(sky)]->Pos = MakeVec3(0, 9000, 0);
  engine->DummyActorList->Dummies[size_t(sky)]->AddVar("Radius", "500");
  int32_t m = AddMesh({{6, 0}});
  // This mesh is 100 from the dummy, inside the radius, and too high for the main camera to see.
  // The next one is some 9000 away from the dummy but in front of the camera. Each therefore shows
  // up in one pass only.
  Place(m, MakeVec3(0, 9000, 100)); // the sky's own mesh
  Place(m, MakeVec3(0, 0, 100));
  TVessa3D_Object& o = AddStatic(4, gfx::cull::CW);
  engine->TerrainEngine->AddTerrain("t");
  TVessa3D_Terrain& t = *engine->TerrainEngine->Terrains[0];
  t.SetGrid(3, 3, 100, 100);
  ASSERT_TRUE(t.Build(engine->Screen, engine->Lights));
  Live(Emitter(0, 1), 0, MakeVec3(0, 0, 30));
  // A scaled world is planted so that the identity expected at the end must have been set by the
  // frame and cannot be a leftover.
  rec->SetTransform(gfx::Transform::World, glm::mat4(2.0f));
  Frame();
  // One letter per draw: s sky mesh, | depth clear, g geometry, t terrain, m mesh, p particle,
  // l line, i icon.
  const gfx::BufferId mesh = meshes->Meshes[size_t(m)]->LODs[0].Object->VertexBuffer;
  std::string order;
  size_t draw = 0;
  for (const auto& e : rec->Events) {
    if (e == "clear depth") order += '|';
    if (e != "draw") continue;
    // The n-th draw event belongs to the n-th recorded state, so this index may advance on draw
    // events only.
    const auto& d = rec->States[draw++];
    // A draw from an unexpected buffer keeps the question mark and fails the comparison instead of
    // going unnoticed.
    char c = '?';
    if (d.Stream == mesh) c = order.find('|') == std::string::npos ? 's' : 'm';
    if (d.Stream == o.VertexBuffer) c = 'g';
    if (d.Stream == t.VertexBuffer) c = 't';
    if (d.Stream == r->ParticleBuffer) c = 'p';
    if (d.Stream == r->QuadBuffer) c = 'i';
    if (d.Stream == r->LineBuffer) c = 'l';
    // Runs of the same kind shrink to one letter, so the hundreds of tree lines become a single l.
    // Meshes are exempt, so a mesh drawn twice in a pass would show as an extra s or m.
    if (order.empty() || order.back() != c || c == 's' || c == 'm') order += c;
  }
  EXPECT_EQ(order, "s|gtmpli");
  // Camera restored after the sky pass; the world transform the view left is back.
  EXPECT_EQ(rec->GetTransform(gfx::Transform::View), engine->Camera->ViewMatrix());
  EXPECT_EQ(rec->GetTransform(gfx::Transform::World), glm::mat4(1.0f));
}

TEST_F(RenderTest, BonesSkinTheFirstLevelOfTheFirstMesh) {
  Start();
  r->ShowBones = true;
  int32_t m = AddMesh({{1, 0}, {1, 100}});
  auto model = std::make_unique<TVessa3D_Model>();
  auto bone = std::make_unique<TVessa3D_Bone>();
  bone->Length = 10;
  bone->Scale = MakeVec3(1, 1, 1);
  bone->Rot = MakeVec3(0, 0, 1.5f);
  // Vertex 1 follows the bone with full weight, while vertex 0 has no entry and must stay where it
  // is.
  bone->Weights = {{1, 1.0f}};
  model->Bones.push_back(std::move(bone));
  engine->ModelList->Models.push_back(std::move(model));
  Frame();
  // The bone is read after the frame because Update lets its rotation drift. The expected point
  // comes from the rotation as it now stands, not from the 1.5 set above.
  const TVessa3D_Bone& b = *engine->ModelList->Models[0]->Bones[0];
  TVec3 expect;
  RotateAroundPivot(b.Pos, MakeVec3(1, 0, 0), b.Rot, expect);
  const TVessa3D_Object& o = *meshes->Meshes[size_t(m)]->LODs[0].Object;
  auto* v = reinterpret_cast<TVessa3D_MeshVertex*>(
      rec->LockVertexBuffer(o.VertexBuffer, 0, 3 * 36, false));
  ASSERT_NE(v, nullptr);
  EXPECT_NEAR(v[1].x, expect.x, 1e-4f);
  EXPECT_NEAR(v[1].y, expect.y, 1e-4f);
  // A turn of about 1.5 radians around the origin takes x from 1 to roughly cos 1.5 = 0.07.
  // Without this check, a skinning step that did nothing could pass if the expected point had not
  // moved either.
  EXPECT_GT(std::fabs(v[1].x - 1.0f), 0.5f); // it did move
  EXPECT_EQ(v[0].x, 0.0f);                   // no weight: stays
  rec->UnlockVertexBuffer(o.VertexBuffer);
}
