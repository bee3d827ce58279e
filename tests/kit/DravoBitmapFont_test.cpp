// Bitmap font: character and cell tables, cells from an image-list grid, the rasterised texture
// and its texel rule, on the null device.
#include <gtest/gtest.h>

#include <memory>

#include "kit/DravoBitmapFont.h"
#include "kit/DravoImageList.h"
#include "kit/DravoScreen.h"
#include "platform/gfx/null_device.h"

namespace {

// White pixels suffice because the tests that use these pictures check cell arithmetic, names and
// texture descriptions, not colours. Both sides are widened to size_t before the product.
gfx::Image SolidImage(int w, int h) {
  gfx::Image img;
  img.Width = w;
  img.Height = h;
  img.Pixels.assign(size_t(w) * size_t(h), 0xFFFFFFFF);
  return img;
}

// A null device with a smaller texture limit.
class SmallDevice : public gfx::NullDevice {
public:
  int MaxWidth = 128;
  // The caps are reset first, so the width is the one limit set here and the rest keep their
  // defaults. The atlas test on this device still expects both sides to shrink.
  bool GetCaps(gfx::Caps& caps) const override {
    caps = gfx::Caps{};
    caps.MaxTextureWidth = MaxWidth;
    return true;
  }
};

// The form owns the screen, the font and any list a test adds. The raw pointers here are views
// that go stale when the form is reset or a component is deleted.
class BitmapFontTest : public testing::Test {
protected:
  void SetUp() override { UseDevice<gfx::NullDevice>(); }
  // Can be called again to switch device type, since it replaces the factory, the form, the screen
  // and the font together. The device itself is first needed at Initialize, so the factory has to
  // be in place before that.
  template <class D> void UseDevice() {
    TDravoScreen::SetDeviceFactory(
        [](TDravoScreen&) -> std::unique_ptr<gfx::Device> { return std::make_unique<D>(); });
    form = std::make_unique<app::Component>(nullptr);
    screen = new TDravoScreen(form.get());
    font = new TDravoBitmapFont(form.get());
  }
  // The factory is static state of the screen class, so it is cleared for the next test, after the
  // form and its components are gone.
  void TearDown() override {
    form.reset();
    TDravoScreen::SetDeviceFactory(nullptr);
  }
  // The cast is unchecked: the factory must have made a NullDevice or a class derived from it, and
  // the screen must have been initialised. Fetch it afresh after CreateDevice or Reset instead of
  // keeping the reference.
  gfx::NullDevice& Dev() { return *static_cast<gfx::NullDevice*>(screen->Device()); }

  std::unique_ptr<app::Component> form;
  TDravoScreen* screen = nullptr;
  TDravoBitmapFont* font = nullptr;
};

TEST(BitmapFont, DefaultsAndColours) {
  TDravoBitmapFont f(nullptr);
  EXPECT_TRUE(f.OwnTexture);
  EXPECT_EQ(f.LineSpace, 10);
  EXPECT_EQ(f.Scale, 0);
  EXPECT_EQ(f.ScaleX, 1.0f);
  EXPECT_EQ(f.PositionMode, pmTopLeft);
  EXPECT_EQ(f.Colors[0], 0xFFFFFFFFu);
  f.SetAlpha(128);
  f.SetRed(0x1FF); // taken as a byte
  f.SetGreen(0);
  f.SetBlue(0x10);
  // The getter returns the value as it was set, while the packed colour takes its low byte: 0x1FF
  // gives FF. With alpha 128 as 80, green 00 and blue 10, each corner becomes 0x80FF0010.
  EXPECT_EQ(f.Red(), 0x1FF);
  for (uint32_t c : f.Colors) EXPECT_EQ(c, 0x80FF0010u);
}

TEST(BitmapFont, SetCharacters) {
  TDravoBitmapFont f(nullptr);
  f.SetCharacters("");
  // Codes 32 to 126 make 95 characters, and an index is the code less 32: 'A' is 65 - 32 = 33 and
  // '~' is 126 - 32 = 94. The neighbours 31 and 127 lie just outside and give -1.
  ASSERT_EQ(f.Characters().size(), 95u);
  EXPECT_EQ(f.Characters().front(), ' ');
  EXPECT_EQ(f.Characters().back(), '~');
  EXPECT_EQ(f.CharIndex[' '], 0);
  EXPECT_EQ(f.CharIndex['A'], 33);
  EXPECT_EQ(f.CharIndex['~'], 94);
  EXPECT_EQ(f.CharIndex[31], -1);
  EXPECT_EQ(f.CharIndex[127], -1);

  f.SetCharacters("ABA");
  EXPECT_EQ(f.CharIndex['A'], 0); // first occurrence
  EXPECT_EQ(f.CharIndex['B'], 1);
  EXPECT_EQ(f.CharIndex[' '], 0); // a missing blank takes cell 0
  EXPECT_EQ(f.CharIndex['C'], -1);

  // The blank is in the set this time, so it keeps its own position 1 instead of falling back to
  // 0. The byte 0xE9 must be looked up as unsigned 233, since a signed char would give a negative
  // index.
  f.SetCharacters("x y\xE9");
  EXPECT_EQ(f.CharIndex[' '], 1);
  EXPECT_EQ(f.CharIndex[0xE9], 3);
}

// The top four bits of the coverage become the alpha over white: 31 / 16 is 1, giving 0x1FFF, and
// 128 / 16 is 8, giving 0x8FFF. Coverage below 16 has no alpha left and gives plain 0, not 0x0FFF.
TEST(BitmapFont, CoverageTexelRule) {
  struct Case {
    uint8_t Coverage;
    uint16_t Texel;
  } cases[] = {{0, 0}, {15, 0}, {16, 0x1FFF}, {31, 0x1FFF}, {128, 0x8FFF}, {255, 0xFFFF}};
  for (const Case& c : cases)
    EXPECT_EQ(bitmapfont::CoverageTexel(c.Coverage), c.Texel) << int(c.Coverage);
}

TEST_F(BitmapFontTest, CellsFromAnImageListGrid) {
  ASSERT_EQ(screen->Initialize(), 0);
  auto* list = new TDravoImageList(form.get());
  TImageListItem& item = list->ImageList.Add();
  item.Name = "glyphs";
  item.SetPicture(SolidImage(128, 64));
  item.SetTileWidth(16);
  item.SetTileHeight(16);

  // Linking the list reads the grid at once, with no Init before the checks, so the item's name,
  // picture and tile size are set first.
  font->SetDravoImageList(list);
  EXPECT_FALSE(font->OwnTexture);
  EXPECT_EQ(font->FontName(), "glyphs");
  EXPECT_EQ(font->Scale, 1.0f);
  EXPECT_EQ(font->CellWidth, 16);
  EXPECT_EQ(font->CellHeight, 16);
  // 8 columns, 4 rows: cell 9 is column 1 of row 1; codes 31 and above take cell 31.
  EXPECT_FLOAT_EQ(font->CellUV[9].U0, 16.0f / 128);
  EXPECT_FLOAT_EQ(font->CellUV[9].V0, 16.0f / 64);
  EXPECT_FLOAT_EQ(font->CellUV[9].U1, 32.0f / 128);
  EXPECT_FLOAT_EQ(font->CellUV[9].V1, 32.0f / 64);
  // Cell 31 is column 7 of row 3, so it starts at 7 x 16 = 112 across and 3 x 16 = 48 down, and
  // ends at the picture's far corner.
  for (int k : {31, 32, 200, 255}) {
    EXPECT_FLOAT_EQ(font->CellUV[size_t(k)].U0, 112.0f / 128) << k;
    EXPECT_FLOAT_EQ(font->CellUV[size_t(k)].V0, 48.0f / 64) << k;
    EXPECT_FLOAT_EQ(font->CellUV[size_t(k)].U1, 1.0f) << k;
    EXPECT_FLOAT_EQ(font->CellUV[size_t(k)].V1, 1.0f) << k;
  }
  for (const auto& s : font->CellSize) {
    EXPECT_EQ(s.Width, 16);
    EXPECT_EQ(s.Height, 16);
  }

  // Init keeps the grid and makes no texture of its own.
  font->Init();
  EXPECT_EQ(font->Texture, 0u);
  EXPECT_EQ(font->Characters().size(), 95u);
  EXPECT_FLOAT_EQ(font->CellUV[9].U0, 16.0f / 128);
}

// With one item in the list, index 3 points at nothing: the number is kept, but the name and cells
// still come from the item in use. A negative index leaves even the stored number alone.
TEST_F(BitmapFontTest, ImageIndexBeyondTheListIsOnlyStored) {
  auto* list = new TDravoImageList(form.get());
  list->ImageList.Add().SetPicture(SolidImage(32, 32));
  font->SetDravoImageList(list);
  auto before = font->CellUV;
  std::string name = font->FontName();
  font->SetDravoImageIndex(3);
  EXPECT_EQ(font->DravoImageIndex(), 3);
  EXPECT_EQ(font->FontName(), name);
  EXPECT_EQ(font->CellUV[0].U1, before[0].U1);
  font->SetDravoImageIndex(-1); // ignored
  EXPECT_EQ(font->DravoImageIndex(), 3);
}

TEST_F(BitmapFontTest, InitWithoutImageListRasterisesArial) {
  ASSERT_EQ(screen->Initialize(), 0);
  font->Init();
  ASSERT_NE(font->Texture, 0u);
  EXPECT_TRUE(font->OwnTexture);
  EXPECT_EQ(font->FontName(), "Arial");
  EXPECT_EQ(font->Scale, 1.0f);
  gfx::TextureDesc d;
  ASSERT_TRUE(Dev().TextureInfo(font->Texture, d));
  EXPECT_EQ(d.Width, 256);
  EXPECT_EQ(d.Height, 256);
  EXPECT_EQ(d.Fmt, gfx::Format::ARGB4444);
  EXPECT_EQ(d.Levels, 1);
  EXPECT_EQ(font->TextureWidth, 256);
  // A rasterised font maps each code to itself, unlike SetCharacters, which maps a code to its
  // position in the string.
  for (int k = 0; k < 256; ++k) EXPECT_EQ(font->CharIndex[size_t(k)], k);

  // Cells: "a" gives the reference extent; cells run left to right two pixels apart.
  EXPECT_GT(font->CellWidth, 0);
  EXPECT_GT(font->CellHeight, 10);
  EXPECT_EQ(font->CellSize['a'].Width, font->CellWidth);
  EXPECT_EQ(font->CellSize['a'].Height, font->CellHeight);
  EXPECT_EQ(font->CellUV[' '].U0, 0.0f);
  EXPECT_EQ(font->CellUV[' '].V0, 0.0f);
  // '!' follows the blank in the set, so it starts at the blank's width plus the two-pixel gap.
  EXPECT_FLOAT_EQ(font->CellUV['!'].U0, float(font->CellSize[' '].Width + 2) / 256);
  // The texture rectangle of an upright cell reaches one texel beyond its size in both directions.
  EXPECT_FLOAT_EQ(font->CellUV['a'].U1 - font->CellUV['a'].U0,
                  float(font->CellSize['a'].Width + 1) / 256);
  EXPECT_FLOAT_EQ(font->CellUV['a'].V1 - font->CellUV['a'].V0,
                  float(font->CellSize['a'].Height + 1) / 256);
  EXPECT_GT(font->CellUV['~'].V0, 0.0f); // wrapped to a later row
  EXPECT_LT(font->CellUV['~'].V1, 1.0f); // the set fits
  EXPECT_EQ(font->CellSize[0].Width, 0); // not in the set

  // Texels are white with a 4-bit alpha or transparent black; the glyphs cover some.
  const auto* bytes = Dev().TextureBytes(font->Texture, 0);
  ASSERT_NE(bytes, nullptr);
  int covered = 0;
  // Each texel is two bytes, low byte first, hence the step of two.
  for (size_t i = 0; i + 1 < bytes->size(); i += 2) {
    uint16_t t = uint16_t((*bytes)[i] | (*bytes)[i + 1] << 8);
    EXPECT_TRUE(t == 0 || (t & 0x0FFF) == 0x0FFF) << i;
    covered += t != 0;
  }
  EXPECT_GT(covered, 200);
  // Inside the cell of "W" something is drawn.
  int x0 = int(font->CellUV['W'].U0 * 256), y0 = int(font->CellUV['W'].V0 * 256);
  int inW = 0;
  // The coordinates are turned back into texels by the side of 256. The odd byte of a texel holds
  // alpha and red, which is nonzero just where the glyph has coverage.
  for (int y = y0; y < y0 + font->CellSize['W'].Height; ++y)
    for (int x = x0; x < x0 + font->CellSize['W'].Width; ++x)
      inW += (*bytes)[size_t(y * 256 + x) * 2 + 1] != 0;
  EXPECT_GT(inW, 10);
}

TEST_F(BitmapFontTest, AtlasSideFollowsTheSizeAndTheDeviceLimit) {
  ASSERT_EQ(screen->Initialize(), 0);
  font->Init();
  struct Case {
    int Size, Flags, Side;
  } cases[] = {{20, 1, 256}, {21, 1, 512}, {40, 0, 512}, {41, 0, 1024}, {24, 32, 512}};
  // The sizes sit on both sides of a step: with flags 1, size 20 still fits 256 and 21 needs 512;
  // with flags 0, 40 fits 512 and 41 needs 1024. The texture is looked up again after each build.
  for (const Case& c : cases) {
    font->BuildFromGDI("Arial", bitmapfont::PrintableCharacters(), c.Size, c.Flags);
    EXPECT_EQ(font->TextureWidth, c.Side) << c.Size;
    EXPECT_EQ(font->TextureHeight, c.Side) << c.Size;
    gfx::TextureDesc d;
    ASSERT_TRUE(Dev().TextureInfo(font->Texture, d));
    EXPECT_EQ(d.Width, c.Side);
  }
  // Square cells: every glyph has the extent of "W".
  for (char c : std::string("Wi.")) {
    EXPECT_EQ(font->CellSize[uint8_t(c)].Width, font->CellWidth) << c;
    EXPECT_EQ(font->CellSize[uint8_t(c)].Height, font->CellHeight) << c;
  }
}

TEST_F(BitmapFontTest, DeviceLimitScalesTheAtlas) {
  // The form from SetUp goes first, which leaves screen and font dangling until UseDevice fills
  // them again.
  form.reset();
  UseDevice<SmallDevice>();
  ASSERT_EQ(screen->Initialize(), 0);
  font->Init(); // side 256 on a device of at most 128
  // The scale is the allowed side over the wanted one, 128 / 256.
  EXPECT_EQ(font->Scale, 0.5f);
  EXPECT_EQ(font->TextureWidth, 128);
  EXPECT_EQ(font->TextureHeight, 128);
  gfx::TextureDesc d;
  ASSERT_TRUE(Dev().TextureInfo(font->Texture, d));
  EXPECT_EQ(d.Width, 128);
}

TEST_F(BitmapFontTest, ItalicCellsAreWiderAndTallerWithTheRightEdgeInside) {
  ASSERT_EQ(screen->Initialize(), 0);
  font->Init();
  int upright = font->CellSize['a'].Height;
  font->BuildFromGDI("Arial", "ab", 12, bitmapfont::Italic);
  EXPECT_EQ(font->CellSize['a'].Height, upright + 2);
  // An italic cell ends one texel short of its size where an upright one ends one beyond, which is
  // two texels less for the same width.
  EXPECT_FLOAT_EQ(font->CellUV['a'].U1 - font->CellUV['a'].U0,
                  float(font->CellSize['a'].Width - 1) / 256);
  EXPECT_EQ(font->Characters(), "ab");
  // 'z' was not built, yet its index is still its own code.
  EXPECT_EQ(font->CharIndex['z'], 'z'); // cells by code
}

TEST_F(BitmapFontTest, AllCodesOfAFullSetArePlaced) {
  ASSERT_EQ(screen->Initialize(), 0);
  font->Init();
  std::string all;
  // Code 0 is left out, giving 255 characters, and the second blank brings the string to 256. The
  // duplicate is kept in Characters. The counter is an int so that it can reach 256 and end the
  // loop.
  for (int c = 1; c < 256; ++c) all += char(c);
  all += ' '; // 256 characters
  font->BuildFromGDI("Arial", all, 12, 0);
  EXPECT_EQ(font->Characters().size(), 256u);
  EXPECT_GT(font->CellSize['A'].Width, 0);
  EXPECT_GT(font->CellSize[0xE9].Width, 0);
  EXPECT_GT(font->CellUV[0xFF].V0, font->CellUV['A'].V0);
}

TEST_F(BitmapFontTest, ReInitAfterResetMakesNoExtraTextures) {
  ASSERT_EQ(screen->Initialize(), 0);
  ASSERT_NE(font->Texture, 0u); // built by the screen's pass
  int count = Dev().TextureCount();
  // A texture left behind by each reset would put the final count three above the first one.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(screen->Reset(), 0);
    EXPECT_NE(font->Texture, 0u);
  }
  font->UnInit();
  EXPECT_EQ(font->Texture, 0u);
  font->Init();
  EXPECT_EQ(Dev().TextureCount(), count);
}

TEST_F(BitmapFontTest, ScreenInitialisesAfterTheImageListsAndAgainAfterAReset) {
  // The list joins after the font; the screen's first pass still gives its item a texture
  // before the font takes the cells.
  auto* list = new TDravoImageList(form.get());
  TImageListItem& item = list->ImageList.Add();
  item.Name = "grid";
  item.SetPicture(SolidImage(100, 60));
  item.SetTileWidth(20);
  item.SetTileHeight(20);
  font->SetDravoImageList(list);
  ASSERT_EQ(screen->Initialize(), 0);
  EXPECT_NE(item.Texture, 0u);
  EXPECT_EQ(font->Device, screen->Device());
  EXPECT_EQ(font->Texture, 0u);
  // The 100 x 60 picture has 5 columns and 3 rows in a 128 x 64 texture. Cell 14 is column 4 of
  // row 2, so it starts at 4 x 20 = 80; code 99 takes that last cell too, whose bottom is 3 x 20 =
  // 60. The divisors are the texture's sides, not the picture's.
  EXPECT_FLOAT_EQ(font->CellUV[14].U0, 80.0f / 128);
  EXPECT_FLOAT_EQ(font->CellUV[99].V1, 60.0f / 64);
  ASSERT_EQ(screen->Reset(), 0);
  EXPECT_EQ(font->Device, screen->Device());
  EXPECT_EQ(font->FontName(), "grid");

  // The list leaving: the font forgets it and rasterises at its next initialisation.
  delete list;
  EXPECT_EQ(font->DravoImageList(), nullptr);
  ASSERT_EQ(screen->Reset(), 0);
  EXPECT_NE(font->Texture, 0u);
  EXPECT_EQ(font->FontName(), "Arial");
}

TEST_F(BitmapFontTest, ADeviceMadeAgainGetsItsOwnTextures) {
  auto* list = new TDravoImageList(form.get());
  TImageListItem& item = list->ImageList.Add();
  item.SetPicture(SolidImage(32, 32));
  ASSERT_EQ(screen->Initialize(), 0);
  ASSERT_NE(item.Texture, 0u);
  ASSERT_NE(font->Texture, 0u);
  ASSERT_EQ(screen->CreateDevice(), 0); // the old device goes, the components come back
  gfx::TextureDesc d;
  ASSERT_TRUE(Dev().TextureInfo(item.Texture, d));
  EXPECT_EQ(d.Fmt, gfx::Format::ARGB8888);
  EXPECT_EQ(d.Width, 32);
  ASSERT_TRUE(Dev().TextureInfo(font->Texture, d));
  EXPECT_EQ(d.Fmt, gfx::Format::ARGB4444);
  EXPECT_NE(item.Texture, font->Texture);
  // One texture for the item and one for the font: the new device holds no duplicates from the
  // components coming back.
  EXPECT_EQ(Dev().TextureCount(), 2);
}

TEST_F(BitmapFontTest, ScreenLeavingUnlinksTheFont) {
  ASSERT_EQ(screen->Initialize(), 0);
  EXPECT_EQ(font->DravoScreen, screen);
  EXPECT_NE(font->Texture, 0u);
  delete screen; // un-initialises the font while the device lives, then unlinks it
  // Clears the fixture's pointer, so Dev() must not be called from here on.
  screen = nullptr;
  EXPECT_EQ(font->DravoScreen, nullptr);
  EXPECT_EQ(font->Texture, 0u);
  EXPECT_EQ(font->Device, nullptr);
  font->Init(); // no screen: nothing
}

TEST_F(BitmapFontTest, FailuresEndTheBuildQuietly) {
  ASSERT_EQ(screen->Initialize(), 0);
  // The font already has a texture from the screen's pass, so a failed rebuild leaves it with none
  // rather than with the old one.
  Dev().FailCreateTexture = true;
  font->Init();
  EXPECT_EQ(font->Texture, 0u);
  Dev().FailCreateTexture = false;
  // No device yet: nothing to build on.
  TDravoBitmapFont loose(nullptr);
  // The name is stored even though no texture can be made.
  loose.BuildFromGDI("Arial", "abc", 12, 0);
  EXPECT_EQ(loose.Texture, 0u);
  EXPECT_EQ(loose.FontName(), "Arial");
  // A size no atlas holds: the tables stay as they were.
  auto index = font->CharIndex;
  auto cells = font->CellSize;
  // The size has to be refused before the tables are written, or the font would describe cells
  // that no texture holds.
  font->BuildFromGDI("Arial", "abc", 100000, 0);
  EXPECT_EQ(font->CharIndex, index);
  EXPECT_EQ(font->CellSize['a'].Width, cells['a'].Width);
}

} // namespace
