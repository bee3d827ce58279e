// ".vtx" multi-texture files: read, animated, and bound through the texture manager.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/Vessa3DShader.h"
#include "engine/Vessa3DTextures.h"
#include "tests/fuzz/textures_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    // mkdtemp writes the folder's name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/tarn-vtx-fuzz-XXXXXX";
    return std::string(mkdtemp(tmpl)) + "/";
  }();
  {
    // The stream closes at the end of this block, which puts the bytes in the file before Load
    // reads it.
    std::ofstream f(dir + "f.vtx", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  TVessa3D_ShaderList shaders(dir);
  TVessa3D_Textures textures(dir);
  textures.Init(&FuzzScreen(), &shaders);
  int32_t i = textures.Add(tkMulti);
  auto* m = static_cast<TVessa3D_MultiTexture*>(textures.Get(i));
  m->Load(dir, "f.vtx", &FuzzScreen());
  // Stage and frame handles pointing anywhere, as a file's names may resolve to.
  for (size_t s = 0; s < m->Stages.size(); ++s) m->Stages[s].TextureIndex = int32_t(s) - 2;
  // Frames cycle through -1, 0 and 1, while stages count up from -2.
  for (size_t f = 0; f < m->Frames.size(); ++f) m->Frames[f].TextureIndex = int32_t(f % 3) - 1;
  textures.SetTexture(-1);
  // Four steps of 0.3 add up to 1.2, with the texture bound and unbound after each one.
  for (int k = 0; k < 4; ++k) {
    textures.Update(0.3f);
    textures.SetTextureAndLightmap(i, 0);
    textures.SetTexture(-1);
  }
  textures.Clear();
  return 0;
}
