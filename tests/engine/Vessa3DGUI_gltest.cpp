// The GUI drawn on offscreen GL: a window with a button, a half-filled bar and a text, with
// the game's own GUI textures and the real font. The renderer's quads are stood in for by the
// same draws (unit quad centred on its position; world = scale, rotation, translation).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DGUI.h"
#include "engine/Vessa3DTextures.h"
#include "kit/DravoScreen.h"
#include "platform/gfx/gl_device.h"
#include "tests/support/gl_context.h"

namespace {

struct MeshVertex {
  float X, Y, Z, NX, NY, NZ;
  uint32_t Color;
  float U, V;
};

class GLQuadPainter : public TVessa3D_QuadPainter {
public:
  GLQuadPainter(TVessa3D_Textures& textures, gfx::Device& dev) : textures_(textures), dev_(dev) {}
  void SetTexture(int32_t index) override { textures_.SetTexture(index); }
  void DrawActorQuad(const TVec3& pos, const TVec3& rot, const TVec3& scale) override {
    TVessa3D_Quad q;
    q.Corners[0] = {-0.5f, 0.5f, 0};
    q.Corners[1] = {0.5f, 0.5f, 0};
    q.Corners[2] = {-0.5f, -0.5f, 0};
    q.Corners[3] = {0.5f, -0.5f, 0};
    const float u[4] = {0, 1, 0, 1}, v[4] = {0, 0, 1, 1};
    std::copy(u, u + 4, q.U);
    std::copy(v, v + 4, q.V);
    DrawQuad(q, pos, rot, scale);
  }
  void DrawQuad(const TVessa3D_Quad& q, const TVec3& pos, const TVec3& rot,
                const TVec3& scale) override {
    glm::mat4 world;
    BuildWorldMatrix(pos, rot, scale, world);
    dev_.SetTransform(gfx::Transform::World, world);
    dev_.SetRenderState(gfx::RS::Lighting, 0);
    dev_.SetRenderState(gfx::RS::CullMode, gfx::cull::None);
    dev_.SetVertexLayout(gfx::VertexLayout::Mesh);
    MeshVertex v[4];
    for (int i = 0; i < 4; ++i)
      v[i] = {q.Corners[i].x, q.Corners[i].y, q.Corners[i].z, 0, 0, -1, 0xFFFFFFFF, q.U[i], q.V[i]};
    dev_.DrawPrimitiveUP(gfx::Primitive::TriangleStrip, 2, v, sizeof(MeshVertex));
  }

private:
  TVessa3D_Textures& textures_;
  gfx::Device& dev_;
};

class GUIPixels : public testing::Test {
protected:
  void SetUp() override {
    ctx_ = std::make_unique<tarn_test::GLContext>();
    TARN_REQUIRE_GL(*ctx_);
    TDravoScreen::SetDeviceFactory([](TDravoScreen& s) {
      gfx::PresentParams p;
      p.Width = s.Width;
      p.Height = s.Height;
      std::string error;
      return gfx::CreateGLDeviceOnCurrentContext(p, error);
    });
    screen_ = new TDravoScreen(&form_);
    screen_->Width = 256;
    screen_->Height = 192;
    ASSERT_EQ(screen_->CreateDevice(), 0);
    textures_ = std::make_unique<TVessa3D_Textures>(std::string(TARN_DATA) + "/");
    textures_->Init(screen_, nullptr);
    painter_ = std::make_unique<GLQuadPainter>(*textures_, *screen_->Device());
    gui_ = std::make_unique<TVessa3D_GUI>(&form_);
    gui_->SetPainter(painter_.get());
    gui_->Init(textures_.get(), screen_, nullptr);
  }
  void TearDown() override {
    gui_.reset();
    painter_.reset();
    textures_.reset();
    delete screen_;
    TDravoScreen::SetDeviceFactory(nullptr);
    ctx_.reset();
  }
  // The pixel at a point given in percent of the screen.
  uint32_t At(float px, float py) const {
    int x = int(px * 2.56f), y = int(py * 1.92f);
    return pixels_[size_t(y) * 256 + size_t(x)];
  }
  static int R(uint32_t c) { return int(c >> 16) & 255; }
  static int G(uint32_t c) { return int(c >> 8) & 255; }
  static int B(uint32_t c) { return int(c) & 255; }
  void Draw() {
    gfx::Device* d = screen_->Device();
    d->BeginScene();
    d->Clear(true, true, 0xFF000000);
    gui_->Render();
    d->EndScene();
    int w = 0, h = 0;
    ASSERT_TRUE(d->ReadBackBuffer(pixels_, w, h));
    ASSERT_EQ(w, 256);
    ASSERT_EQ(h, 192);
    if (const char* dump = std::getenv("TARN_GUI_DUMP")) { // a PPM to look at
      std::FILE* f = std::fopen(dump, "wb");
      std::fprintf(f, "P6 256 192 255\n");
      for (uint32_t c : pixels_) {
        const unsigned char rgb[3] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
        std::fwrite(rgb, 1, 3, f);
      }
      std::fclose(f);
    }
  }

  app::Form form_{nullptr, "gl", 256, 192};
  TDravoScreen* screen_ = nullptr;
  std::unique_ptr<TVessa3D_Textures> textures_;
  std::unique_ptr<GLQuadPainter> painter_;
  std::unique_ptr<TVessa3D_GUI> gui_;
  std::vector<uint32_t> pixels_;

private:
  std::unique_ptr<tarn_test::GLContext> ctx_;
};

} // namespace

TEST_F(GUIPixels, WindowButtonBarAndText) {
  auto* w = gui_->AddWindow("W", "Textures\\GUI\\Window.tga", 10, 10, 80, 80, false);
  ASSERT_NE(w->Panel->TextureIndex, -1);
  w->AddComponent(0, "Go", 10, 10, 30, 15, "Textures\\GUI\\Button.tga",
                  "Textures\\GUI\\ButtonActive.tga");
  w->AddComponent(3, "Bar", 10, 40, 60, 10, "Textures\\GUI\\HealthBarBorder.tga",
                  "Textures\\GUI\\HealthBar.tga");
  static_cast<TDravoBar*>(w->Panel->Components[1])->Position = 50;
  w->AddLabel("L", "WWWW", 10, 60, 10, 0);
  Draw();

  // Outside the window: the cleared screen.
  EXPECT_EQ(At(5, 5) & 0xFFFFFF, 0u);
  // The window's translucent plate (dark blue over black), below its title band.
  uint32_t plate = At(80, 85);
  EXPECT_GT(B(plate), 20);
  EXPECT_LT(R(plate), 20);
  // The button's plate is a brighter blue, off its caption.
  uint32_t button = At(23, 30);
  EXPECT_GT(B(button), B(plate) + 20);
  // The bar: the fill (red end of the gradient) over the left half, the dark border plate on
  // the right half.
  uint32_t fill = At(25, 55);
  EXPECT_GT(R(fill), 120);
  EXPECT_LT(B(fill), 80);
  uint32_t rest = At(70, 55);
  EXPECT_LT(R(rest), 60);
  // The text: white glyph coverage inside the label's box, none to its right.
  auto whiteIn = [&](float x0, float y0, float x1, float y1) {
    int n = 0;
    for (float y = y0; y < y1; y += 0.5f)
      for (float x = x0; x < x1; x += 0.4f) {
        uint32_t c = At(x, y);
        n += R(c) > 200 && G(c) > 200 && B(c) > 200;
      }
    return n;
  };
  EXPECT_GT(whiteIn(20, 70, 45, 80), 20);
  EXPECT_EQ(whiteIn(60, 70, 85, 80), 0);
}

TEST_F(GUIPixels, HiddenWindowDrawsNothing) {
  auto* w = gui_->AddWindow("W", "Textures\\GUI\\Window.tga", 0, 0, 100, 100, false);
  w->AddLabel("L", "WWWW", 10, 10, 10, 0);
  w->SetVisible("", false);
  Draw();
  for (uint32_t p : pixels_) ASSERT_EQ(p & 0xFFFFFF, 0u);
}

// The same window in a whole engine frame: the scene pass first, then the GUI, through the
// renderer's own quads.
TEST(GUIEnginePixels, AWindowInAFrame) {
  tarn_test::GLContext ctx;
  TARN_REQUIRE_GL(ctx);
  TDravoScreen::SetDeviceFactory([](TDravoScreen& s) {
    gfx::PresentParams p;
    p.Width = s.Width;
    p.Height = s.Height;
    std::string error;
    return gfx::CreateGLDeviceOnCurrentContext(p, error);
  });
  {
    app::Form form(nullptr, "gl", 256, 192);
    TVessa3D_Engine engine(&form, TARN_DATA);
    Engine = &engine;
    engine.Init(&form, 256, 192, 32);
    auto* w = engine.GUI->AddWindow("W", "Textures\\GUI\\Window.tga", 10, 10, 80, 80, false);
    w->AddComponent(3, "Bar", 10, 40, 60, 10, "Textures\\GUI\\HealthBarBorder.tga",
                    "Textures\\GUI\\HealthBar.tga");
    static_cast<TDravoBar*>(w->Panel->Components[0])->Position = 50;
    w->AddLabel("L", "WWWW", 10, 60, 10, 0);
    ASSERT_TRUE(engine.BeginScene());
    engine.Frame(0.016f);
    std::vector<uint32_t> px;
    int width = 0, height = 0;
    ASSERT_TRUE(engine.Screen->Device()->ReadBackBuffer(px, width, height));
    engine.EndScene();
    ASSERT_EQ(width, 256);
    auto at = [&](float x, float y) { return px[size_t(y * 1.92f) * 256 + size_t(x * 2.56f)]; };
    auto r = [](uint32_t c) { return int(c >> 16) & 255; };
    auto b = [](uint32_t c) { return int(c) & 255; };
    EXPECT_EQ(at(5, 5) & 0xFFFFFF, 0u);
    EXPECT_GT(b(at(80, 85)), 20);  // the window's plate
    EXPECT_GT(r(at(25, 55)), 120); // the bar's fill
    EXPECT_LT(r(at(70, 55)), 60);
    int white = 0;
    for (float y = 70; y < 80; y += 0.5f)
      for (float x = 20; x < 45; x += 0.4f) {
        uint32_t c = at(x, y);
        white += r(c) > 200 && b(c) > 200;
      }
    EXPECT_GT(white, 20); // the text
    Engine = nullptr;
  }
  TDravoScreen::SetDeviceFactory(nullptr);
}
