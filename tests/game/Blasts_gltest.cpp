// The big blasts as a player sees them, drawn by the real game on offscreen GL: the theepot
// bomb and a boss's death must not white the screen out. Over the 2.5 s after each one the
// frame's mean stays readable and the money on the HUD keeps its contrast. The brightest frame
// of each is written out (see game_gl.h) to be looked at.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "engine/Vessa3DMeshInfo.h"
#include "tests/support/game_gl.h"

namespace {

constexpr float kDt = 1.0f / 60;
constexpr int kBlastFrames = 150; // 2.5 s

struct Look {
  double Mean = 0;        // mean grey of the whole frame, 0..1
  double HudContrast = 0; // the money label's text over its background, 0..255
};

class BlastsGLTest : public GameOnGL<> {
protected:
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    GameOnGL::SetUp();
  }
  // One frame of the game; the GL back buffer keeps it after the present.
  Look Shoot() {
    game->Player->Health = 100; // alive through the blast, as the HUD shows it
    Frame(kDt);
    EXPECT_TRUE(gl_->ReadBackBuffer(pixels_, width_, height_));
    Look l;
    if (pixels_.empty()) return l;
    double sum = 0;
    for (uint32_t p : pixels_) sum += Grey(p);
    l.Mean = sum / double(pixels_.size()) / 255;
    // The money label's box (40..60 % across, 1..6 % down): its brightest strokes against
    // the middle of the box.
    std::vector<int> box;
    for (int y = height_ / 100; y < height_ * 6 / 100; ++y)
      for (int x = width_ * 40 / 100; x < width_ * 60 / 100; ++x)
        box.push_back(Grey(pixels_[size_t(y) * size_t(width_) + size_t(x)]));
    std::sort(box.begin(), box.end());
    l.HudContrast = box[box.size() * 99 / 100] - box[box.size() / 2];
    return l;
  }
  static int Grey(uint32_t p) { return ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3; }

  // The 2.5 s after the blast: the brightest frame's mean and the lowest HUD contrast.
  void Watch(const std::string& name, const Look& before) {
    Look worst{0, 1e9};
    std::vector<uint32_t> brightest;
    for (int i = 0; i < kBlastFrames; ++i) {
      Look l = Shoot();
      if (l.Mean > worst.Mean) brightest = pixels_;
      worst.Mean = std::max(worst.Mean, l.Mean);
      worst.HudContrast = std::min(worst.HudContrast, l.HudContrast);
    }
    SaveShot(name, brightest);
    std::cout << name << ": mean " << before.Mean << " before, at most " << worst.Mean
              << "; HUD contrast " << before.HudContrast << " before, at least "
              << worst.HudContrast << "\n";
    EXPECT_LT(worst.Mean, 0.6) << name << " whites the screen out";
    EXPECT_GT(worst.HudContrast, 50) << name << " hides the HUD";
  }

  std::vector<uint32_t> pixels_;
};

TEST_F(BlastsGLTest, TheBombLeavesTheScreenReadable) {
  constexpr uint8_t kTopDown = 0, kSide = 1;
  struct Case {
    const char* Name;
    const char* Map;
    float CameraX; // where the bomb is dropped; the level's markers pick the view there
    uint8_t View;
    int Detail;
  };
  const Case cases[] = {{"bomb-level1-side", "Maps\\Level1.map", 0, kSide, 2},
                        {"bomb-level1-top-down", "Maps\\Level1.map", 8200, kTopDown, 2},
                        {"bomb-level2-top-down", "Maps\\Level2.map", 0, kTopDown, 0},
                        {"bomb-level3-side", "Maps\\Level3.map", 0, kSide, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(c.Map);
    ASSERT_TRUE(game->Running);
    game->Detail = c.Detail;
    if (c.CameraX > 0) SetCameraX(c.CameraX);
    ASSERT_TRUE(RunUntil([&] { return game->ViewMode == c.View; }, 600, kDt)) << "wrong view";
    Frames(60);
    Look before = Shoot();
    game->Player->Items[-1].Count = 1;
    sounds.clear();
    game->Player->DropBomb();
    // The bomb flies ahead and bursts: its ring starts with the pickup burst's sound.
    ASSERT_TRUE(
        RunUntil([&] { return Played("pickupspawn") > 0 || Played("explosion") > 0; }, 300, kDt));
    Watch(c.Name, before);
  }
}

TEST_F(BlastsGLTest, ABossDeathLeavesTheScreenReadable) {
  struct Case {
    const char* Map;
    const char* Boss; // part of its meshes' path
    uint8_t View;
    float Ahead;
  };
  const Case cases[] = {{"Maps\\Level1.map", "BossUfo", 0, 400},
                        {"Maps\\Level2.map", "BossUBoot", 0, 300},
                        {"Maps\\Level3.map", "BossRobot", 1, 160}};
  for (const Case& c : cases) {
    const std::string name = std::string("boss-death-") + c.Boss;
    SCOPED_TRACE(name);
    Load(c.Map);
    ASSERT_TRUE(game->Running);
    game->Detail = 2;
    TDefaultEnemy* boss = nullptr;
    for (auto& e : game->Enemies->Items)
      if (e->Mesh() && e->Mesh()->MeshFile.find(c.Boss) != std::string::npos) boss = e.get();
    ASSERT_NE(boss, nullptr) << c.Map << " holds no " << c.Boss;
    SetCameraX(boss->Mesh()->Pos.x - c.Ahead);
    if (game->ViewMode != c.View) game->SetViewMode(c.View);
    ASSERT_TRUE(RunUntil([&] { return boss->Active; }, 64 * 12, kDt));
    Frames(60);
    Look before = Shoot();
    sounds.clear();
    ASSERT_TRUE(RunUntil(
        [&] {
          for (auto& e : game->Enemies->Items)
            if (e.get() == boss && e->Active) e->Damage(100000);
          return Played("snd_bossexplosion") > 0;
        },
        64 * 20, kDt));
    Watch(name, before);
  }
}

} // namespace
