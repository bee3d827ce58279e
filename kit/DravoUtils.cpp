#include "kit/DravoUtils.h"

#include <cmath>

int32_t RoundHalfAway(long double x) {
  long double v = x >= 0 ? (x + 0.5L) * 10000.0L : (x - 0.5L) * 10000.0L;
  // Nearest with ties to even, as the processor rounds by default.
  long double r = std::nearbyintl(v);
  return int32_t(std::trunc(r / 10000.0L));
}

void SetTexturePixel(gfx::Device* device, gfx::TextureId texture, int32_t x, int32_t y, uint8_t r,
                     uint8_t g, uint8_t b, uint8_t a) {
  if (!device) return;
  gfx::TextureDesc desc;
  if (!device->TextureInfo(texture, desc)) return;
  // Map files feed this: a texel outside the level is ignored rather than written past it.
  if (x < 0 || y < 0 || x >= desc.Width || y >= desc.Height) return;
  gfx::LockedRect rect;
  if (!device->LockTexture(texture, 0, rect) || !rect.Bits) return;
  uint8_t* p = rect.Bits + size_t(y) * size_t(rect.Pitch);
  switch (desc.Fmt) {
  case gfx::Format::RGB888:
    p += size_t(x) * 3;
    p[0] = b, p[1] = g, p[2] = r;
    break;
  case gfx::Format::ARGB8888:
  case gfx::Format::XRGB8888: // the fourth byte receives A here too
    p += size_t(x) * 4;
    p[0] = b, p[1] = g, p[2] = r, p[3] = a;
    break;
  case gfx::Format::RGB565: {
    uint16_t w = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    p += size_t(x) * 2;
    p[0] = uint8_t(w), p[1] = uint8_t(w >> 8);
    break;
  }
  case gfx::Format::ARGB4444: {
    uint16_t w = uint16_t((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
    p += size_t(x) * 2;
    p[0] = uint8_t(w), p[1] = uint8_t(w >> 8);
    break;
  }
  default:
    break;
  }
  device->UnlockTexture(texture, 0);
}

std::string GetDirectXVersion() {
  return "0.0";
}

uint32_t ColorToARGB(uint32_t color) {
  if (color > 0xFFFFFF) return color;
  return 0xFF000000u | (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

uint32_t ColorToRGB(uint32_t color) {
  if (!(color & 0x80000000u)) return color;
  // The classic desktop scheme, by system colour index (values as the toolkit stores them,
  // red in the low byte).
  static const uint32_t system[] = {
      0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
      0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0,
      0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
      0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};
  uint32_t index = color & 0xFF;
  return index < sizeof(system) / sizeof(system[0]) ? system[index] : 0;
}

uint32_t ColorToARGBAlpha(uint32_t color, uint8_t alpha) {
  uint32_t c = ColorToRGB(color);
  return uint32_t(alpha) << 24 | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

uint32_t MakeARGB(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}
