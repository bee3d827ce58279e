/*
 * Provides a screen on a null device without starting an engine, along with functions that read
 * fixture files and build map section text. The device factory is shared by all screens, so a
 * NullScreen replaces the one installed before it and leaves none behind when destroyed.
 */
#pragma once
// A screen on the recording null device, and small helpers for the scene tests.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "kit/DravoScreen.h"
#include "platform/gfx/null_device.h"

struct NullScreen {
  NullScreen() {
    TDravoScreen::SetDeviceFactory([this](TDravoScreen&) {
      auto dev = std::make_unique<gfx::NullDevice>();
      device = dev.get();
      return dev;
    });
    screen = std::make_unique<TDravoScreen>(nullptr);
    screen->CreateDevice();
  }
  ~NullScreen() {
    screen.reset();
    TDravoScreen::SetDeviceFactory(nullptr);
  }
  TDravoScreen* get() { return screen.get(); }

  // The index counts in units of T: Read<float>(id, 3) copies bytes 12 to 15.
  template <typename T> T Read(gfx::BufferId id, int index) {
    T v;
    uint8_t* p = device->LockVertexBuffer(id, 0, 0, false);
    std::memcpy(&v, p + size_t(index) * sizeof(T), sizeof(T));
    device->UnlockVertexBuffer(id);
    return v;
  }

  std::unique_ptr<TDravoScreen> screen;
  gfx::NullDevice* device = nullptr;
};

inline std::string SceneFixturePath(const std::string& name) {
  return std::string(TARN_FIXTURES) + "/scene/" + name;
}

inline std::string ReadSceneFixture(const std::string& name) {
  // Binary mode keeps CR LF pairs intact. A file that cannot be opened gives an empty string.
  std::ifstream f(SceneFixturePath(name), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Lines joined with CR LF, as the map loader hands a section over.
inline std::string Section(std::initializer_list<const char*> lines) {
  std::string s;
  // The last line gets its CR LF too.
  for (const char* l : lines) s += std::string(l) + "\r\n";
  return s;
}
