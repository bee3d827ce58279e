// The renderer on the GL device (offscreen Mesa): the showcase map from a fixed camera and the
// colour rules the passes rely on, checked by probing pixels with a tolerance.
#include <cmath>
#include <cstdlib>

#include <glm/vec4.hpp>

#include "engine/Vessa3DCamera.h"
#include "engine/Vessa3DGeometry.h"
#include "engine/Vessa3DLight.h"
#include "engine/Vessa3DMesh.h"
#include "engine/Vessa3DMeshInfo.h"
#include "engine/Vessa3DMeshList.h"
#include "engine/Vessa3DParticles.h"
#include "engine/Vessa3DRender.h"
#include "engine/Vessa3DTerrain.h"
#include "engine/Vessa3DTextures.h"
#include "platform/gfx/gl_device.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/gl_context.h"

namespace {

struct RGB {
  int r, g, b;
};
RGB Split(uint32_t argb) {
  return {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)};
}

class RenderGLTest : public EngineFixture {
protected:
  static constexpr int kW = 200, kH = 150;

  void SetUp() override {
    EngineFixture::SetUp();
    ctx_ = std::make_unique<tarn_test::GLContext>();
    TARN_REQUIRE_GL(*ctx_);
    TDravoScreen::SetDeviceFactory(
        [this](TDravoScreen& s) { return tarn_test::MakeGLDevice(s, gl); });
  }
  void TearDown() override {
    if (engine && engine->Initialized) engine->Clear();
    EngineFixture::TearDown();
    ctx_.reset();
  }
  void Start(const std::string& base) {
    engine = std::make_unique<TVessa3D_Engine>(form.get(), base);
    Engine = engine.get();
    engine->Init(form.get(), kW, kH, 32);
    ASSERT_NE(gl, nullptr);
    r = engine->Render;
  }
  // One frame; the back buffer is read before the present.
  void Frame() {
    engine->BeginScene();
    engine->Frame(0.016f);
    int w = 0, h = 0;
    ASSERT_TRUE(gl->ReadBackBuffer(pixels, w, h));
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    engine->EndScene();
    if (const char* dump = std::getenv("TARN_RENDER_DUMP")) {
      FILE* f = std::fopen(dump, "wb");
      std::fprintf(f, "P6 %d %d 255\n", kW, kH);
      for (uint32_t p : pixels) {
        unsigned char c[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
        std::fwrite(c, 1, 3, f);
      }
      std::fclose(f);
    }
  }
  RGB At(int x, int y) const { return Split(pixels[size_t(y * kW + x)]); }
  // Where a world point lands on the screen.
  bool Project(TVec3 p, int& x, int& y) {
    glm::mat4 vp = engine->Camera->Projection * engine->Camera->ViewMatrix();
    glm::vec4 c = vp * glm::vec4(p.x, p.y, p.z, 1);
    if (c.w <= 0) return false;
    x = int((c.x / c.w * 0.5f + 0.5f) * kW);
    y = int((0.5f - c.y / c.w * 0.5f) * kH);
    return x >= 0 && y >= 0 && x < kW && y < kH;
  }
  RGB AtWorld(TVec3 p) {
    int x = 0, y = 0;
    EXPECT_TRUE(Project(p, x, y)) << p.x << " " << p.y << " " << p.z;
    return At(std::clamp(x, 0, kW - 1), std::clamp(y, 0, kH - 1));
  }
  TVessa3D_MeshInfo& Info(const std::string& name) {
    auto& ml = *engine->Geometry->MeshList;
    return *ml.Infos[size_t(ml.IndexOfInfoName(name))];
  }

  std::unique_ptr<tarn_test::GLContext> ctx_;
  gfx::Device* gl = nullptr;
  TVessa3D_Render* r = nullptr;
  std::vector<uint32_t> pixels;
};

TEST_F(RenderGLTest, ShowcaseFromAFixedCamera) {
  Start(TARN_DATA);
  ASSERT_TRUE(engine->LoadMap("Maps\\Intro.map"));
  engine->AmbientColor = TColor4{0.5f, 0.5f, 0.5f, 0};
  r->Sky = true;
  Frame();
  // Sky behind everything: the top rows show the star dome, dark blue.
  RGB sky = At(kW / 2, 3);
  EXPECT_GT(sky.b, sky.r + 15);
  EXPECT_GT(sky.b, 25);
  // A lit rock: textured brown, brighter than the ambient-only quarter of its texture.
  RGB rock = AtWorld(Info("Rock2").Pos);
  EXPECT_GT(rock.r, rock.b);
  EXPECT_GT(rock.r, 40);
  // Terrain beyond the sky dome's depth (3000 from the dummy): only visible because the
  // depth buffer was cleared after the sky pass. Its baked light makes it green.
  int green = 0;
  for (uint32_t p : pixels) {
    RGB c = Split(p);
    green += c.g > c.b + 10 && c.g > c.r && c.g > 30;
  }
  EXPECT_GT(green, 150);
}

// A quad of the white system texture facing the camera, on a folder of its own.
class RenderGLColorTest : public RenderGLTest {
protected:
  void SetUp() override {
    RenderGLTest::SetUp();
    if (IsSkipped()) return;
    std::filesystem::copy(std::filesystem::path(TARN_DATA) / "System", dir_ / "System",
                          std::filesystem::copy_options::recursive);
    WriteFile("Meshes/Quad.mesh", "distance=0\r\n{?MESH\r\nobject=Q\r\ncull=1\r\n"
                                  "vector=(-10000000,-10000000,0);(10000000,-10000000,0);"
                                  "(10000000,10000000,0);(-10000000,10000000,0);\r\n"
                                  "vertex=V0(0,0);V3(0,100000);V2(100000,100000);\r\n"
                                  "vertex=V0(0,0);V2(100000,100000);V1(100000,0);\r\nEND}\r\n");
    Start(dir_.string());
  }
};

TEST_F(RenderGLColorTest, AmbientStateAndMaterialAmbientMultiply) {
  auto& ml = *engine->Geometry->MeshList;
  int32_t i = ml.AddMeshInfo("q", "System\\Textures\\White.bmp", "Meshes\\Quad.mesh");
  ml.Infos[size_t(i)]->Pos = MakeVec3(0, 0, 200);
  ml.Infos[size_t(i)]->Scale = MakeVec3(1, 1, 1);
  ASSERT_TRUE(ml.Infos[size_t(i)]->Ready);
  engine->AmbientColor = TColor4{0.5f, 0.5f, 0.5f, 0};
  Frame();
  RGB c = At(kW / 2, kH / 2);
  EXPECT_NEAR(c.r, 64, 3); // 0.5 * 0.5 of white
  EXPECT_NEAR(c.g, 64, 3);
  // Lighting off: the quad shows its texture unlit.
  r->UseLighting = false;
  Frame();
  EXPECT_NEAR(At(kW / 2, kH / 2).g, 255, 3);
}

TEST_F(RenderGLColorTest, ParticleTakesItsColourFromTheAmbientState) {
  int32_t l = engine->Lights->AddLight("blue", false); // switched off again before particles
  engine->Lights->Items[size_t(l)]->Pos = MakeVec3(0, 0, 90);
  engine->Lights->Items[size_t(l)]->Color = TColor4{0, 0, 255, 0};
  auto& pe = *engine->ParticleEngine;
  TVessa3D_ParticleEmitter& e = *pe.Emitters[size_t(pe.AddEmitter("e"))];
  e.SetMaxParticles(1);
  e.Enabled = false;
  e.TextureIndex = r->WhiteTexture;
  auto& p = e.Particles[0];
  p.Alive = true;
  p.Life = 100;
  p.Pos = MakeVec3(0, 0, 100);
  p.Scale = MakeVec3(60, 60, 1);
  p.Color = p.EndColor = TColor4{255, 128, 0, 255};
  engine->AmbientColor = TColor4{0.2f, 0.2f, 0.2f, 0};
  Frame();
  RGB c = At(kW / 2, kH / 2);
  EXPECT_NEAR(c.r, 255, 3);
  EXPECT_NEAR(c.g, 128, 3);
  EXPECT_NEAR(c.b, 0, 3);
}

TEST_F(RenderGLColorTest, TerrainShowsItsBakedLightOnlyWithLighting) {
  int32_t l = engine->Lights->AddLight("red", false);
  engine->Lights->Items[size_t(l)]->Pos = MakeVec3(0, 0, 300);
  engine->Lights->Items[size_t(l)]->Radius = 100000;
  engine->Lights->Items[size_t(l)]->Color = TColor4{255, 0, 0, 0};
  engine->TerrainEngine->AddTerrain("t");
  TVessa3D_Terrain& t = *engine->TerrainEngine->Terrains[0];
  t.Location = MakeVec3(-1000, -100, 0);
  t.SetGrid(4, 4, 2000, 2000);
  t.TextureIndex = r->WhiteTexture;
  ASSERT_TRUE(t.Build(engine->Screen, engine->Lights));
  Frame();
  RGB lit = At(kW / 2, kH - 5);
  EXPECT_GT(lit.r, 150);
  EXPECT_LT(lit.g, 20);
  r->UseLighting = false; // colour-vertex off: the white texture, white-lit
  Frame();
  RGB white = At(kW / 2, kH - 5);
  EXPECT_GT(white.g, 240);
  EXPECT_GT(white.b, 240);
}

} // namespace
