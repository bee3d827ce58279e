#include "kit/DravoUtils.h"

uint32_t MakeARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// There is no registry here; the key is as good as missing.
std::string GetDirectXVersion() {
  return "0.0";
}
