// The screen on the GL device: its default states, the 2D path and the greyscale mode reach
// the pixels.
#include <gtest/gtest.h>

#include "kit/DravoPrimitives.h"
#include "kit/DravoScreen.h"
#include "platform/gfx/gl_device.h"
#include "tests/support/gl_context.h"

namespace {

class DravoScreenGLTest : public testing::Test {
protected:
  void SetUp() override {
    // The context comes first because the factory builds the device on whichever context is
    // current when the screen initialises.
    ctx_ = std::make_unique<tarn_test::GLContext>();
    TARN_REQUIRE_GL(*ctx_);
    TDravoScreen::SetDeviceFactory([](TDravoScreen& s) {
      std::string error;
      return gfx::CreateGLDeviceOnCurrentContext(s.DeviceParams(), error);
    });
    owner_ = std::make_unique<app::Component>(nullptr);
    screen = new TDravoScreen(owner_.get());
    screen->Width = 32;
    screen->Height = 32;
    ASSERT_EQ(screen->Initialize(), 0);
  }
  void TearDown() override {
    // The owner frees the screen and its device while the GL context still exists; the context
    // goes last.
    owner_.reset();
    TDravoScreen::SetDeviceFactory(nullptr);
    ctx_.reset();
  }

  uint32_t Pixel(int x, int y) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(screen->Device()->ReadBackBuffer(px, w, h));
    return px[size_t(y * w + x)];
  }

  // A textured full-screen quad through the 2D path, drawn as a triangle fan.
  void DrawQuad(gfx::TextureId tex, uint32_t color) {
    // Pixel centres lie on whole numbers in this path, so corners from -0.5 to 31.5 cover exactly
    // the 32 pixels from 0 to 31.
    TDravoVertex v[4] = {{-0.5f, -0.5f, 0, 1, color, 0, 0},
                         {31.5f, -0.5f, 0, 1, color, 1, 0},
                         {31.5f, 31.5f, 0, 1, color, 1, 1},
                         {-0.5f, 31.5f, 0, 1, color, 0, 1}};
    screen->Device()->SetTexture(0, tex);
    screen->DrawVertices(v, 4);
    screen->Device()->DrawPrimitive(gfx::Primitive::TriangleFan, 0, 2);
  }

  gfx::TextureId Solid(uint32_t argb) {
    gfx::TextureId t =
        screen->Device()->CreateTexture({2, 2, gfx::Format::ARGB8888, 1, false}, "t");
    // Filling all four texels with one colour makes the result independent of texture filtering.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x)
        SetTexturePixel(screen->Device(), t, x, y, uint8_t(argb >> 16), uint8_t(argb >> 8),
                        uint8_t(argb), uint8_t(argb >> 24));
    return t;
  }

  TDravoScreen* screen = nullptr;

private:
  std::unique_ptr<tarn_test::GLContext> ctx_;
  std::unique_ptr<app::Component> owner_;
};

TEST_F(DravoScreenGLTest, TwoDPathBlendsWithTheKitsDefaults) {
  screen->BeginScene();
  ASSERT_TRUE(screen->InScene);
  screen->Clear(0, 0, 255, 255);
  // Default states: alpha blending on, texture x diffuse in colour and alpha.
  gfx::TextureId t = Solid(0xFFFF0000);
  DrawQuad(t, 0x80FFFFFF);
  uint32_t p = Pixel(16, 16);
  // Alpha 0x80 is 128/255, so red keeps about 128 of its 255 and the blue background about 127.
  // The tolerance of 2 covers the rounding in the tint.
  EXPECT_NEAR(int((p >> 16) & 255), 128, 2);
  EXPECT_NEAR(int(p & 255), 127, 2);
  screen->EndScene();
}

TEST_F(DravoScreenGLTest, GreyscaleTurnsColoursGrey) {
  gfx::TextureId t = Solid(0xFFFF4000);
  // One texture is drawn in both modes, plain first, so the colour check proves the source is not
  // grey to begin with.
  for (bool grey : {false, true}) {
    screen->SetGrayscale(grey);
    screen->BeginScene();
    screen->Clear(0, 0, 0, 255);
    DrawQuad(t, 0xFFFFFFFF);
    uint32_t p = Pixel(10, 10);
    if (grey) {
      EXPECT_EQ((p >> 16) & 255, p & 255);
      EXPECT_EQ((p >> 8) & 255, p & 255);
    } else {
      // The tint divides by 256 and the alpha blend weighs in: 255 becomes 253.
      EXPECT_EQ(p, 0xFFFD4000u);
    }
    screen->EndScene();
  }
}

TEST_F(DravoScreenGLTest, ResetKeepsTheScreenDrawing) {
  screen->Width = 16;
  screen->Height = 16;
  // The new Width and Height reach the device through Reset; until then it keeps its 32x32 buffer.
  ASSERT_EQ(screen->Reset(), 0);
  screen->BeginScene();
  screen->Clear(0x20, 0x40, 0x60, 255);
  // Pixel (15, 15) is the last one of the 16x16 buffer. Clear takes red, green, blue and alpha,
  // which read back packed as ARGB.
  EXPECT_EQ(Pixel(15, 15), 0xFF204060u);
  screen->EndScene();
}

} // namespace
