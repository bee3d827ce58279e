/*
 * Fills the glyph tables CellUV, CellSize and CharIndex from one of two sources: the tile grid of
 * an image-list item, or characters rasterised into an ARGB4444 atlas of the font's own. In the
 * grid route the tables are indexed by cell number and CharIndex maps a character to its cell; in
 * the atlas route they are indexed by character code and CharIndex is the identity. Init takes the
 * screen's device and runs the route that applies. UnInit releases the atlas and drops the device,
 * without which BuildFromGDI builds nothing.
 */
#include "kit/DravoBitmapFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kit/DravoImageList.h"
#include "kit/DravoRenderer.h"
#include "kit/DravoScreen.h"
#include "kit/DravoUtils.h"
#include "platform/font/font.h"

namespace bitmapfont {

std::string PrintableCharacters() {
  std::string s;
  for (int c = 32; c <= 126; ++c) s += char(c);
  return s;
}

// Keeps the top four bits of the coverage as alpha: 200 gives 12 and the texel 0xCFFF, while
// anything below 16 gives 0.
uint16_t CoverageTexel(uint8_t coverage) {
  unsigned a = coverage >> 4;
  return a > 0 ? uint16_t(a << 12 | 0x0FFF) : uint16_t(0);
}

} // namespace bitmapfont

namespace {

font::FaceRequest FaceFor(const std::string& faceName, int pixelHeight, int32_t flags) {
  font::FaceRequest request;
  request.Family = faceName;
  request.PixelHeight = pixelHeight;
  request.Bold = flags & bitmapfont::Bold;
  request.Italic = flags & bitmapfont::Italic;
  request.Underline = flags & bitmapfont::Underline;
  request.StrikeOut = flags & bitmapfont::StrikeOut;
  request.Antialias = !(flags & bitmapfont::NoAntialias);
  return request;
}

// Side of the square atlas before the device's width limit.
int32_t AtlasSide(size_t characters, int32_t size, bool squareCells) {
  if (squareCells) {
    // Twice the area of all cells, each one texel wider and higher than the size, as a square
    // rounded up to a power of two: 95 characters at size 12 need about 179 texels, so the side is
    // 256.
    double s1 = double(size) + 1.0;
    double n = std::nearbyint(std::sqrt(2.0 * double(characters) * s1 * s1));
    int32_t side = 1;
    while (double(side) < n && side < (1 << 30)) side <<= 1;
    return side;
  }
  uint32_t u = uint32_t(size); // a negative size counts as a huge one
  return u > 40 ? 1024 : u > 20 ? 512 : 256;
}

} // namespace

TDravoBitmapFont::TDravoBitmapFont(app::Component* owner) : app::Component(owner) {
  Renderer = std::make_unique<TDravoRenderer>();
  NotifyOwnerComponents(this, opInsert);
}

TDravoBitmapFont::~TDravoBitmapFont() {
  NotifyOwnerComponents(this, opRemove);
  ReleaseOwnTexture();
}

void TDravoBitmapFont::Notification(app::Component* component, TOperation operation) {
  if (operation == opRemove && imageList_ && component == imageList_) imageList_ = nullptr;
  auto* screen = dynamic_cast<TDravoScreen*>(component);
  if (!screen) return;
  if (operation == opInsert && !DravoScreen) DravoScreen = screen;
  if (operation == opRemove && DravoScreen == screen) DravoScreen = nullptr;
}

void TDravoBitmapFont::ReleaseOwnTexture() {
  // Only a texture still on the device that made it: a device made again starts empty.
  gfx::TextureDesc d;
  // The size is compared with TextureWidth and TextureHeight, so this must run before those fields
  // change. The id is forgotten even when nothing is released.
  if (Texture && Device && Device == textureDevice_ && Device->TextureInfo(Texture, d) &&
      d.Fmt == gfx::Format::ARGB4444 && d.Width == TextureWidth && d.Height == TextureHeight)
    Device->ReleaseTexture(Texture);
  Texture = 0;
  textureDevice_ = nullptr;
}

// Each channel is cut to its low eight bits, so 256 counts as 0 here although the getter still
// returns 256.
void TDravoBitmapFont::UpdateColors() {
  uint32_t c = MakeARGB(uint8_t(red_), uint8_t(green_), uint8_t(blue_), uint8_t(alpha_));
  Colors.fill(c);
}

void TDravoBitmapFont::SetRed(int32_t value) {
  red_ = value;
  UpdateColors();
}
void TDravoBitmapFont::SetGreen(int32_t value) {
  green_ = value;
  UpdateColors();
}
void TDravoBitmapFont::SetBlue(int32_t value) {
  blue_ = value;
  UpdateColors();
}
void TDravoBitmapFont::SetAlpha(int32_t value) {
  alpha_ = value;
  UpdateColors();
}

void TDravoBitmapFont::SetDravoImageList(TDravoImageList* value) {
  if (value == imageList_) return;
  imageList_ = value;
  // Applies the index stored earlier, so list and index may be set in either order. Unlinking the
  // list leaves the tables as they are.
  if (imageList_) SetDravoImageIndex(imageIndex_);
}

void TDravoBitmapFont::SetDravoImageIndex(int32_t value) {
  if (value < 0) return;
  imageIndex_ = value;
  if (!imageList_ || value > imageList_->ImageList.Count() - 1) return;
  TImageListItem& item = imageList_->ImageList[value];

  OwnTexture = false;
  fontName_ = item.Name;
  Scale = 1.0f;
  ReleaseOwnTexture();

  CellWidth = item.TileWidth();
  CellHeight = item.TileHeight();
  int32_t columns = CellWidth > 0 ? item.PictureWidth / CellWidth : 0;
  int32_t rows = CellHeight > 0 ? item.PictureHeight / CellHeight : 0;
  float w = float(item.GetTextureWidth());
  float h = float(item.GetTextureHeight());
  // Codes past the end of the grid share its last cell, and an empty grid gives cell 0. With 16
  // columns of 16-pixel tiles, cell 65 lies in column 1 of row 4, at x 16 and y 64.
  int32_t last = std::max(0, rows * columns - 1);
  for (int k = 0; k < 256; ++k) {
    CellSize[size_t(k)] = {CellWidth, CellHeight};
    int32_t cell = std::min(k, last);
    int32_t x = columns > 0 ? (cell % columns) * CellWidth : 0;
    int32_t y = columns > 0 ? (cell / columns) * CellHeight : 0;
    CellUV[size_t(k)] = {float(x) / w, float(y) / h, float(x + CellWidth) / w,
                         float(y + CellHeight) / h};
  }
}

// The first occurrence of a repeated character wins: "ABCA" gives A 0, B 1 and C 2. Characters not
// in the string stay at -1, except the blank, which falls back to cell 0.
void TDravoBitmapFont::SetCharacters(const std::string& value) {
  characters_ = value.empty() ? bitmapfont::PrintableCharacters() : value;
  CharIndex.fill(-1);
  for (size_t i = 0; i < characters_.size(); ++i) {
    int32_t& slot = CharIndex[uint8_t(characters_[i])];
    if (slot == -1) slot = int32_t(i);
  }
  if (CharIndex[' '] == -1) CharIndex[' '] = 0;
}

void TDravoBitmapFont::BuildFromGDI(const std::string& faceName, const std::string& chars,
                                    int32_t size, int32_t flags) {
  if (Device && Device != textureDevice_) {
    Texture = 0; // made on a device that is gone
    textureDevice_ = nullptr;
  }
  ReleaseOwnTexture();
  fontName_ = faceName;
  if (!Device) return;

  bool square = flags & bitmapfont::SquareCells;
  bool italic = flags & bitmapfont::Italic;
  int32_t side = AtlasSide(chars.size(), size, square);
  TextureWidth = TextureHeight = side;
  Scale = 1.0f;
  gfx::Caps caps;
  Device->GetCaps(caps);
  if (caps.MaxTextureWidth > 0 && caps.MaxTextureWidth < side) {
    // The glyphs shrink with the atlas: a limit of 512 on a side of 1024 gives Scale 0.5, and the
    // 96 used for the pixel height below becomes 48.
    Scale = float(caps.MaxTextureWidth) / float(side);
    TextureWidth = TextureHeight = caps.MaxTextureWidth;
  }

  gfx::TextureDesc desc{TextureWidth, TextureHeight, gfx::Format::ARGB4444, 1, false};
  Texture = Device->CreateTexture(desc, "BitmapFont:" + faceName);
  if (!Texture) return;
  // Recorded before the checks that may still return, so that ReleaseOwnTexture can free the
  // texture after an early exit.
  textureDevice_ = Device;

  // A glyph taller than the whole atlas cannot be placed; such a font is not made.
  int pixelHeight = font::PointsToPixels(size, int(96.0f * Scale));
  if (pixelHeight < 1 || pixelHeight > TextureHeight) return;
  font::Face face = font::Face::Open(FaceFor(faceName, pixelHeight, flags));
  if (!face.Ok()) return;

  std::vector<uint8_t> coverage(size_t(TextureWidth) * size_t(TextureHeight), 0);
  RasteriseCells(face, chars, square, italic, coverage);
  UploadCoverage(coverage);

  OwnTexture = true;
  SetCharacters(chars);
  // Replaces the positions SetCharacters has just written, because RasteriseCells files each cell
  // under its character code; it has to come after that call.
  for (int k = 0; k < 256; ++k) CharIndex[size_t(k)] = k;
}

// Each character into its cell, left to right and row by row, with its texture coordinates.
void TDravoBitmapFont::RasteriseCells(font::Face& face, const std::string& chars, bool square,
                                      bool italic, std::vector<uint8_t>& coverage) {
  font::Bitmap8 target{coverage.data(), TextureWidth, TextureHeight, TextureWidth};
  int32_t refWidth = face.TextWidth(square ? "W" : "a");
  int32_t refHeight = face.TextHeight();
  float w = float(TextureWidth), h = float(TextureHeight);
  int32_t x = 0, y = 0;
  for (char c : chars) {
    int32_t cx = refWidth, cy = refHeight;
    if (!square) {
      cx = face.Advance(c);
      cy = refHeight;
      if (italic) {
        cx += 1;
        cy += 2;
      }
    }
    // Cells are two texels apart. In an atlas 256 wide, a cell of 15 at x 240 would need 257, so
    // it starts the next row.
    if (x + cx + 2 > TextureWidth) {
      x = 0;
      y += cy + 2;
    }
    // The cell is filled with the background first, as an opaque text output does.
    for (int32_t yy = std::max(y, 0); yy < std::min(y + cy, TextureHeight); ++yy)
      std::fill_n(coverage.begin() + ptrdiff_t(yy) * TextureWidth + x,
                  std::max(0, std::min(cx, TextureWidth - x)), uint8_t(0));
    face.DrawText(target, x, y, std::string_view(&c, 1));
    uint8_t code = uint8_t(c);
    // An upright cell's coordinates reach one texel into the gap. The italic cell was already
    // widened by one, so its right edge is the plain advance: for an advance of 8, x + 9 upright
    // and x + 8 italic.
    float right = float(italic && !square ? x + cx - 1 : x + cx + 1);
    CellUV[code] = {float(x) / w, float(y) / h, right / w, float(y + cy + 1) / h};
    CellSize[code] = {cx, cy};
    x += cx + 2;
  }
  CellWidth = refWidth;
  CellHeight = refHeight;
}

// The coverage as white texels whose alpha is the coverage.
void TDravoBitmapFont::UploadCoverage(const std::vector<uint8_t>& coverage) {
  gfx::LockedRect rect;
  if (!Device->LockTexture(Texture, 0, rect) || !rect.Bits) return;
  for (int32_t row = 0; row < TextureHeight; ++row) {
    // Rows are stepped by the pitch the lock returns, which may be larger than two bytes per texel
    // times the width.
    uint8_t* out = rect.Bits + ptrdiff_t(row) * rect.Pitch;
    const uint8_t* in = coverage.data() + size_t(row) * size_t(TextureWidth);
    for (int32_t col = 0; col < TextureWidth; ++col) {
      uint16_t texel = bitmapfont::CoverageTexel(in[col]);
      // Low byte first, as the 16-bit format lies in memory: 0xCFFF is written as FF, then CF.
      out[col * 2] = uint8_t(texel & 0xFF);
      out[col * 2 + 1] = uint8_t(texel >> 8);
    }
  }
  Device->UnlockTexture(Texture, 0);
}

void TDravoBitmapFont::Init() {
  if (!DravoScreen) return;
  if (!Renderer) return;
  Renderer->SetScreen(DravoScreen);
  Renderer->Init();
  if (!DravoScreen->Device()) return;
  Device = DravoScreen->Device();
  OwnTexture = false;
  SetDravoImageIndex(imageIndex_);
  SetCharacters(characters_);
  // Comes last so that its identity CharIndex replaces the order set just above. Without an image
  // list, each Init that finds a device builds this face again, whatever face was built before.
  if (!imageList_) BuildFromGDI("Arial", bitmapfont::PrintableCharacters(), 12, bitmapfont::Bold);
}

void TDravoBitmapFont::UnInit() {
  if (Renderer) Renderer->Finalize();
  // The next Init builds the texture again; the device may not outlive this.
  ReleaseOwnTexture();
  Device = nullptr;
}
