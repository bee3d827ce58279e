// The game on offscreen GL: a level started as the game starts it, seen from the game's own
// camera, with the ship over the scene. The picture is written out for a person to look at.
#include <cstdlib>
#include <filesystem>

#include "tests/support/game_gl.h"

namespace {

struct RGB {
  int r, g, b;
};

class GameViewGLTest : public GameOnGL<> {
protected:
  // One game frame whose back buffer is read before it is presented, and written out.
  void Picture(const std::string& name) {
    form->Timer->Delta = 1.0f / 60;
    game->Update(1.0f / 60);
    pixels_ = ShootScene();
    SaveShot(name, pixels_);
  }
  RGB At(int x, int y) const {
    uint32_t p = pixels_[size_t(y) * size_t(width_) + size_t(x)];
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

  std::vector<uint32_t> pixels_;
};

TEST_F(GameViewGLTest, LevelOneShowsTheShipOverTheScene) {
  Load("Maps\\Level1.map");
  ASSERT_TRUE(game->Running);
  Frames(90); // the camera settles into side view and the ship eases to its place
  Picture("Level1-side");
  ASSERT_EQ(width_, 800);
  // The ship sits in the middle of the picture, in front of a scene that is not black.
  EXPECT_GT(HullPixels(300, 220, 500, 380), 150);
  int lit = 0;
  for (int y = 0; y < height_; y += 10)
    for (int x = 0; x < width_; x += 10) {
      RGB c = At(x, y);
      lit += c.r + c.g + c.b > 60;
    }
  EXPECT_GT(lit, 800); // most of the 4800 probes see the sky, the ground or the level
}

} // namespace
