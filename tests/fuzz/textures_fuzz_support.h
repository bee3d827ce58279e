#pragma once
// A screen on the null device for the texture fuzz targets.
#include <memory>

#include "kit/DravoScreen.h"
#include "platform/gfx/null_device.h"

inline TDravoScreen& FuzzScreen() {
  static TDravoScreen* screen = [] {
    TDravoScreen::SetDeviceFactory(
        [](TDravoScreen&) { return std::make_unique<gfx::NullDevice>(); });
    auto* s = new TDravoScreen(nullptr);
    s->CreateDevice();
    return s;
  }();
  return *screen;
}
