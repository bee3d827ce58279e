#pragma once
// The GL 3.3 core back end: the state shadow plus what reaches GL. The back buffer is the
// window's own framebuffer when their sizes match, else a framebuffer object of the chosen size
// (its colour a texture), drawn scaled into the window at present.
#include <memory>
#include <string>

#include "platform/gfx/device.h"

struct SDL_Window;

namespace gfx {

// Creates a GL context on the window; null and an explanation on failure.
std::unique_ptr<Device> CreateGLDevice(SDL_Window* window, const PresentParams& params,
                                       std::string& error);

// Draws with the GL 3.3 core context current on this thread (offscreen use); the context stays
// the caller's and must outlive the device. Present only flushes.
std::unique_ptr<Device> CreateGLDeviceOnCurrentContext(const PresentParams& params,
                                                       std::string& error);

} // namespace gfx
