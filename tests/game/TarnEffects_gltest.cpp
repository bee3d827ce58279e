// The effect kinds drawn on offscreen GL by the real game and engine: one frame of each kind,
// additive quads and ribbons, must show something and raise no GL error. TARN_FX_IMAGES names
// a folder to write each frame to as a PNG.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Vessa3DCamera.h"
#include "tests/support/game_gl.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// The game on GL, on a plain map without a ship: the effects alone on black, the camera placed
// as the game places it in side view (or top-down for the bomb ring).
class EffectsGLTest : public GameOnGL<> {
protected:
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    GameOnGL::SetUp();
    if (!gl_) return; // no GL: skipped or failed already
    WriteMarkerMap("Maps/Empty.map", {});
    Load("Maps\\Empty.map", false);
    game->Detail = 2;
  }
  void SideView() {
    Engine->Camera->Position = MakeVec3(0, 0, -250);
    Engine->Camera->Rotation = MakeVec3(0, 0, 0);
  }
  void TopDownView() {
    Engine->Camera->Position = MakeVec3(0, 250, 0);
    Engine->Camera->Rotation = MakeVec3(-kPi / 2, kPi / 2, -kPi);
  }
  // One frame of the effects and the window; the GL back buffer keeps it after the present.
  bool EffectsFrame(float dt) {
    game->Effects->Update(dt); // no level runs, so the game leaves its effects alone
    Frame(dt);
    return gl_->ReadBackBuffer(pixels_, width_, height_);
  }
  int Lit() const {
    int n = 0;
    for (uint32_t p : pixels_) n += (p & 0xFFFFFF) != 0;
    return n;
  }
  // Summed colour channels of the frame.
  void Sum(int64_t& r, int64_t& g, int64_t& b) const {
    r = g = b = 0;
    for (uint32_t p : pixels_) {
      r += p >> 16 & 0xFF;
      g += p >> 8 & 0xFF;
      b += p & 0xFF;
    }
  }
  void Save(const std::string& name) const {
    if (std::getenv("TARN_FX_IMAGES")) SaveShot(name, pixels_);
  }

  std::vector<uint32_t> pixels_;
};

TEST_F(EffectsGLTest, EveryKindShowsOnScreen) {
  constexpr int kTrail = -1;
  enum Tint { Any, Warm, Blue, Green };
  struct Case {
    const char* Name;
    int Kind;
    bool TopDown;
    float Time; // seconds it runs before the frame that is looked at
    int MinLit; // pixels that must not be black
    Tint Look;
  };
  const Case cases[] = {
      {"0-explosion", 0, false, 0.15f, 2000, Warm},
      {"1-laser-explosion", 1, false, 0.1f, 40, Warm},
      {"2-debris", 2, false, 1.0f, 300, Warm},
      {"3-pickup-explosion", 3, false, 0.15f, 2000, Blue},
      {"4-boss-explosion", 4, false, 0.3f, 2000, Green},
      {"6-bomb-ring-top-down", 6, true, 0.3f, 2000, Any},
      {"6-bomb-ring-side", 6, false, 0.3f, 2000, Any},
      {"7-flash", 7, false, 0.05f, 2000, Warm},
      {"8-pickup-spawn", 8, false, 0.1f, 2000, Any},
      {"trail", kTrail, false, 0.5f, 500, Warm},
  };
  const TVec3 colour = MakeVec3(255, 128, 64);
  TTARN_EffectList& list = *game->Effects;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    list.Clear();
    if (c.TopDown)
      TopDownView();
    else
      SideView();
    int32_t trail = -1;
    if (c.Kind == kTrail)
      trail = list.AddTrail(MakeVec3(-150, 0, 0), colour, colour);
    else
      list.SpawnEffect(uint8_t(c.Kind), MakeVec3(0, 0, 0), colour, MakeVec3(1, 1, 1));
    const float dt = 1.0f / 60;
    for (float t = 0; t < c.Time; t += dt) {
      list.MoveTrail(trail, MakeVec3(-150 + t * 600, 30 * std::sin(t * 12), 0));
      ASSERT_TRUE(EffectsFrame(dt)) << "GL error";
    }
    ASSERT_TRUE(EffectsFrame(dt)) << "GL error";
    Save(c.Name);
    EXPECT_GE(Lit(), c.MinLit) << "all but black";
    int64_t r = 0, g = 0, b = 0;
    Sum(r, g, b);
    switch (c.Look) {
    case Warm:
      EXPECT_GT(r, 2 * b);
      break;
    case Blue:
      EXPECT_GT(b, 2 * r);
      break;
    case Green:
      EXPECT_GT(g, b);
      break;
    case Any:
      break;
    }
  }
}

} // namespace
