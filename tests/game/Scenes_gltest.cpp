// The scenes around the game drawn by the real game on offscreen GL: the intro and the success
// screen must move (a flight, not a still picture) and play a song of their own.
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DMapProperties.h"
#include "game/TarnMenu.h"
#include "tests/support/game_gl.h"

namespace {

constexpr float kDt = 1.0f / 60;

class ScenesGLTest : public GameOnGL<> {
protected:
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    GameOnGL::SetUp();
  }
  // Runs to the given second of the scene and keeps that frame (the back buffer holds it after
  // the present).
  std::vector<uint32_t> At(float seconds) {
    while (elapsed_ < seconds - kDt / 2) {
      Frame(kDt);
      elapsed_ += kDt;
    }
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(gl_->ReadBackBuffer(pixels, width_, height_));
    return pixels;
  }
  // The share of pixels that changed by more than a small step in any channel.
  static double Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      int d = 0;
      for (int s = 0; s < 24; s += 8)
        d = std::max(d, std::abs(int(a[i] >> s & 0xFF) - int(b[i] >> s & 0xFF)));
      n += d > 24;
    }
    return double(n) / double(a.size());
  }
  void ExpectASong(const std::string& scene) {
    const std::string song = Engine->MapProperties->MapMusic;
    EXPECT_FALSE(song.empty()) << scene << " is silent";
    std::string file = song;
    std::replace(file.begin(), file.end(), '\\', '/');
    EXPECT_TRUE(std::filesystem::is_regular_file(Folder() / file)) << scene << ": " << song;
  }

  float elapsed_ = 0;
};

TEST_F(ScenesGLTest, TheIntroIsAFlightWithItsTitleAndASong) {
  ASSERT_TRUE(form->IntroActive);
  ExpectASong("the intro");
  auto early = At(2), late = At(14);
  SaveShot("intro-2s", early);
  SaveShot("intro-14s", late);
  EXPECT_NE(Window("IntroTitle"), nullptr) << "no title over the intro";
  double share = Changed(early, late);
  std::cout << "intro: " << share * 100 << " % of the pixels change from 2 s to 14 s\n";
  EXPECT_GT(share, 0.25) << "the intro stands still";
  // It still ends by itself, in the main menu, its title gone with it.
  At(16.5f);
  EXPECT_FALSE(form->IntroActive);
  EXPECT_EQ(Window("IntroTitle"), nullptr);
}

TEST_F(ScenesGLTest, TheSuccessScreenMovesAndHasItsSong) {
  Load("Maps\\Success.map", false);
  game->Menu->Show(10, "");
  ExpectASong("the success screen");
  auto first = At(1), second = At(4.5f);
  SaveShot("success-1s", first);
  SaveShot("success-4.5s", second);
  double share = Changed(first, second);
  std::cout << "success: " << share * 100 << " % of the pixels change in 3.5 s\n";
  EXPECT_GT(share, 0.01) << "the success screen stands still";
}

} // namespace
