#pragma once
// The game harness on offscreen GL: the real game drawn by the GL device, its pictures read back
// and written out as PNG files for a person to look at (into TARN_SHOT_DIR, else tarn-shots in
// the temporary folder).
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/gl_device.h"
#include "tests/support/game_harness.h"
#include "tests/support/gl_context.h"

namespace tarn_test {
// ARGB pixels, top row first, as an RGB PNG in the shot folder; returns the file's path.
std::string SaveShot(const std::string& name, const std::vector<uint32_t>& pixels, int width,
                     int height);
} // namespace tarn_test

template <class Base = GameHarness> class GameOnGL : public Base {
protected:
  void SetUp() override {
    ctx_ = std::make_unique<tarn_test::GLContext>();
    TARN_REQUIRE_GL(*ctx_);
    Base::SetUp();
  }
  void TearDown() override {
    if (ctx_ && ctx_->Ok()) Base::TearDown();
    ctx_.reset();
  }
  std::unique_ptr<gfx::Device> CreateDevice(TDravoScreen& s) override {
    return tarn_test::MakeGLDevice(s, gl_);
  }
  // One engine frame of the scene as it stands, read back before it is presented.
  std::vector<uint32_t> ShootScene(float dt = 1.0f / 60) {
    std::vector<uint32_t> pixels;
    Engine->BeginScene();
    Engine->Frame(dt);
    EXPECT_TRUE(gl_->ReadBackBuffer(pixels, width_, height_));
    Engine->EndScene();
    return pixels;
  }
  std::string SaveShot(const std::string& name, const std::vector<uint32_t>& pixels) const {
    return tarn_test::SaveShot(name, pixels, width_, height_);
  }

  std::unique_ptr<tarn_test::GLContext> ctx_;
  gfx::Device* gl_ = nullptr;
  int width_ = 0, height_ = 0;
};
