// The map's "{?EMITTERS" sections, then a few frames of the emitters they make.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/Vessa3DParticles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text =
      "{?EMITTERS\r\n" + std::string(reinterpret_cast<const char*>(data), size) + "\r\nEND}\r\n";
  TVessa3D_ParticleEngine engine;
  try {
    engine.ReadEmitterSection(text);
  } catch (const std::exception&) { // conversion errors: the map loader reports them
  }
  for (auto& e : engine.Emitters)
    if (e->Capacity() > 5000) e->SetMaxParticles(5000); // keeps one run quick
  for (float dt : {0.0f, 0.016f, 0.1f, 1.0f}) engine.UpdateAll(dt);
  for (auto& e : engine.Emitters)
    for (int32_t i = 0; i < e->Capacity(); ++i) {
      int32_t n = e->Particles[size_t(i)].Next;
      if (n != -1 && (n < 0 || n >= e->Capacity() || n == i)) __builtin_trap();
    }
  engine.Clear();
  return 0;
}
