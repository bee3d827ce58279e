// The map's "{?TEXTURE" sections.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/Vessa3DTexture.h"
#include "tests/fuzz/textures_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text =
      "{?TEXTURE\r\n" + std::string(reinterpret_cast<const char*>(data), size) + "\r\nEND}\r\n";
  TVessa3D_StaticTexture t;
  t.Screen = &FuzzScreen();
  try {
    t.LoadFromMapSection(text);
  } catch (const std::exception&) { // conversion errors: the map loader reports them
  }
  t.Release();
  return 0;
}
