// Image decoding (the DDS reader, and stb_image behind it) and texture creation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gfx/image.h"
#include "platform/gfx/null_device.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static gfx::NullDevice& device = *QuietNullDevice().release();
  gfx::Image image;
  std::string error;
  if (!gfx::DecodeImage(data, size, image, error)) return 0;
  if (image.Width * image.Height > 1 << 20) return 0; // decoded fine; spare the device
  gfx::TextureOptions opt;
  opt.PadPowerOfTwo = size & 1;
  gfx::TextureId id = gfx::CreateTextureFromImage(device, image, opt, "fuzz", error);
  if (id) device.ReleaseTexture(id);
  return 0;
}
