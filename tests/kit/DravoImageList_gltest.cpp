// Image list on offscreen GL: tiles and whole pictures drawn through the quad renderer, probed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kit/DravoImageList.h"
#include "kit/DravoRenderer.h"
#include "kit/DravoScreen.h"
#include "platform/gfx/gl_device.h"
#include "tests/support/gl_context.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00,
                   kClear = 0xFF202020;

class ImageListGLTest : public testing::Test {
protected:
  void SetUp() override {
    ctx = std::make_unique<tarn_test::GLContext>();
    TARN_REQUIRE_GL(*ctx);
    TDravoScreen::SetDeviceFactory([](TDravoScreen& s) -> std::unique_ptr<gfx::Device> {
      gfx::PresentParams p;
      p.Width = s.Width;
      p.Height = s.Height;
      std::string error;
      return gfx::CreateGLDeviceOnCurrentContext(p, error);
    });
    form = std::make_unique<app::Component>(nullptr);
    screen = new TDravoScreen(form.get());
    screen->Width = 64;
    screen->Height = 64;
    list = new TDravoImageList(form.get());

    // A 32 x 32 picture of four 16 x 16 tiles: red, green / blue, yellow.
    gfx::Image img;
    img.Width = img.Height = 32;
    img.Pixels.resize(32 * 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        img.Pixels[size_t(y * 32 + x)] =
            y < 16 ? (x < 16 ? kRed : kGreen) : (x < 16 ? kBlue : kYellow);
    item = &list->ImageList.Add();
    item->Name = "tiles";
    item->SetPicture(img);
    item->SetTileWidth(16);
    item->SetTileHeight(16);

    ASSERT_EQ(screen->Initialize(), 0);
    list->Init(); // the screen's pass does this too; twice keeps the one texture
    ASSERT_NE(item->Texture, 0u);
    screen->BeginScene();
    screen->Clear(0x20, 0x20, 0x20, 0xFF);
  }
  void TearDown() override {
    form.reset();
    TDravoScreen::SetDeviceFactory(nullptr);
    ctx.reset();
  }

  // The pixel, snapped to the nearest of the test's colours: the screen's 2D path tints
  // every channel by its colour (x 255 div 256), one step darker than the texel.
  uint32_t Pixel(int x, int y) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(screen->Device()->ReadBackBuffer(px, w, h));
    if (x >= w || y >= h) return 0;
    uint32_t p = px[size_t(y) * size_t(w) + size_t(x)] | 0xFF000000u;
    for (uint32_t c : {kRed, kGreen, kBlue, kYellow, kClear}) {
      bool near = true;
      for (int shift = 0; shift < 24; shift += 8)
        near = near && std::abs(int(p >> shift & 0xFF) - int(c >> shift & 0xFF)) <= 3;
      if (near) return c;
    }
    return p;
  }

  std::unique_ptr<tarn_test::GLContext> ctx;
  std::unique_ptr<app::Component> form;
  TDravoScreen* screen = nullptr;
  TDravoImageList* list = nullptr;
  TImageListItem* item = nullptr;
};

TEST_F(ImageListGLTest, PatternDrawsItsTileOnly) {
  EXPECT_EQ(item->Rows, 2);
  EXPECT_EQ(item->Columns, 2);
  item->Draw(8, 8, 3, -1);
  item->Draw(40, 8, 99, -1); // clamped to the last tile
  item->Draw(8, 40, 1, -1);
  EXPECT_EQ(Pixel(16, 16), kYellow);
  EXPECT_EQ(Pixel(9, 9), kYellow);
  EXPECT_EQ(Pixel(23, 23), kYellow);
  EXPECT_EQ(Pixel(4, 4), kClear);
  EXPECT_EQ(Pixel(27, 16), kClear);
  EXPECT_EQ(Pixel(48, 16), kYellow);
  EXPECT_EQ(Pixel(16, 48), kGreen);
}

TEST_F(ImageListGLTest, WholePictureAndMirror) {
  item->Draw(0, 0, -1, -1); // the picture squeezed into one tile's size
  EXPECT_EQ(Pixel(4, 4), kRed);
  EXPECT_EQ(Pixel(12, 4), kGreen);
  EXPECT_EQ(Pixel(4, 12), kBlue);
  EXPECT_EQ(Pixel(12, 12), kYellow);

  const uint32_t w = 0xFFFFFFFF;
  item->DrawEx(32, 32, 64, 32, 64, 64, 32, 64, 0, 0, 0, 1, 1, w, w, w, w, true, false, -1, -1);
  EXPECT_EQ(Pixel(40, 40), kGreen); // mirrored: right half on the left
  EXPECT_EQ(Pixel(56, 40), kRed);
  EXPECT_EQ(Pixel(40, 56), kYellow);
}

TEST_F(ImageListGLTest, ScaleGrowsTheTileFromItsCorner) {
  const uint32_t w = 0xFFFFFFFF;
  item->DrawEx(0, 0, 16, 0, 16, 16, 0, 16, 0, 0, 0, 2, 2, w, w, w, w, false, false, 2, -1);
  EXPECT_EQ(Pixel(2, 2), kBlue);
  EXPECT_EQ(Pixel(28, 28), kBlue);
  EXPECT_EQ(Pixel(36, 36), kClear);
}

} // namespace
