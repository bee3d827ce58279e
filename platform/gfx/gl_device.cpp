#include "platform/gfx/gl_device.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstring>

#include "platform/gfx/device_state.h"

namespace gfx {
namespace {

class GLDevice : public DeviceState {
public:
  GLDevice(SDL_Window* window, SDL_GLContext ctx) : window_(window), ctx_(ctx) {}
  ~GLDevice() override {
    MakeCurrent();
    DestroyTargets();
    SDL_GL_DeleteContext(ctx_);
  }

  bool Start(const PresentParams& params) {
    params_ = params;
    SDL_GL_SetSwapInterval(params.VSync ? 1 : 0);
    return MakeTargets();
  }

  std::string Name() const override { return "gl"; }
  DeviceStatus TestCooperativeLevel() override { return DeviceStatus::Ok; }

  bool Reset(const PresentParams& params) override {
    DestroyTargets();
    ResetStates();
    return Start(params);
  }

  bool BeginScene() override {
    if (inScene_) return false;
    MakeCurrent();
    inScene_ = true;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, params_.Width, params_.Height);
    return true;
  }
  bool EndScene() override {
    if (!inScene_) return false;
    inScene_ = false;
    return true;
  }

  bool Present() override {
    MakeCurrent();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBlitFramebuffer(0, 0, params_.Width, params_.Height, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    SDL_GL_SwapWindow(window_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return true;
  }

  void Clear(bool target, bool depth, uint32_t argb) override {
    MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    GLbitfield bits = 0;
    if (target) {
      glClearColor(((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f,
                   (argb & 255) / 255.0f, ((argb >> 24) & 255) / 255.0f);
      bits |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
      glDepthMask(GL_TRUE);
      glClearDepth(1.0);
      bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (bits) glClear(bits);
  }

  void DrawPrimitive(Primitive, int, int) override {}
  void DrawPrimitiveUP(Primitive, int, const void*, int) override {}

  bool ReadBackBuffer(std::vector<uint32_t>& pixels, int& width, int& height) override {
    width = params_.Width;
    height = params_.Height;
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rgba.data());
    pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) // GL rows go bottom-up
      std::memcpy(&pixels[size_t(y) * size_t(width)],
                  &rgba[size_t(height - 1 - y) * size_t(width) * 4], size_t(width) * 4);
    return true;
  }

private:
  // Other windows (the log window's renderer) may have taken the calling thread's context.
  void MakeCurrent() {
    if (SDL_GL_GetCurrentContext() != ctx_) SDL_GL_MakeCurrent(window_, ctx_);
  }
  bool MakeTargets() {
    glGenFramebuffers(1, &fbo_);
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, params_.Width, params_.Height, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, params_.Width, params_.Height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  void DestroyTargets() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteTextures(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    fbo_ = color_ = depth_ = 0;
  }

  SDL_Window* window_;
  SDL_GLContext ctx_;
  GLuint fbo_ = 0, color_ = 0, depth_ = 0;
  bool inScene_ = false;
};

} // namespace

std::unique_ptr<Device> CreateGLDevice(SDL_Window* window, const PresentParams& params,
                                       std::string& error) {
  if (!window) {
    error = "no window";
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GLContext ctx = SDL_GL_CreateContext(window);
  if (!ctx) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(window, ctx);
  auto dev = std::make_unique<GLDevice>(window, ctx);
  if (!dev->Start(params)) {
    error = "the back buffer could not be created";
    return nullptr;
  }
  return dev;
}

} // namespace gfx
