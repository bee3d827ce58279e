/*
 * Decodes small image files, some from fixtures and some built byte by byte, and turns the results
 * into device textures. Whatever the file's layout, pixels must come out as 32-bit ARGB words with
 * the top row first. The helpers write DDS and TGA headers with sizes and payloads chosen freely,
 * so a test can damage one property and expect an error message in place of an image. Texture
 * tests read the texels back by locking levels of a NullDevice. The load budget is registered
 * through a global call and has to be unregistered by the test that set it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/image.h"
#include "platform/gfx/null_device.h"

namespace {

const std::string kFixtures = std::string(TARN_FIXTURES) + "/textures/";

// Writes x low byte first, as DDS fields are stored. Nothing checks the range, so v must already
// hold at least at + 4 bytes.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

// The defaults describe 32-bit ARGB. Tests fill this by position, so the member order matters:
// {0x4, "DXT1"} sets Flags and FourCC and keeps the rest.
struct DdsFormat {
  uint32_t Flags = 0x40; // RGB
  const char* FourCC = nullptr;
  uint32_t Bits = 32;
  uint32_t R = 0xFF0000, G = 0xFF00, B = 0xFF, A = 0xFF000000;
};

// Builds a DDS file: 4 bytes of magic and a 124-byte header, then the payload from byte 128. The
// payload is not checked against w and h, which lets tests claim sizes the data cannot back.
std::vector<uint8_t> MakeDDS(uint32_t w, uint32_t h, const DdsFormat& f,
                             const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> v(128 + payload.size(), 0);
  std::memcpy(v.data(), "DDS ", 4);
  Put32(v, 4, 124);
  Put32(v, 8, 0x1007);
  Put32(v, 12, h);
  Put32(v, 16, w);
  Put32(v, 76, 32);
  Put32(v, 80, f.Flags);
  if (f.FourCC) std::memcpy(v.data() + 84, f.FourCC, 4);
  Put32(v, 88, f.Bits);
  Put32(v, 92, f.R);
  Put32(v, 96, f.G);
  Put32(v, 100, f.B);
  Put32(v, 104, f.A);
  std::copy(payload.begin(), payload.end(), v.begin() + 128);
  return v;
}

// Keeps the low bytes of each value, low byte first: 0x112233 with bytes = 3 gives 33 22 11.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> px, int bytes) {
  std::vector<uint8_t> out;
  for (uint32_t p : px)
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(p >> (8 * i)));
  return out;
}

// A DXT colour block: two 565 colours and sixteen 2-bit indices.
std::vector<uint8_t> ColorBlock(uint16_t c0, uint16_t c1, uint32_t indices) {
  return {uint8_t(c0),
          uint8_t(c0 >> 8),
          uint8_t(c1),
          uint8_t(c1 >> 8),
          uint8_t(indices),
          uint8_t(indices >> 8),
          uint8_t(indices >> 16),
          uint8_t(indices >> 24)};
}

bool Decode(const std::vector<uint8_t>& data, gfx::Image& img, std::string& err) {
  return gfx::DecodeImage(data.data(), data.size(), img, err);
}

} // namespace

TEST(GfxImage, FixtureFilesDecodeTopDownToARGB) {
  struct Case {
    const char* File;
    bool Alpha;
  } cases[] = {{"rgba3x2.png", true},
               {"rgb3x2.bmp", false},
               {"rgb3x2.tga", false},
               {"rgb3x2_topdown.tga", false}};
  // The four files hold one picture, red, green, blue over white, black, yellow, so a mistake in
  // row or channel order shows up at once. Only the PNG has alpha, in its last pixel.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    gfx::Image img;
    std::string err;
    ASSERT_TRUE(gfx::LoadImageFile(kFixtures + c.File, img, err)) << err;
    ASSERT_EQ(img.Width, 3);
    ASSERT_EQ(img.Height, 2);
    EXPECT_EQ(img.Pixels[0], 0xFFFF0000u);
    EXPECT_EQ(img.Pixels[1], 0xFF00FF00u);
    EXPECT_EQ(img.Pixels[2], 0xFF0000FFu);
    EXPECT_EQ(img.Pixels[3], 0xFFFFFFFFu);
    EXPECT_EQ(img.Pixels[4], 0xFF000000u);
    EXPECT_EQ(img.Pixels[5], c.Alpha ? 0x80FFFF00u : 0xFFFFFF00u);
  }
  gfx::Image jpg;
  std::string err;
  ASSERT_TRUE(gfx::LoadImageFile(kFixtures + "GREY8X8.JPG", jpg, err)) << err; // any case
  EXPECT_EQ(jpg.Width, 8);
  uint32_t p = jpg.Pixels[27];
  EXPECT_EQ(p >> 24, 255u);
  EXPECT_NEAR(double((p >> 16) & 255), 128.0, 3.0);
}

TEST(GfxImage, UncompressedDdsFormats) {
  gfx::Image img;
  std::string err;
  // ARGB, XRGB (no alpha flag), 24-bit RGB, 16-bit 565.
  ASSERT_TRUE(Decode(MakeDDS(2, 1, {0x41}, Words({0x80112233, 0xFF445566}, 4)), img, err)) << err;
  EXPECT_EQ(img.Pixels, (std::vector<uint32_t>{0x80112233, 0xFF445566}));
  // Without the alpha flag the top byte is ignored and replaced by 255, so 0x12445566 gives
  // 0xFF445566.
  ASSERT_TRUE(Decode(MakeDDS(2, 1, {0x40}, Words({0x00112233, 0x12445566}, 4)), img, err)) << err;
  EXPECT_EQ(img.Pixels, (std::vector<uint32_t>{0xFF112233, 0xFF445566}));
  DdsFormat rgb;
  rgb.Bits = 24;
  rgb.A = 0;
  ASSERT_TRUE(Decode(MakeDDS(1, 2, rgb, Words({0x112233, 0xAABBCC}, 3)), img, err)) << err;
  EXPECT_EQ(img.Pixels, (std::vector<uint32_t>{0xFF112233, 0xFFAABBCC}));
  DdsFormat r565{0x40, nullptr, 16, 0xF800, 0x07E0, 0x001F, 0};
  ASSERT_TRUE(Decode(MakeDDS(3, 1, r565, Words({0xF800, 0x07E0, 0x001F}, 2)), img, err)) << err;
  EXPECT_EQ(img.Pixels, (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF}));
}

TEST(GfxImage, DxtBlocksDecodeWithTheirPalettes) {
  gfx::Image img;
  std::string err;
  DdsFormat dxt1{0x4, "DXT1"};
  // Red and blue; indices 0,1,2,3 along the first row.
  auto block = ColorBlock(0xF800, 0x001F, 0 | 1 << 2 | 2 << 4 | 3 << 6);
  ASSERT_TRUE(Decode(MakeDDS(4, 4, dxt1, block), img, err)) << err;
  EXPECT_EQ(img.Pixels[0], 0xFFFF0000u);
  EXPECT_EQ(img.Pixels[1], 0xFF0000FFu);
  EXPECT_EQ(img.Pixels[2], 0xFFAA0055u); // two thirds red
  EXPECT_EQ(img.Pixels[3], 0xFF5500AAu);
  // c0 <= c1: three colours and transparent black.
  block = ColorBlock(0x001F, 0xF800, 2 | 3 << 2);
  ASSERT_TRUE(Decode(MakeDDS(4, 4, dxt1, block), img, err)) << err;
  EXPECT_EQ(img.Pixels[0], 0xFF7F007Fu);
  EXPECT_EQ(img.Pixels[1], 0x00000000u);
  // A 5x3 image needs two blocks; pixels outside the image are dropped.
  auto two = ColorBlock(0xF800, 0xF800, 0);
  auto white = ColorBlock(0xFFFF, 0xFFFF, 0);
  two.insert(two.end(), white.begin(), white.end());
  // 5x3 rounds up to two blocks by one, 16 bytes. Pixel 3 is the last column of the first block
  // and pixel 4 the first column of the second.
  ASSERT_TRUE(Decode(MakeDDS(5, 3, dxt1, two), img, err)) << err;
  ASSERT_EQ(img.Pixels.size(), 15u);
  EXPECT_EQ(img.Pixels[3], 0xFFFF0000u);
  EXPECT_EQ(img.Pixels[4], 0xFFFFFFFFu);

  // DXT3: explicit 4-bit alpha (0xF -> 255, 0x8 -> 136).
  std::vector<uint8_t> dxt3 = {0x8F, 0, 0, 0, 0, 0, 0, 0};
  auto c = ColorBlock(0x07E0, 0x07E0, 0);
  dxt3.insert(dxt3.end(), c.begin(), c.end());
  ASSERT_TRUE(Decode(MakeDDS(4, 4, {0x4, "DXT3"}, dxt3), img, err)) << err;
  EXPECT_EQ(img.Pixels[0], 0xFF00FF00u);
  EXPECT_EQ(img.Pixels[1], 0x8800FF00u);
  EXPECT_EQ(img.Pixels[2], 0x0000FF00u);

  // DXT5: alpha 255 and 0, eight-step ramp; indices 0, 1, 2 for the first three pixels.
  std::vector<uint8_t> dxt5 = {255, 0, uint8_t(0 | 1 << 3 | 2 << 6), uint8_t(2 >> 2), 0, 0, 0, 0};
  dxt5.insert(dxt5.end(), c.begin(), c.end());
  ASSERT_TRUE(Decode(MakeDDS(4, 4, {0x4, "DXT5"}, dxt5), img, err)) << err;
  EXPECT_EQ(img.Pixels[0] >> 24, 255u);
  EXPECT_EQ(img.Pixels[1] >> 24, 0u);
  EXPECT_EQ(img.Pixels[2] >> 24, (6u * 255) / 7);
}

TEST(GfxImage, MalformedFilesGiveAnErrorNotACrash) {
  DdsFormat argb{0x41};
  // A whole 2x2 file with 16 pixel bytes; the damaged copies made from it each differ in one
  // respect, so the intended check is the one that fails.
  auto good = MakeDDS(2, 2, argb, std::vector<uint8_t>(16, 0xFF));
  struct Case {
    const char* Name;
    std::vector<uint8_t> Data;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 100)});
  cases.push_back({"pixels cut", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  auto bad = good;
  Put32(bad, 4, 100);
  cases.push_back({"header size", bad});
  bad = good;
  Put32(bad, 76, 0);
  cases.push_back({"pixel format size", bad});
  cases.push_back({"zero width", MakeDDS(0, 2, argb, {})});
  // 100000 * 100000 * 4 is 40,000,000,000 and overflows 32 bits, so the size check needs wider
  // arithmetic.
  cases.push_back({"huge", MakeDDS(100000, 100000, argb, std::vector<uint8_t>(64))});
  // Rounding this width up to blocks, + 3, would wrap to 2 in 32 bits and give zero blocks, which
  // 64 bytes would seem to satisfy.
  cases.push_back({"huge dxt", MakeDDS(0xFFFFFFFF, 4, {0x4, "DXT1"}, std::vector<uint8_t>(64))});
  cases.push_back({"dxt cut", MakeDDS(8, 8, {0x4, "DXT5"}, std::vector<uint8_t>(63))});
  cases.push_back({"other fourcc", MakeDDS(4, 4, {0x4, "ATI2"}, std::vector<uint8_t>(64))});
  cases.push_back({"8 bits", MakeDDS(4, 4, {0x40, nullptr, 8, 0xE0, 0x1C, 0x3, 0}, {})});
  cases.push_back({"no masks", MakeDDS(1, 1, {0x40, nullptr, 32, 0, 0, 0, 0}, {1, 2, 3, 4})});
  cases.push_back({"garbage", {1, 2, 3, 4, 5, 6, 7, 8}});
  // A PNG whose header claims 100000 x 100000 pixels.
  std::vector<uint8_t> png = {0x89, 'P',  'N', 'G', 13,  10, 26, 10,   0,    0, 0,
                              13,   'I',  'H', 'D', 'R', 0,  1,  0x86, 0xA0, 0, 1,
                              0x86, 0xA0, 8,   6,   0,   0,  0,  0,    0,    0, 0};
  cases.push_back({"huge png", png});
  std::string real;
  {
    FILE* f = fopen((kFixtures + "rgba3x2.png").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[4096];
    size_t n = fread(buf, 1, sizeof buf, f);
    fclose(f);
    real.assign(buf, n);
  }
  cases.push_back({"png cut", std::vector<uint8_t>(real.begin(), real.begin() + 60)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    gfx::Image img;
    std::string err;
    EXPECT_FALSE(Decode(c.Data, img, err));
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(img.Width, 0);
  }
  gfx::Image img;
  std::string err;
  EXPECT_FALSE(gfx::LoadImageFile(kFixtures + "missing.png", img, err));
  EXPECT_NE(err.find("missing.png"), std::string::npos);
}

TEST(GfxImage, TexturesGetAFullChainBuiltFromLevelZero) {
  gfx::NullDevice dev;
  gfx::Image img;
  img.Width = 4;
  img.Height = 2;
  // Level 1 is 2x1, each texel the average of a 2x2 square of equal colours; level 2 averages
  // black and white, 127.5 rounded up to 0x80.
  img.Pixels = {0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF,
                0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF};
  std::string err;
  gfx::TextureId id = gfx::CreateTextureFromImage(dev, img, {}, "t", err);
  ASSERT_NE(id, 0u) << err;
  gfx::TextureDesc desc;
  ASSERT_TRUE(dev.TextureInfo(id, desc));
  EXPECT_EQ(desc.Width, 4);
  EXPECT_EQ(desc.Levels, 3);
  gfx::LockedRect r;
  ASSERT_TRUE(dev.LockTexture(id, 1, r));
  uint32_t l1[2];
  std::memcpy(l1, r.Bits, 8);
  EXPECT_EQ(l1[0], 0xFF000000u);
  EXPECT_EQ(l1[1], 0xFFFFFFFFu);
  ASSERT_TRUE(dev.LockTexture(id, 2, r));
  uint32_t l2;
  std::memcpy(&l2, r.Bits, 4);
  EXPECT_EQ(l2, 0xFF808080u);

  // Padding to powers of two puts the image top-left, the rest transparent; the colour key
  // clears matching pixels.
  gfx::Image odd;
  odd.Width = 3;
  odd.Height = 3;
  odd.Pixels.assign(9, 0xFF00FF00);
  odd.Pixels[4] = 0xFFFF00FF;
  gfx::TextureOptions opt;
  opt.PadPowerOfTwo = true;
  opt.Mipmaps = false;
  opt.ColorKey = 0xFFFF00FF;
  id = gfx::CreateTextureFromImage(dev, odd, opt, "pad", err);
  ASSERT_NE(id, 0u) << err;
  ASSERT_TRUE(dev.TextureInfo(id, desc));
  EXPECT_EQ(desc.Width, 4);
  EXPECT_EQ(desc.Height, 4);
  EXPECT_EQ(desc.Levels, 1);
  ASSERT_TRUE(dev.LockTexture(id, 0, r));
  auto at = [&](int x, int y) {
    uint32_t v;
    std::memcpy(&v, r.Bits + y * r.Pitch + x * 4, 4);
    return v;
  };
  EXPECT_EQ(at(0, 0), 0xFF00FF00u);
  EXPECT_EQ(at(1, 1), 0u);
  EXPECT_EQ(at(3, 0), 0u);
  EXPECT_EQ(at(0, 3), 0u);
  EXPECT_EQ(gfx::NextPowerOfTwo(0), 1);
  EXPECT_EQ(gfx::NextPowerOfTwo(320), 512);

  // A device that refuses to create textures: the function must pass the 0 on and fill err as
  // well.
  struct Refusing : gfx::NullDevice {
    gfx::TextureId CreateTexture(const gfx::TextureDesc&, const std::string&) override { return 0; }
  } refusing;
  EXPECT_EQ(gfx::CreateTextureFromImage(refusing, img, {}, "t", err), 0u);
  EXPECT_FALSE(err.empty());
}

namespace {
// A TGA header (true colour, 24 bits, top-down) followed by the given bytes.
std::vector<uint8_t> MakeTGA(uint8_t type, uint16_t w, uint16_t h,
                             const std::vector<uint8_t>& body) {
  std::vector<uint8_t> v(18, 0);
  v[2] = type;
  v[12] = uint8_t(w), v[13] = uint8_t(w >> 8);
  v[14] = uint8_t(h), v[15] = uint8_t(h >> 8);
  v[16] = 24;
  v[17] = 0x20;
  for (uint8_t b : body) v.push_back(b);
  return v;
}
} // namespace

// A TGA is decoded only when its data holds every pixel: a short file would decode with
// made-up pixels, and a few bytes of header could ask for hundreds of megabytes.
TEST(GfxImage, TgaShorterThanItsPixelsIsRefused) {
  std::vector<uint8_t> raw4 = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
  // 0x81 has the top bit set: a run of 1 + 1 pixels from one colour. 0x01 is a raw packet of 1 + 1
  // colours, green and blue, so the last pixel is blue here and white in raw4.
  std::vector<uint8_t> runs = {0x81, 0, 0, 255, 0x01, 0, 255, 0, 255, 0, 0}; // 2 red, 2 raw
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    bool ok;
  } cases[] = {
      {"raw whole", MakeTGA(2, 2, 2, raw4), true},
      {"raw one byte short", MakeTGA(2, 2, 2, {raw4.begin(), raw4.end() - 1}), false},
      {"header only, claims 6666x2058", MakeTGA(2, 6666, 2058, {0, 0, 0}), false},
      {"rle whole", MakeTGA(10, 2, 2, runs), true},
      {"rle one packet short", MakeTGA(10, 2, 2, {runs.begin(), runs.begin() + 4}), false},
      {"rle raw packet cut", MakeTGA(10, 2, 2, {runs.begin(), runs.end() - 1}), false},
      {"rle bomb 8192x8192", MakeTGA(10, 8192, 8192, {0xFF, 0, 0, 255, 0xFF, 0, 0, 255}), false},
  };
  // In the 8192x8192 case two run packets give at most 2 * 128 = 256 pixels of the 67,108,864
  // claimed, so it must be refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gfx::Image img;
    std::string err;
    EXPECT_EQ(Decode(c.file, img, err), c.ok) << err;
    if (c.ok) {
      ASSERT_EQ(img.Pixels.size(), 4u);
      EXPECT_EQ(img.Pixels[0], 0xFFFF0000u);
      EXPECT_EQ(img.Pixels[3], c.file[2] == 2 ? 0xFFFFFFFFu : 0xFF0000FFu);
    } else {
      EXPECT_EQ(err, "TGA file truncated");
    }
  }
}

// While a load budget is set, decodes and textures take from it and fail beyond it.
TEST(GfxImage, LoadBudgetBoundsDecodesAndTextures) {
  std::vector<uint8_t> raw4 = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
  std::vector<uint8_t> tga = MakeTGA(2, 2, 2, raw4);
  gfx::LoadBudget budget{40, false};
  // The address is registered, not a copy, so budget must stay alive until SetLoadBudget(nullptr)
  // below.
  gfx::SetLoadBudget(&budget);
  gfx::Image img;
  std::string err;
  EXPECT_TRUE(Decode(tga, img, err)) << err; // 16 bytes
  EXPECT_TRUE(Decode(tga, img, err)) << err;
  // Two decodes took 32 of the 40 bytes; 8 are left and 16 are needed. The refusal must leave img
  // intact, as the textures below are made from it.
  EXPECT_FALSE(Decode(tga, img, err));
  EXPECT_EQ(err, "image 2x2 beyond the load's budget");
  EXPECT_TRUE(budget.Exceeded);
  gfx::NullDevice dev;
  // Assigned in place, so the registered pointer stays valid and Exceeded starts false again.
  budget = gfx::LoadBudget{20, false};
  // The two levels hold 16 + 4 = 20 bytes, which would just fit; the charge of 16 and a third,
  // over 21, does not.
  EXPECT_EQ(gfx::CreateTextureFromImage(dev, img, {}, "t", err), 0u); // 16 bytes and a third
  EXPECT_EQ(err, "texture beyond the load's budget");
  gfx::SetLoadBudget(nullptr);
  EXPECT_NE(gfx::CreateTextureFromImage(dev, img, {}, "t", err), 0u);
}

// Found by fuzzing: 185 bytes of PNG whose image data chunk claims a length far beyond the
// file, which the decoder allocated (2 GB) before it read.
TEST(GfxImage, PngChunkLongerThanTheFileIsRefused) {
  const char* b64 =
      "iVBORw0KGgoAAAANSUhEUgAAAAMAAAACCAYAAACddGYaAAAABGdBTUEAALGPC/xhBQAAACBjSFJNAAB6"
      "JgAAgIQAANoAAACA6AAAdTAAAOpgAQAAAAAAAACculE8AAAABmJLR0QA/wD/AP+gvaeTAAAAGklEQVQI"
      "1zqYAAAXcJwBATwAAAAGYktHRAD/AP8A/6C9RU5EfQAaSURBVAjXBcGBAQAA+no/TUFQSU5GT8VQcw+O"
      "MLZCYII=";
  std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint8_t> png;
  uint32_t acc = 0;
  int bits = 0;
  for (const char* p = b64; *p && *p != '='; ++p) {
    // Shifts in 6 bits a character and emits a byte once 8 are waiting. After two characters 12
    // bits are held, the top 8 go out and 4 stay. Old bits left higher up in acc are cut off by
    // the uint8_t cast.
    acc = acc << 6 | uint32_t(alphabet.find(*p));
    if ((bits += 6) >= 8) png.push_back(uint8_t(acc >> (bits -= 8)));
  }
  ASSERT_EQ(png.size(), 185u);
  gfx::Image img;
  std::string err;
  EXPECT_FALSE(Decode(png, img, err));
  EXPECT_EQ(err, "PNG file truncated");
  // The fixture PNG still decodes.
  EXPECT_TRUE(gfx::LoadImageFile(kFixtures + "rgba3x2.png", img, err)) << err;
}
