// The renderer on the GL device (offscreen Mesa): the showcase map from a fixed camera and the
// colour rules the passes rely on, checked by probing pixels with a tolerance.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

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
#include "platform/rtl/random.h"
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

namespace tarn_test {
std::string SaveShot(const std::string& name, const std::vector<uint32_t>& pixels, int width,
                     int height);
}

// The particle pass against a reference drawn the way it used to be drawn: one quad at a time
// through the quad buffer, lit, its colour in the ambient state. Smoke and flares over a lit,
// textured mesh, additive and opaque blending, rolled quads and ribbons whose links run out of
// slot order, from a turned camera.
class ParticleGLTest : public RenderGLColorTest {
protected:
  void SetUp() override {
    RenderGLColorTest::SetUp();
    if (IsSkipped()) return;
    std::filesystem::create_directories(dir_ / "Textures/Particles");
    for (const char* t : {"Smoke.jpg", "Flare.jpg", "Trail.jpg"})
      std::filesystem::copy_file(std::filesystem::path(TARN_DATA) / "Textures/Particles" / t,
                                 dir_ / "Textures/Particles" / t);
  }
  TVessa3D_ParticleEmitter& Emitter(uint8_t pt, const char* texture, int32_t blend, int slots) {
    auto& pe = *engine->ParticleEngine;
    auto& e = *pe.Emitters[size_t(pe.AddEmitter("e" + std::to_string(pe.Count())))];
    e.PT = pt;
    e.TextureIndex = engine->Textures->Load(std::string("Textures\\Particles\\") + texture);
    EXPECT_GE(e.TextureIndex, 0) << texture;
    e.BlendMode = blend;
    e.SetMaxParticles(slots);
    return e;
  }
  // The scene drawn by the renderer; with reference, the particles drawn one quad at a time
  // after it instead (the particle pass is the last the frame draws here).
  std::vector<uint32_t> Draw(bool reference) {
    auto& emitters = engine->ParticleEngine->Emitters;
    std::vector<uint8_t> types;
    for (auto& e : emitters) {
      types.push_back(e->PT);
      if (reference) e->PT = 1; // drawn by nothing
    }
    engine->BeginScene();
    r->AmbientColor = engine->AmbientColor;
    r->Render();
    for (size_t i = 0; reference && i < emitters.size(); ++i) {
      emitters[i]->PT = types[i];
      DrawOneByOne(*emitters[i]);
    }
    std::vector<uint32_t> out;
    int w = 0, h = 0;
    EXPECT_TRUE(gl->ReadBackBuffer(out, w, h));
    engine->EndScene();
    return out;
  }
  void DrawOneByOne(const TVessa3D_ParticleEmitter& e) {
    using gfx::RS;
    gl->SetRenderState(RS::ZWriteEnable, 0);
    gl->SetRenderState(RS::CullMode, gfx::cull::None);
    gl->SetRenderState(RS::Lighting, 1);
    gl->SetRenderState(RS::FillMode, gfx::fill::Solid);
    const TColor4 white{1, 1, 1, 0};
    r->SetMaterial(white, white);
    engine->Textures->SetTexture(e.TextureIndex);
    engine->Textures->SetBlendMode(e.BlendMode);
    gl->SetRenderState(RS::ZWriteEnable, 0);
    auto colour = [](const TColor4& c) {
      return 0xFF000000u | uint32_t(ClampChannel(c.r)) << 16 | uint32_t(ClampChannel(c.g)) << 8 |
             uint32_t(ClampChannel(c.b));
    };
    const TVec3 cam = engine->Camera->Rotation;
    for (const auto& a : e.Particles) {
      if (!a.Alive) continue;
      if (e.PT == 0) {
        gl->SetRenderState(RS::Ambient, colour(a.Color));
        r->DrawActorQuad(a.Pos, MakeVec3(cam.x, cam.y, a.Rot.z), a.Scale);
        continue;
      }
      if (a.Next < 0 || !e.Particles[size_t(a.Next)].Alive) continue;
      const auto& b = e.Particles[size_t(a.Next)];
      TVessa3D_Quad q;
      q.Corners[0] = MakeVec3(a.Pos.x, a.Pos.y + a.Scale.x, a.Pos.z);
      q.Corners[1] = MakeVec3(a.Pos.x, a.Pos.y - a.Scale.x, a.Pos.z);
      q.Corners[2] = MakeVec3(b.Pos.x, b.Pos.y + b.Scale.x, b.Pos.z);
      q.Corners[3] = MakeVec3(b.Pos.x, b.Pos.y - b.Scale.x, b.Pos.z);
      const float u[4] = {1, 1, 0, 0}, v[4] = {0, 1, 0, 1};
      for (int k = 0; k < 4; ++k) {
        q.U[k] = u[k];
        q.V[k] = v[k];
      }
      gl->SetRenderState(RS::Ambient, colour(b.Color));
      r->DrawQuad(q, MakeVec3(0, 0, 0), MakeVec3(0, 0, 0), MakeVec3(1, 1, 1));
    }
    engine->Textures->SetTexture(-1);
    gl->SetRenderState(RS::Ambient, 0xFFFFFFFFu);
    gl->SetRenderState(RS::Lighting, 0);
  }
};

TEST_F(ParticleGLTest, BatchedQuadsAndRibbonsShowWhatOneDrawPerQuadShowed) {
  auto& ml = *engine->Geometry->MeshList;
  int32_t m = ml.AddMeshInfo("wall", "System\\Textures\\White.bmp", "Meshes\\Quad.mesh");
  ml.Infos[size_t(m)]->Pos = MakeVec3(0, 0, 400);
  ml.Infos[size_t(m)]->Scale = MakeVec3(3, 3, 1);
  int32_t l = engine->Lights->AddLight("warm", false);
  engine->Lights->Items[size_t(l)]->Pos = MakeVec3(40, 30, 250);
  engine->Lights->Items[size_t(l)]->Radius = 5000;
  engine->Lights->Items[size_t(l)]->Color = TColor4{255, 200, 120, 0};
  engine->AmbientColor = TColor4{0.3f, 0.3f, 0.35f, 0};
  engine->Camera->Rotation = MakeVec3(0.15f, -0.1f, 0);
  rtl::RandSeed(3);
  auto fill = [](TVessa3D_ParticleEmitter& e, float size) {
    for (auto& p : e.Particles) {
      p.Alive = rtl::Random(5) != 0;
      p.Pos = MakeVec3(RandomRangeFloat(-90, 90), RandomRangeFloat(-60, 60),
                       RandomRangeFloat(150, 330));
      p.Rot = MakeVec3(0, 0, RandomRangeFloat(-3, 3));
      const float s = RandomRangeFloat(size / 2, size);
      p.Scale = MakeVec3(s, s * RandomRangeFloat(0.5f, 1.5f), RandomRangeFloat(0, 2));
      p.Color = TColor4{RandomRangeFloat(0, 300), RandomRangeFloat(0, 255),
                        RandomRangeFloat(-10, 255), 255};
    }
  };
  fill(Emitter(0, "Smoke.jpg", 1, 60), 50); // additive
  fill(Emitter(0, "Flare.jpg", 0, 25), 30); // opaque
  fill(Emitter(0, "Smoke.jpg", 3, 25), 40); // another blend pair
  // A stage that blends texture and vertex colour by the vertex alpha.
  WriteFile("Textures/Particles/ByAlpha.vtx", "[Global]\r\nBlendMode=1\r\n[Stage0]\r\nEnabled=1\r\n"
                                              "Texture=Textures\\Particles\\Flare.jpg\r\n"
                                              "BlendMode=9\r\n");
  fill(Emitter(0, "ByAlpha.vtx", 1, 25), 40);
  auto& ribbon = Emitter(2, "Trail.jpg", 1, 40);
  fill(ribbon, 12);
  for (int i = 0; i < 40; ++i) { // a chain through the slots in a shuffled order
    ribbon.Particles[size_t(i)].Next = (i * 7 + 3) % 40;
    ribbon.Particles[size_t(i)].Pos.z = 200;
  }

  // Lighting off leaves vertex colour off, and the lit quads their material's alpha.
  for (bool lighting : {true, false}) {
    r->UseLighting = lighting;
    const std::vector<uint32_t> batched = Draw(false), reference = Draw(true);
    const std::string name = lighting ? "particles" : "particles-unlit";
    tarn_test::SaveShot(name + "-batched", batched, kW, kH);
    tarn_test::SaveShot(name + "-one-by-one", reference, kW, kH);
    ASSERT_EQ(batched.size(), reference.size());
    int differ = 0, far = 0, lit = 0;
    for (size_t i = 0; i < batched.size(); ++i) {
      RGB a = Split(batched[i]), b = Split(reference[i]);
      int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
      differ += d > 0;
      far += d > 2;
      lit += a.r + a.g + a.b > 60;
    }
    // Corners made on the CPU land within a rounding step of where the GPU put them: an edge
    // pixel or a filtered texel may round the other way, nothing more.
    EXPECT_EQ(far, 0) << name << ": " << differ << " pixels differ";
    EXPECT_LT(differ, int(batched.size()) / 1000) << name << ": " << far << " by more than 2";
    EXPECT_GT(lit, int(batched.size()) / 3) << name; // the particles and the wall do show
  }
}
