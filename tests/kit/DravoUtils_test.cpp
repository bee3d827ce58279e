// Kit utilities: rounding, the pixel writer on each format, the colour packers.
#include <gtest/gtest.h>

#include "kit/DravoUtils.h"
#include "platform/gfx/null_device.h"

TEST(DravoUtils, RoundHalfAway) {
  struct Case {
    long double x;
    int32_t want;
  } cases[] = {{2.5L, 3},   {-2.5L, -3}, {2.49996L, 3}, {2.4999L, 2}, {1.2L, 1},
               {-1.7L, -2}, {0.0L, 0},   {0.49995L, 1}, {-0.4L, 0},   {-0.49995L, -1}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfAway(c.x), c.want) << double(c.x);
}

TEST(DravoUtils, SetTexturePixelOnEachFormat) {
  struct Case {
    gfx::Format f;
    uint8_t r, g, b, a;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {gfx::Format::RGB888, 1, 2, 3, 4, {3, 2, 1}},
      {gfx::Format::ARGB8888, 1, 2, 3, 4, {3, 2, 1, 4}},
      {gfx::Format::XRGB8888, 1, 2, 3, 4, {3, 2, 1, 4}},
      {gfx::Format::RGB565, 255, 255, 255, 0, {0xFF, 0xFF}},
      {gfx::Format::ARGB4444, 255, 255, 255, 0, {0xFF, 0x0F}},
      {gfx::Format::ARGB1555, 255, 255, 255, 255, {0, 0}}, // not one of the five: untouched
  };
  for (const auto& c : cases) {
    gfx::NullDevice d;
    gfx::TextureId t = d.CreateTexture({4, 3, c.f, 0, false}, "t");
    SetTexturePixel(&d, t, 2, 1, c.r, c.g, c.b, c.a);
    const auto* level = d.TextureBytes(t, 0);
    ASSERT_TRUE(level);
    // Pixel (2, 1) of a 4-wide texture is pixel 6, counted in packed rows: byte 12 for RGB565,
    // byte 24 for ARGB8888. The expected bytes are in memory order, blue first.
    size_t at = size_t(1 * 4 * gfx::BytesPerPixel(c.f) + 2 * gfx::BytesPerPixel(c.f));
    for (size_t i = 0; i < c.bytes.size(); ++i)
      EXPECT_EQ((*level)[at + i], c.bytes[i]) << "format " << int(c.f) << " byte " << i;
    // Nothing else changed.
    size_t nonzero = 0;
    for (uint8_t v : *level) nonzero += v != 0;
    // Comparing counts of nonzero bytes relies on a new texture being all zero.
    size_t want = 0;
    for (uint8_t v : c.bytes) want += v != 0;
    EXPECT_EQ(nonzero, want);
  }
}

TEST(DravoUtils, SetTexturePixelOutsideLevelZeroWritesNothing) {
  gfx::NullDevice d;
  gfx::TextureId t = d.CreateTexture({4, 4, gfx::Format::ARGB8888, 1, false}, "t");
  for (auto [x, y] : {std::pair{4, 0}, {0, 4}, {-1, 0}, {0, -1}, {100000, 100000}})
    SetTexturePixel(&d, t, x, y, 255, 255, 255, 255);
  for (uint8_t v : *d.TextureBytes(t, 0)) EXPECT_EQ(v, 0);
  // The range check has to come before the lock; a call that locked and then wrote nothing would
  // fail here.
  EXPECT_EQ(d.CountCalls("LockTexture"), 0);
  // A missing texture or device is ignored.
  SetTexturePixel(&d, 999, 0, 0, 1, 2, 3, 4);
  SetTexturePixel(nullptr, t, 0, 0, 1, 2, 3, 4);
}

TEST(DravoUtils, SetTexturePixelLocksOncePerPixel) {
  gfx::NullDevice d;
  gfx::TextureId t = d.CreateTexture({4, 4, gfx::Format::ARGB8888, 1, false}, "t");
  SetTexturePixel(&d, t, 0, 0, 1, 2, 3, 4);
  SetTexturePixel(&d, t, 1, 0, 1, 2, 3, 4);
  // Two calls, two locks: filling a whole texture this way costs a lock per pixel.
  EXPECT_EQ(d.CountCalls("LockTexture"), 2);
}

TEST(DravoUtils, ColourPackers) {
  EXPECT_EQ(MakeARGB(155, 255, 155, 155), 0x9B9BFF9Bu);
  EXPECT_EQ(MakeARGB(255, 255, 255, 255), 0xFFFFFFFFu);
  // The input has red in the low byte, so 0x0000FF turns into 0xFFFF0000. A top byte of 0 is taken
  // as opaque, while a nonzero one such as 0x01 is kept as the alpha.
  EXPECT_EQ(ColorToARGB(0x0000FF), 0xFFFF0000u);
  EXPECT_EQ(ColorToARGB(0x01000000), 0x01000000u);
  EXPECT_EQ(ColorToARGB(0xFFFFFFFF), 0xFFFFFFFFu);
  // Here the alpha argument is used as given, so 0 really gives a transparent colour.
  EXPECT_EQ(ColorToARGBAlpha(0x00FF00, 0), 0x0000FF00u);
  EXPECT_EQ(ColorToARGBAlpha(0xFF0000, 0x80), 0x800000FFu);
  EXPECT_EQ(GetDirectXVersion(), "0.0");
}
