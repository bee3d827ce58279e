// The game on offscreen GL: a level started as the game starts it, seen from the game's own
// camera, with the ship over the scene. The picture is written out for a person to look at.
#include <cstdlib>
#include <filesystem>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "platform/gfx/gl_device.h"
#include "tests/support/game_harness.h"
#include "tests/support/gl_context.h"

namespace {

struct RGB {
  int r, g, b;
};

class GameViewGLTest : public GameHarness {
protected:
  void SetUp() override {
    ctx_ = std::make_unique<tarn_test::GLContext>();
    if (!ctx_->Ok()) GTEST_SKIP() << "no offscreen GL: " << ctx_->Error();
    GameHarness::SetUp();
  }
  void TearDown() override {
    if (ctx_ && ctx_->Ok()) GameHarness::TearDown();
    ctx_.reset();
  }
  std::unique_ptr<gfx::Device> CreateDevice(TDravoScreen& s) override {
    gfx::PresentParams p;
    p.Width = s.Width;
    p.Height = s.Height;
    std::string error;
    auto dev = gfx::CreateGLDeviceOnCurrentContext(p, error);
    EXPECT_TRUE(dev) << error;
    gl_ = dev.get();
    return dev;
  }
  // One game frame whose back buffer is read before it is presented.
  void Picture(const std::string& name) {
    form->Timer->Delta = 1.0f / 60;
    game->Update(1.0f / 60);
    Engine->BeginScene();
    Engine->Frame(1.0f / 60);
    ASSERT_TRUE(gl_->ReadBackBuffer(pixels_, w_, h_));
    Engine->EndScene();
    std::vector<uint8_t> rgb;
    for (uint32_t p : pixels_) {
      rgb.push_back(uint8_t(p >> 16));
      rgb.push_back(uint8_t(p >> 8));
      rgb.push_back(uint8_t(p));
    }
    const char* env = std::getenv("TARN_SHOT_DIR");
    std::filesystem::path dir =
        env ? std::filesystem::path(env) : std::filesystem::temp_directory_path() / "tarn-shots";
    std::filesystem::create_directories(dir);
    stbi_write_png((dir / (name + ".png")).string().c_str(), w_, h_, 3, rgb.data(), w_ * 3);
  }
  RGB At(int x, int y) const {
    uint32_t p = pixels_[size_t(y) * size_t(w_) + size_t(x)];
    return {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
  }
  // Pixels in the box that look like the ship's white and red hull.
  int HullPixels(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        RGB c = At(x, y);
        bool white = c.r > 170 && c.g > 170 && c.b > 170;
        bool red = c.r > 150 && c.g < 90 && c.b < 90;
        n += white || red;
      }
    return n;
  }

  std::unique_ptr<tarn_test::GLContext> ctx_;
  gfx::Device* gl_ = nullptr;
  std::vector<uint32_t> pixels_;
  int w_ = 0, h_ = 0;
};

TEST_F(GameViewGLTest, LevelOneShowsTheShipOverTheScene) {
  Load("Maps\\Level1.map");
  ASSERT_TRUE(game->Running);
  Frames(90); // the camera settles into side view and the ship eases to its place
  Picture("Level1-side");
  ASSERT_EQ(w_, 800);
  // The ship sits in the middle of the picture, in front of a scene that is not black.
  EXPECT_GT(HullPixels(300, 220, 500, 380), 150);
  int lit = 0;
  for (int y = 0; y < h_; y += 10)
    for (int x = 0; x < w_; x += 10) {
      RGB c = At(x, y);
      lit += c.r + c.g + c.b > 60;
    }
  EXPECT_GT(lit, 800); // most of the 4800 probes see the sky, the ground or the level
}

} // namespace
