// Effect files: compiled, then every pass applied to the null device and undone.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gfx/effect.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static gfx::NullDevice& device = *QuietNullDevice().release();
  std::string messages;
  auto effect = gfx::Effect::Compile(std::string(reinterpret_cast<const char*>(data), size), "f.fx",
                                     messages);
  if (!effect) return 0;
  int passes = effect->Begin(device);
  for (int p = -1; p <= passes; ++p)
    if (effect->BeginPass(p)) effect->EndPass();
  effect->End();
  return 0;
}
