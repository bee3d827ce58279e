// The font loader's inputs: a face name, the characters, a size and flags, rasterised into an
// atlas and measured.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Vessa3DFont.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 512) return 0;
  static bool quiet = [] {
    Vessa3DLogForm = new TVessa3DLogForm(nullptr);
    return true;
  }();
  (void)quiet;
  // size, flags, then the face name up to a zero byte and the characters after it.
  int32_t fontSize = int8_t(data[0]);
  int32_t flags = data[1];
  std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  size_t zero = rest.find('\0');
  std::string face = rest.substr(0, zero);
  std::string chars = zero == std::string::npos ? "ab" : rest.substr(zero + 1);
  TVessa3D_Font font;
  font.Load(face, chars, fontSize, flags);
  (void)font.TextWidth(chars + face, 3.5f);
  Vessa3DLogForm->Clear();
  return 0;
}
