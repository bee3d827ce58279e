#pragma once
// A screen on the null device for the texture fuzz targets.
#include <memory>

#include "kit/DravoScreen.h"
#include "platform/gfx/null_device.h"
#include "tests/fuzz/fuzz_support.h"

inline TDravoScreen& FuzzScreen() {
  static TDravoScreen* screen = [] {
    UseQuietNullDevice();
    auto* s = new TDravoScreen(nullptr);
    s->CreateDevice();
    return s;
  }();
  return *screen;
}
