#pragma once
// Kit helpers: rounding, the pixel writer, the platform version line of the log, and the
// colour packers the screen and the other kit units share.
#include <cstdint>
#include <string>

#include "platform/gfx/device.h"

// Rounds half away from zero; a value within 0.00005 below a half counts as the half.
int32_t RoundHalfAway(long double x);

// Writes one texel into level 0 of a texture in its format (R8G8B8, A8R8G8B8, X8R8G8B8,
// R5G6B5, A4R4G4B4; other formats are left alone). Locks the level for this one texel.
// Coordinates outside level 0 write nothing.
void SetTexturePixel(gfx::Device* device, gfx::TextureId texture, int32_t x, int32_t y, uint8_t r,
                     uint8_t g, uint8_t b, uint8_t a);

// The version text the start-up log shows after "DirectX version: ". There is no registry
// here, so the key counts as missing: "0.0".
std::string GetDirectXVersion();

// A toolkit colour (red in the low byte) made opaque ARGB; values above $FFFFFF are taken as
// ARGB already and returned unchanged.
uint32_t ColorToARGB(uint32_t color);
// A toolkit colour (system colours resolved) with the given alpha, as ARGB.
uint32_t ColorToARGBAlpha(uint32_t color, uint8_t alpha);
// A shl 24 or R shl 16 or G shl 8 or B.
uint32_t MakeARGB(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// The toolkit's colour resolver: system colours (high bit set) become their RGB value.
uint32_t ColorToRGB(uint32_t color);
