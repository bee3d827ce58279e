// Image list: size and grid maths, textures from pictures and files on the null device, the
// failure box, and the textures' life across resets.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "kit/DravoImageList.h"
#include "kit/DravoRenderer.h"
#include "kit/DravoScreen.h"
#include "platform/app/app.h"
#include "platform/app/msgbox.h"
#include "platform/gfx/null_device.h"

namespace {

// Pixels are stored row by row without padding, so pixel (x, y) sits at index y * Width + x. Tests
// rely on this when they change one pixel: index 5 of a four-wide image is column 1, row 1.
gfx::Image SolidImage(int w, int h, uint32_t argb) {
  gfx::Image img;
  img.Width = w;
  img.Height = h;
  img.Pixels.assign(size_t(w) * size_t(h), argb);
  return img;
}

// A 24-bit bottom-up BMP of one colour ($RRGGBB) with a different top-left pixel.
std::vector<uint8_t> BmpFile(int w, int h, uint32_t rgb, uint32_t topLeft) {
  // BMP rows are padded to a multiple of four bytes: one pixel takes 3 bytes and is rounded up to
  // 4, while 20 pixels take 60 and need no padding.
  int rowBytes = (w * 3 + 3) & ~3;
  int size = 54 + rowBytes * h;
  std::vector<uint8_t> b(size_t(size), 0);
  // BMP fields are little-endian. Writing them byte by byte gives the same file whatever the byte
  // order of the machine running the test.
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[size_t(at + i)] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, uint32_t(size));
  // The pixels start after the 14-byte file header and the 40-byte info header, hence 54. The same
  // 54 is used for the file size and for addressing rows below.
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(w));
  put32(22, uint32_t(h));
  // The plane count and the bits per pixel are 16-bit fields. Their high bytes are already zero
  // from the vector's fill, so setting the low byte is enough.
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The file stores the bottom row first, so the picture's top-left pixel is x 0 in the last
      // stored row, h - 1.
      uint32_t c = (x == 0 && y == h - 1) ? topLeft : rgb;
      uint8_t* p = &b[size_t(54 + y * rowBytes + x * 3)];
      // A 24-bit BMP pixel is stored blue, green, red. Taking the lowest byte of $RRGGBB first
      // gives that order.
      p[0] = uint8_t(c);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c >> 16);
    }
  return b;
}

// The stream is closed when f goes out of scope, so the data is flushed before a test asks the
// list to load the file.
void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// The screen's 2D path tints each channel by its colour (x 255 div 256): one step darker.
bool NearColor(uint32_t a, uint32_t b) {
  // Each of the four channels, alpha included, may differ by up to 2. Comparing the packed numbers
  // instead would turn a one-step change in red into a difference of 65536.
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 2) return false;
  return true;
}

// Rows are addressed by the texture's width, not the picture's: in a 128-wide texture, texel (99,
// 59) is number 59 * 128 + 99 = 7651. Decoding through the texture's own format lets tests compare
// against plain ARGB values whatever format was chosen.
uint32_t TexelAt(gfx::NullDevice& dev, gfx::TextureId id, int x, int y) {
  gfx::TextureDesc d;
  EXPECT_TRUE(dev.TextureInfo(id, d));
  const auto* bytes = dev.TextureBytes(id, 0);
  return gfx::DecodePixel(d.Fmt, bytes->data() + (size_t(y) * size_t(d.Width) + size_t(x)) *
                                                     size_t(gfx::BytesPerPixel(d.Fmt)));
}

class ImageListTest : public testing::Test {
protected:
  void SetUp() override {
    TDravoScreen::SetDeviceFactory([](TDravoScreen&) -> std::unique_ptr<gfx::Device> {
      return std::make_unique<gfx::NullDevice>();
    });
    // Boxes are recorded instead of shown, so a failure path does not wait for a user. The lambda
    // captures this fixture, which is why TearDown has to replace it.
    app::SetMessageBoxSink([this](const app::MessageBoxRequest& r) {
      boxes.push_back(r);
      return app::MsgResult::Ok;
    });
    // The form owns the screen and the list, so the raw pointers are valid until the form is
    // reset. No device exists yet; tests choose when to call Initialize, because items added
    // before and after it take different paths.
    form = std::make_unique<app::Component>(nullptr);
    screen = new TDravoScreen(form.get());
    list = new TDravoImageList(form.get());
  }
  void TearDown() override {
    // Destroying the form frees the screen and the list while the sink and the factory are still
    // in place. After this line both raw pointers dangle.
    form.reset();
    TDravoScreen::SetDeviceFactory(nullptr);
    app::SetMessageBoxSink([](const app::MessageBoxRequest&) { return app::MsgResult::Ok; });
  }
  // The cast is valid because the factory set in SetUp makes nothing but null devices. Call it
  // after Initialize, since it dereferences the screen's device.
  gfx::NullDevice& Dev() { return *static_cast<gfx::NullDevice*>(screen->Device()); }

  std::unique_ptr<app::Component> form;
  TDravoScreen* screen = nullptr;
  TDravoImageList* list = nullptr;
  std::vector<app::MessageBoxRequest> boxes;
};

TEST(ImageListItem, PictureSizeGivesPowerOfTwoTextureAndOneTile) {
  // Each side is rounded up separately to a power of two, with 2 as the smallest: 1 becomes 2, 60
  // becomes 64 and 257 becomes 512. SetPicture also resets the tile to the whole picture, which
  // gives the single row and column.
  struct Case {
    int W, H, TexW, TexH;
  } cases[] = {
      {100, 60, 128, 64}, {1, 1, 2, 2}, {2, 3, 2, 4}, {256, 256, 256, 256}, {257, 1, 512, 2}};
  for (const Case& c : cases) {
    TImageListItem item;
    item.SetPicture(SolidImage(c.W, c.H, 0xFFFFFFFF));
    EXPECT_EQ(item.GetTextureWidth(), c.TexW) << c.W << "x" << c.H;
    EXPECT_EQ(item.GetTextureHeight(), c.TexH) << c.W << "x" << c.H;
    EXPECT_EQ(item.TileWidth(), c.W);
    EXPECT_EQ(item.TileHeight(), c.H);
    EXPECT_EQ(item.Rows, 1);
    EXPECT_EQ(item.Columns, 1);
  }
}

TEST(ImageListItem, GridOfTilesAndPatternClamp) {
  TImageListItem item;
  item.SetPicture(SolidImage(100, 60, 0xFFFFFFFF));
  // Changing a tile side recomputes the grid from the picture size: 100 / 20 gives 5 columns and
  // 60 / 20 gives 3 rows.
  item.SetTileWidth(20);
  item.SetTileHeight(20);
  EXPECT_EQ(item.Rows, 3);
  EXPECT_EQ(item.Columns, 5);

  float u0, v0, u1, v1;
  // Patterns count along the rows: 14 = 2 * 5 + 4. The tile starts at pixel (80, 40), and the
  // coordinates are divided by the 128x64 texture, not by the 100x60 picture.
  item.PatternUV(14, u0, v0, u1, v1); // last tile: column 4, row 2
  EXPECT_FLOAT_EQ(u0, 80.0f / 128);
  EXPECT_FLOAT_EQ(v0, 40.0f / 64);
  EXPECT_FLOAT_EQ(u1, 100.0f / 128);
  EXPECT_FLOAT_EQ(v1, 60.0f / 64);
  // The grid has 15 tiles, numbered 0 to 14. Higher numbers give the last tile's coordinates
  // instead of reading outside the picture.
  for (int p : {15, 16, 1000}) {
    float a0, b0, a1, b1;
    item.PatternUV(p, a0, b0, a1, b1);
    EXPECT_EQ(a0, u0) << p;
    EXPECT_EQ(b0, v0) << p;
    EXPECT_EQ(a1, u1) << p;
    EXPECT_EQ(b1, v1) << p;
  }
  item.PatternUV(6, u0, v0, u1, v1); // column 1, row 1
  EXPECT_FLOAT_EQ(u0, 20.0f / 128);
  EXPECT_FLOAT_EQ(v0, 20.0f / 64);

  item.PatternUV(-1, u0, v0, u1, v1); // the whole picture inside the texture
  EXPECT_EQ(u0, 0);
  EXPECT_EQ(v0, 0);
  EXPECT_FLOAT_EQ(u1, 100.0f / 128);
  EXPECT_FLOAT_EQ(v1, 60.0f / 64);

  item.SetTileWidth(0); // 0 means the whole picture
  EXPECT_EQ(item.TileWidth(), 100);
  EXPECT_EQ(item.Columns, 1);
}

TEST(ImageListItem, TileLargerThanPictureOrNegativePatternStaysInside) {
  TImageListItem item;
  item.SetPicture(SolidImage(10, 10, 0xFFFFFFFF));
  item.SetTileWidth(16);
  item.SetTileHeight(16);
  // Whole tiles are counted, so 10 / 16 gives 0 rows and 0 columns. PatternUV therefore has to
  // work without dividing by the column count, and here it starts at the origin.
  EXPECT_EQ(item.Rows, 0);
  EXPECT_EQ(item.Columns, 0);
  float u0, v0, u1, v1;
  for (int p : {0, 3, -7}) {
    item.PatternUV(p, u0, v0, u1, v1);
    EXPECT_EQ(u0, 0) << p;
    EXPECT_EQ(v0, 0) << p;
  }
}

TEST_F(ImageListTest, CreatesTexturesOnTheScreensDevice) {
  // With the device made before the item is added, the texture comes from the explicit Init call
  // below and not from the screen's first pass.
  ASSERT_EQ(screen->Initialize(), 0);
  EXPECT_EQ(list->DravoScreen, screen); // linked to the owner's screen
  TImageListItem& item = list->ImageList.Add();
  item.Name = "ship";
  gfx::Image img = SolidImage(100, 60, 0xFF336699);
  img.Pixels[0] = 0xFF000000; // black at the top left
  item.SetPicture(img);
  list->Init();

  ASSERT_NE(item.Texture, 0u);
  EXPECT_EQ(item.Device, screen->Device());
  gfx::TextureDesc d;
  ASSERT_TRUE(Dev().TextureInfo(item.Texture, d));
  EXPECT_EQ(d.Width, 128);
  EXPECT_EQ(d.Height, 64);
  EXPECT_EQ(item.TextureWidth(), 128);
  EXPECT_EQ(item.TextureHeight(), 64);
  EXPECT_EQ(item.PictureWidth, 100);
  EXPECT_EQ(item.PictureHeight, 60);
  // Black keeps its full alpha here, as no colour key is switched on. The next two texels lie on
  // either side of the picture's edge: (99, 59) is its last pixel and (100, 0) is in the padding.
  EXPECT_EQ(TexelAt(Dev(), item.Texture, 0, 0), 0xFF000000u);
  EXPECT_EQ(TexelAt(Dev(), item.Texture, 99, 59), 0xFF336699u);
  EXPECT_EQ(TexelAt(Dev(), item.Texture, 100, 0), 0u); // outside the picture
  EXPECT_FALSE(item.Picture().Empty());                // no file: the picture stays
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ImageListTest, ColourKeyMakesTheKeyTransparent) {
  ASSERT_EQ(screen->Initialize(), 0);
  TImageListItem& item = list->ImageList.Add();
  gfx::Image img = SolidImage(4, 4, 0xFFFF00FF);
  img.Pixels[5] = 0xFF00FF00;
  item.SetPicture(img);
  item.Transparent = true;
  item.SetTransparentColor(0x00FF00FF); // $00BBGGRR: magenta
  list->Init();
  ASSERT_NE(item.Texture, 0u);
  // A keyed pixel becomes zero in all four channels, not just in alpha, so its old colour is gone
  // from the texture.
  EXPECT_EQ(TexelAt(Dev(), item.Texture, 0, 0), 0u);
  EXPECT_EQ(TexelAt(Dev(), item.Texture, 1, 1), 0xFF00FF00u);

  // Without Transparent the same colour stays.
  TImageListItem& plain = list->ImageList.Add();
  plain.SetPicture(img);
  plain.SetTransparentColor(0x00FF00FF);
  // The list's Init has already run, so this later item is created directly. It has the same key
  // colour, and the Transparent flag alone makes the difference.
  plain.CreateTexture();
  EXPECT_EQ(TexelAt(Dev(), plain.Texture, 0, 0), 0xFFFF00FFu);
}

TEST_F(ImageListTest, FailureShowsTheBoxAndAsksToTerminate) {
  ASSERT_EQ(screen->Initialize(), 0);
  // The null device refuses to create textures from here on, so the item fails although its
  // picture is valid.
  Dev().FailCreateTexture = true;
  TImageListItem& item = list->ImageList.Add();
  item.Name = "broken";
  item.SetPicture(SolidImage(8, 8, 0xFFFFFFFF));
  list->Init();
  EXPECT_EQ(item.Texture, 0u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Error creating texture broken");
  EXPECT_EQ(boxes[0].Caption, "Error");
  EXPECT_EQ(boxes[0].Kind, app::MsgKind::Error);
  // Termination is a request flag: Init has returned normally and the item is left with texture 0.
  EXPECT_TRUE(app::App().Terminated());
}

TEST_F(ImageListTest, UndecodableFileGivesTheBox) {
  ASSERT_EQ(screen->Initialize(), 0);
  std::string path = (std::filesystem::temp_directory_path() / "tarn_imagelist_bad.png").string();
  // The file exists but holds plain text, so it is the decoding that fails. A path that does not
  // exist is handled differently and shows no box, as MissingFileKeepsThePicture checks.
  WriteFile(path, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
  TImageListItem& item = list->ImageList.Add();
  item.Name = "bad";
  item.Filepath = path;
  list->Init();
  std::remove(path.c_str());
  EXPECT_EQ(item.Texture, 0u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Error creating texture bad");
}

TEST_F(ImageListTest, RelativeFileIsLoadedFromTheProgramFolder) {
  ASSERT_EQ(screen->Initialize(), 0);
  std::string name = "tarn_imagelist_fixture.bmp";
  std::string exe = app::ExeFolder();
  WriteFile(exe + "/" + name, BmpFile(20, 10, 0x102030, 0xFF0000));
  std::filesystem::path before = std::filesystem::current_path();
  // The working folder is moved away from the program's folder, so the relative name has to be
  // resolved against the latter.
  std::filesystem::current_path(std::filesystem::temp_directory_path());

  TImageListItem& item = list->ImageList.Add();
  item.Filepath = "  " + name + " ";
  list->Init();
  // The result is saved, then the old folder is restored and the file removed before anything is
  // checked. A failing ASSERT returns at once and would otherwise leave the changed folder to
  // later tests.
  std::filesystem::path after = std::filesystem::current_path();
  std::filesystem::current_path(before);
  std::remove((exe + "/" + name).c_str());

  EXPECT_EQ(item.Filepath, name); // trimmed
  // Loading leaves the program's folder as the working folder. Both paths are made canonical
  // because the same folder can be spelled in different ways.
  EXPECT_EQ(std::filesystem::canonical(after), std::filesystem::canonical(exe));
  ASSERT_NE(item.Texture, 0u);
  EXPECT_EQ(item.PictureWidth, 20);
  EXPECT_EQ(item.PictureHeight, 10);
  // Loading from a file does not reset the tile as SetPicture does, so the grid has one cell per
  // pixel, 20 by 10.
  EXPECT_EQ(item.TileWidth(), 1); // as created: one-pixel tiles
  EXPECT_EQ(item.Columns, 20);
  EXPECT_EQ(item.Rows, 10);
  EXPECT_EQ(item.TextureWidth(), 32);
  EXPECT_EQ(item.TextureHeight(), 16);
  // Red at the top left shows that the bottom-up rows were turned over and that blue and red were
  // not swapped.
  EXPECT_EQ(TexelAt(Dev(), item.Texture, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(TexelAt(Dev(), item.Texture, 1, 0), 0xFF102030u);
  EXPECT_TRUE(item.Picture().Empty()); // the file's image lives only in the texture
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ImageListTest, MissingFileKeepsThePicture) {
  ASSERT_EQ(screen->Initialize(), 0);
  TImageListItem& item = list->ImageList.Add();
  item.SetPicture(SolidImage(16, 16, 0xFF00FF00));
  item.Filepath = "/nonexistent/tarn/picture.png";
  list->Init();
  ASSERT_NE(item.Texture, 0u);
  EXPECT_EQ(TexelAt(Dev(), item.Texture, 3, 3), 0xFF00FF00u);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ImageListTest, ManagedTexturesSurviveUnInitAndAreKeptAtTheNextInit) {
  ASSERT_EQ(screen->Initialize(), 0);
  TImageListItem& item = list->ImageList.Add();
  item.SetPicture(SolidImage(8, 8, 0xFFFFFFFF));
  list->Init();
  gfx::TextureId first = item.Texture;
  ASSERT_NE(first, 0u);
  int count = Dev().TextureCount();

  // UnInit(false) drops the links to the device and the renderer but leaves the texture alive,
  // ready for a reset. The next Init restores the links, and the unchanged count shows that no
  // second texture was made.
  list->UnInit(false);
  EXPECT_EQ(item.Texture, first);
  EXPECT_EQ(item.Device, nullptr);
  EXPECT_EQ(item.Renderer, nullptr);
  ASSERT_EQ(screen->Reset(), 0);
  list->Init();
  EXPECT_EQ(item.Texture, first);
  EXPECT_EQ(item.Device, screen->Device());
  EXPECT_EQ(Dev().TextureCount(), count);

  // UnInit(true) deletes the texture as well, so the device holds one fewer.
  list->UnInit(true);
  EXPECT_EQ(item.Texture, 0u);
  EXPECT_EQ(Dev().TextureCount(), count - 1);
}

TEST_F(ImageListTest, ScreenMakesTexturesAtCreationAndKeepsThemAcrossResets) {
  TImageListItem& item = list->ImageList.Add();
  item.SetPicture(SolidImage(100, 60, 0xFFFFFFFF));
  item.SetTileWidth(20);
  item.SetTileHeight(20);
  ASSERT_EQ(screen->Initialize(), 0); // the screen's first pass makes the textures
  gfx::TextureId first = item.Texture;
  ASSERT_NE(first, 0u);
  EXPECT_EQ(item.Device, screen->Device());
  int count = Dev().TextureCount();

  ASSERT_EQ(screen->Reset(), 0);
  EXPECT_EQ(item.Texture, first);
  EXPECT_EQ(item.Device, screen->Device());
  EXPECT_EQ(item.Rows, 3);
  EXPECT_EQ(item.Columns, 5);

  // A lost device that can be reset again: the next frame resets it and the list comes back.
  Dev().Status = gfx::DeviceStatus::NotReset;
  // The frame that finds the device lost is spent on the reset, so no scene is opened and InScene
  // stays false.
  screen->BeginScene();
  EXPECT_FALSE(screen->InScene);
  EXPECT_EQ(item.Texture, first);
  EXPECT_EQ(item.Device, screen->Device());
  EXPECT_EQ(Dev().TextureCount(), count);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ImageListTest, LinksToAScreenThatJoinsLaterAndForgetsOneThatLeaves) {
  // A separate owner keeps this pair apart from the fixture's own screen and list.
  auto other = std::make_unique<app::Component>(nullptr);
  auto* early = new TDravoImageList(other.get());
  EXPECT_EQ(early->DravoScreen, nullptr);
  auto* late = new TDravoScreen(other.get());
  EXPECT_EQ(early->DravoScreen, late);
  // Deleting the screen clears the list's pointer, which would otherwise refer to freed memory.
  // The early list itself is freed by its owner at the end of the test.
  delete late;
  EXPECT_EQ(early->DravoScreen, nullptr);
  early->Init(); // no screen: nothing happens
  EXPECT_EQ(list->DravoScreen, screen);
}

TEST_F(ImageListTest, InitWithoutDeviceMakesNothing) {
  TImageListItem& item = list->ImageList.Add();
  item.SetPicture(SolidImage(8, 8, 0xFFFFFFFF));
  list->Init(); // the screen has no device yet
  EXPECT_EQ(item.Texture, 0u);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ImageListTest, SetImageListCopiesTheItems) {
  TImageListCollection other;
  TImageListItem& a = other.Add();
  a.Name = "a";
  a.SetPicture(SolidImage(64, 32, 0xFFFFFFFF));
  a.SetTileWidth(16);
  a.Filepath = "x.png";
  a.Transparent = true;
  a.TransparentColor = 0xFF;
  list->SetImageList(other);
  ASSERT_EQ(list->ImageList.Count(), 1);
  const TImageListItem& b = list->ImageList[0];
  EXPECT_EQ(b.Name, "a");
  // The copy belongs to the receiving list, while the grid settings come along with it: 64 / 16
  // gives 4 columns.
  EXPECT_EQ(b.List(), list);
  EXPECT_EQ(b.TileWidth(), 16);
  EXPECT_EQ(b.Columns, 4);
  EXPECT_EQ(b.Picture().Width(), 64);
  EXPECT_EQ(b.Filepath, "x.png");
  EXPECT_TRUE(b.Transparent);
  EXPECT_EQ(b.TransparentColor, 0xFFu);
}

TEST_F(ImageListTest, DrawSetsTheQuadTheTileAndTheBlendMode) {
  TImageListItem& item = list->ImageList.Add();
  item.SetPicture(SolidImage(100, 60, 0xFFFFFFFF));
  item.SetTileWidth(20);
  item.SetTileHeight(20);
  ASSERT_EQ(screen->Initialize(), 0);
  // Draws recorded during initialisation are dropped, so the counts below cover just this test's
  // calls.
  Dev().Draws.clear();

  item.Draw(10, 20, 6, 2); // column 1, row 1; additive blending
  ASSERT_EQ(Dev().Draws.size(), 1u);
  EXPECT_EQ(Dev().Draws[0].Textures[0], item.Texture);
  EXPECT_EQ(Dev().Draws[0].Layout, gfx::VertexLayout::Screen);
  EXPECT_EQ(screen->BlendModeCache(), 2);
  EXPECT_EQ(Dev().GetRenderState(gfx::RS::DestBlend), gfx::blend::One);
  // This points into the renderer's own vertices, which the next draw overwrites. The checks after
  // each DrawEx therefore read the new quad through the same pointer.
  const TDravoVertex2D* v = list->Renderer->Vertices;
  EXPECT_FLOAT_EQ(v[0].x, 10);
  EXPECT_FLOAT_EQ(v[0].y, 20);
  // The far corners get an extra half pixel: 10 + 20 + 0.5 = 30.5. The near corners stay where
  // they were asked for.
  EXPECT_FLOAT_EQ(v[2].x, 30.5f);
  EXPECT_FLOAT_EQ(v[2].y, 40.5f);
  EXPECT_FLOAT_EQ(v[0].u, 20.0f / 128);
  EXPECT_FLOAT_EQ(v[0].v, 20.0f / 64);
  EXPECT_FLOAT_EQ(v[2].u, 40.0f / 128);
  EXPECT_FLOAT_EQ(v[2].v, 40.0f / 64);
  EXPECT_TRUE(NearColor(v[1].diffuse, 0xFFFFFFFFu)) << std::hex << v[1].diffuse;

  // -1 keeps the blending; flip and mirror swap the corners' coordinates; scale 0 counts as 1.
  item.DrawEx(0, 0, 20, 0, 20, 20, 0, 20, 0, 0, 0, 0, 0, 0x11111111, 0x22222222, 0x33333333,
              0x44444444, true, true, 0, -1);
  EXPECT_EQ(screen->BlendModeCache(), 2);
  EXPECT_FLOAT_EQ(v[2].x, 20.5f);
  EXPECT_TRUE(NearColor(v[3].diffuse, 0x44444444u)) << std::hex << v[3].diffuse;
  // Pattern 0 covers u from 0 to 20/128 and v from 0 to 20/64. With both flip and mirror set, the
  // first corner takes the far end of both ranges.
  EXPECT_FLOAT_EQ(v[0].u, 20.0f / 128); // corner 1 shows the bottom-right pair
  EXPECT_FLOAT_EQ(v[0].v, 20.0f / 64);

  // A quarter turn about the quad's own top-left corner.
  item.DrawEx(50, 50, 70, 50, 70, 70, 50, 70, 90, 0, 0, 1, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
              0xFFFFFFFF, false, false, 0, -1);
  EXPECT_NEAR(v[0].x, 50, 1e-4);
  EXPECT_NEAR(v[0].y, 50, 1e-4);
  // The top-right corner lies 20.5 to the right of the pivot (50, 50). Turned by 90 degrees it
  // lies 20.5 below, at (50, 70.5), which is clockwise with y pointing down.
  EXPECT_NEAR(v[1].x, 50, 1e-4);
  EXPECT_NEAR(v[1].y, 70.5f, 1e-4);
  EXPECT_EQ(Dev().Draws.size(), 3u);
}

TEST_F(ImageListTest, DrawWithoutADeviceDrawsNothing) {
  TImageListItem& item = list->ImageList.Add();
  item.SetPicture(SolidImage(8, 8, 0xFFFFFFFF));
  item.Draw(0, 0, -1, -1); // never initialised: no crash, nothing to draw on
  ASSERT_EQ(screen->Initialize(), 0);
  screen->Reset();
  // The item now has a texture but no device or renderer, so a texture number alone is not enough
  // reason to draw.
  list->UnInit(false);
  Dev().Draws.clear();
  item.Draw(0, 0, -1, -1);
  EXPECT_TRUE(Dev().Draws.empty());
}

} // namespace
