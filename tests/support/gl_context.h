#pragma once
// An offscreen GL 3.3 core context for pixel tests: EGL on Mesa's surfaceless platform, so no
// display is needed.
#include <memory>
#include <string>

#include <gtest/gtest.h>

class TDravoScreen;
namespace gfx {
class Device;
}

namespace tarn_test {

// A GL device on the current context at the screen's size, for a screen's device factory; made
// points at it afterwards.
std::unique_ptr<gfx::Device> MakeGLDevice(const TDravoScreen& screen, gfx::Device*& made);

// Under CI (CI=true) a missing context fails the pixel tests: skipped, they would let a run
// pass with no check of the GL layer at all. Elsewhere they are skipped.
bool GLRequired();

class GLContext {
public:
  GLContext();
  ~GLContext();
  GLContext(const GLContext&) = delete;
  GLContext& operator=(const GLContext&) = delete;

  // True when the context exists and is current; Error() says why not.
  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }

private:
  void* display_ = nullptr;
  void* context_ = nullptr;
  bool ok_ = false;
  std::string error_;
};

} // namespace tarn_test

// In a test body or SetUp: skips (or, under CI, fails) when ctx has no context.
#define TARN_REQUIRE_GL(ctx)                                                                       \
  do {                                                                                             \
    if (!(ctx).Ok()) {                                                                             \
      if (tarn_test::GLRequired()) GTEST_FAIL() << "no offscreen GL under CI: " << (ctx).Error();  \
      GTEST_SKIP() << "no offscreen GL: " << (ctx).Error();                                        \
    }                                                                                              \
  } while (0)
