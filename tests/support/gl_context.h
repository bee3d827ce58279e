#pragma once
// An offscreen GL 3.3 core context for pixel tests: EGL on Mesa's surfaceless platform, so no
// display is needed.
#include <string>

namespace tarn_test {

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
