// The effect kinds drawn on offscreen GL by the real game and engine: one frame of each kind,
// additive quads and ribbons, must show something and raise no GL error. TARN_FX_IMAGES names
// a folder to write each frame to as a PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "engine/Vessa3DCamera.h"
#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DLog.h"
#include "game/Main.h"
#include "platform/app/msgbox.h"
#include "platform/gfx/gl_device.h"
#include "tests/support/gl_context.h"

namespace {

class EffectsGLTest : public ::testing::Test {
protected:
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    ctx_ = std::make_unique<tarn_test::GLContext>();
    if (!ctx_->Ok()) GTEST_SKIP() << "no offscreen GL: " << ctx_->Error();
    TDravoScreen::SetDeviceFactory([this](TDravoScreen& s) {
      gfx::PresentParams p;
      p.Width = s.Width;
      p.Height = s.Height;
      std::string error;
      auto dev = gfx::CreateGLDeviceOnCurrentContext(p, error);
      EXPECT_TRUE(dev) << error;
      gl_ = dev.get();
      return dev;
    });
    app::SetMessageBoxSink([](const app::MessageBoxRequest&) { return app::MsgResult::Ok; });
    log_ = std::make_unique<TVessa3DLogForm>(nullptr);
    Vessa3DLogForm = log_.get();
    form_ = new TMainForm(nullptr);
    form_->DataFolder = TARN_DATA;
    MainForm = form_;
    form_->FormShow();
    ASSERT_NE(gl_, nullptr);
    Engine->Clear(); // the intro's scene goes: the effects alone on black
    Engine->Camera->Position = MakeVec3(0, 0, 0);
    Engine->Camera->Rotation = MakeVec3(0, 0, 0);
    form_->Game->Detail = 2;
  }
  void TearDown() override {
    if (form_) {
      form_->Game->Effects->Clear();
      if (Engine && Engine->Initialized) Engine->Clear();
      delete form_;
    }
    MainForm = nullptr;
    Vessa3DLogForm = nullptr;
    log_.reset();
    TDravoScreen::SetDeviceFactory(nullptr);
    ctx_.reset();
  }

  // One game and engine frame; the back buffer is read before the present.
  bool Frame(float dt) {
    form_->Game->Effects->Update(dt);
    Engine->BeginScene();
    Engine->Frame(dt);
    int w = 0, h = 0;
    bool ok = gl_->ReadBackBuffer(pixels_, w, h);
    Engine->EndScene();
    width_ = w;
    height_ = h;
    return ok;
  }
  int Lit() const {
    int n = 0;
    for (uint32_t p : pixels_) n += (p & 0xFFFFFF) != 0;
    return n;
  }
  void Save(const std::string& name) const {
    const char* dir = std::getenv("TARN_FX_IMAGES");
    if (!dir) return;
    std::filesystem::create_directories(dir);
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels_.size() * 3);
    for (uint32_t p : pixels_) {
      rgb.push_back(uint8_t(p >> 16));
      rgb.push_back(uint8_t(p >> 8));
      rgb.push_back(uint8_t(p));
    }
    // The back buffer is read bottom row first.
    stbi_flip_vertically_on_write(1);
    stbi_write_png((std::filesystem::path(dir) / (name + ".png")).c_str(), width_, height_, 3,
                   rgb.data(), width_ * 3);
  }

  std::unique_ptr<tarn_test::GLContext> ctx_;
  gfx::Device* gl_ = nullptr;
  std::unique_ptr<TVessa3DLogForm> log_;
  TMainForm* form_ = nullptr;
  std::vector<uint32_t> pixels_;
  int width_ = 0, height_ = 0;
};

TEST_F(EffectsGLTest, EveryKindShowsOnScreen) {
  struct Case {
    const char* Name;
    std::function<void(TTARN_EffectList&)> Start;
    float Time; // how long it runs before the frame that is looked at
  };
  const TVec3 at = MakeVec3(0, 0, 600);
  const TVec3 colour = MakeVec3(255, 128, 64);
  const TVec3 one = MakeVec3(1, 1, 1);
  int32_t trail = -1;
  const std::vector<Case> cases = {
      {"0-explosion", [&](TTARN_EffectList& l) { l.SpawnEffect(0, at, colour, one); }, 0.15f},
      {"1-laser-explosion", [&](TTARN_EffectList& l) { l.SpawnEffect(1, at, colour, one); }, 0.1f},
      {"2-debris", [&](TTARN_EffectList& l) { l.SpawnEffect(2, at, colour, one); }, 0.4f},
      {"3-pickup-explosion", [&](TTARN_EffectList& l) { l.SpawnEffect(3, at, colour, one); },
       0.15f},
      {"4-boss-explosion",
       [&](TTARN_EffectList& l) { l.SpawnEffect(4, MakeVec3(0, 0, 1500), colour, one); }, 0.3f},
      {"6-bomb-ring", [&](TTARN_EffectList& l) { l.SpawnEffect(6, at, colour, one); }, 0.3f},
      {"7-flash", [&](TTARN_EffectList& l) { l.SpawnEffect(7, at, colour, one); }, 0.05f},
      {"8-pickup-spawn", [&](TTARN_EffectList& l) { l.SpawnEffect(8, at, colour, one); }, 0.1f},
      {"trail",
       [&](TTARN_EffectList& l) { trail = l.AddTrail(MakeVec3(-200, 0, 600), colour, one); }, 0.5f},
  };
  TTARN_EffectList& list = *form_->Game->Effects;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    list.Clear();
    c.Start(list);
    ASSERT_FALSE(list.Items.empty());
    const float dt = 1.0f / 60;
    for (float t = 0; t < c.Time; t += dt) {
      if (trail != -1) list.MoveTrail(trail, MakeVec3(-200 + t * 800, 40 * t, 600));
      ASSERT_TRUE(Frame(dt)) << "GL error";
    }
    ASSERT_TRUE(Frame(dt)) << "GL error";
    Save(c.Name);
    EXPECT_GT(Lit(), 200) << "black frame";
    trail = -1;
  }
}

} // namespace
