/*
 * Brings up an EGL display and a GL context with no surface, then builds a GL device on whatever
 * context is current. The GLContext constructor stops at the first step that fails, leaving ok_
 * false and the reason in error_. Each handle is stored as soon as it exists, so the destructor
 * can release a half-finished setup. A GLContext must therefore outlive the devices made on it.
 */
#include "tests/support/gl_context.h"

#include <epoxy/egl.h>

#include <cstdio>
#include <cstdlib>

#include "kit/DravoScreen.h"
#include "platform/gfx/gl_device.h"

namespace tarn_test {

std::unique_ptr<gfx::Device> MakeGLDevice(const TDravoScreen& screen, gfx::Device*& made) {
  gfx::PresentParams p;
  p.Width = screen.Width;
  p.Height = screen.Height;
  std::string error;
  auto dev = gfx::CreateGLDeviceOnCurrentContext(p, error);
  // Benchmarks share this file, so no test macros: the screen fails on a null device anyway.
  if (!dev) std::fprintf(stderr, "GL device: %s\n", error.c_str());
  // Non-owning, and null when creation failed.
  made = dev.get();
  return dev;
}

bool GLRequired() {
  const char* ci = std::getenv("CI");
  // Unset, empty, "false" and "0" mean no; other values, such as "true" or "1", mean yes.
  return ci && *ci && std::string(ci) != "false" && std::string(ci) != "0";
}

GLContext::GLContext() {
  EGLDisplay dpy = EGL_NO_DISPLAY;
  if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
    dpy = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (dpy == EGL_NO_DISPLAY) {
    error_ = "no surfaceless EGL display";
    return;
  }
  EGLint major = 0, minor = 0;
  if (!eglInitialize(dpy, &major, &minor)) {
    error_ = "eglInitialize failed";
    return;
  }
  // Set only once initialised, so the destructor never terminates a display that failed to start.
  display_ = dpy;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error_ = "no desktop GL through EGL";
    return;
  }
  // A surface type of 0 asks for no surface support; left out, EGL would demand window support.
  const EGLint configAttrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // Without a match, context creation is still tried with no config.
  if (!eglChooseConfig(dpy, configAttrs, &config, 1, &count) || count < 1) config = nullptr;
  const EGLint ctxAttrs[] = {EGL_CONTEXT_MAJOR_VERSION,
                             3,
                             EGL_CONTEXT_MINOR_VERSION,
                             3,
                             EGL_CONTEXT_OPENGL_PROFILE_MASK,
                             EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                             EGL_NONE};
  EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, ctxAttrs);
  if (ctx == EGL_NO_CONTEXT) {
    error_ = "no GL 3.3 core context";
    return;
  }
  context_ = ctx;
  if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
    error_ = "eglMakeCurrent failed";
    return;
  }
  ok_ = true;
}

GLContext::~GLContext() {
  if (!display_) return;
  auto dpy = static_cast<EGLDisplay>(display_);
  // Unbound first, because EGL puts off destroying a context that is still current.
  eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_) eglDestroyContext(dpy, static_cast<EGLContext>(context_));
  eglTerminate(dpy);
}

} // namespace tarn_test
