#pragma once
// The GL 3.3 core back end: the state shadow plus what reaches GL. The back buffer is a
// framebuffer object of the chosen size, scaled into the window at present.
#include <memory>
#include <string>

#include "platform/gfx/device.h"

struct SDL_Window;

namespace gfx {

// Creates a GL context on the window; null and an explanation on failure.
std::unique_ptr<Device> CreateGLDevice(SDL_Window* window, const PresentParams& params,
                                       std::string& error);

} // namespace gfx
