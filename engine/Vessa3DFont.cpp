/*
 * Rasterises one face into a square atlas of white texels with coverage as alpha, and draws text
 * as quads cut from it. Load is the entry point: it calls Build only when the request differs from
 * the last finished one, registers the texels with the texture manager, then refreshes CharIndex.
 * DrawText and TextWidth depend on the Glyphs and CharIndex left by those steps. The glyph source
 * factory and the width limit are shared by all fonts and take effect at a later Load.
 */
#include "engine/Vessa3DFont.h"

#include <cmath>
#include <cstdlib>

#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DTextures.h"
#include "platform/font/font.h"

namespace {

// A function-local static is made on first use, so a factory can be set during static
// initialisation whatever the order.
TVessa3D_Font::GlyphSourceFactory& Factory() {
  static TVessa3D_Font::GlyphSourceFactory f = [] { return MakeSystemGlyphSource(); };
  return f;
}

// Part of the build key, so a new limit makes the next Load rebuild. Zero or less means no limit.
int32_t gMaxTextureWidth = 4096;

// a * b / c rounded half away from zero, as the desktop's MulDiv.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  int64_t p = int64_t(a) * b;
  bool negative = (p < 0) != (c < 0);
  // Adding half the divisor to the magnitudes rounds both signs alike: 5 * 1 / 2 gives 3 and -5 *
  // 1 / 2 gives -3.
  int64_t q = (std::llabs(p) + std::llabs(int64_t(c)) / 2) / std::llabs(int64_t(c));
  return int32_t(negative ? -q : q);
}

} // namespace

int32_t FontAtlasSide(int32_t size, int32_t flags, size_t charCount) {
  if (flags & 32) {
    // Room for twice the area of all cells, raised to a power of two: size 24 with 95 characters
    // gives about 345, so a side of 512.
    double s1 = double(size) + 1.0;
    double n = std::nearbyint(std::sqrt(2.0 * double(charCount) * s1 * s1));
    int32_t side = 1;
    while (side < n && side < (1 << 30)) side <<= 1;
    return side;
  }
  // Compared unsigned: a negative size counts as a huge one.
  if (uint32_t(size) > 40) return 1024;
  if (uint32_t(size) > 20) return 512;
  return 256;
}

TVessa3D_Font::TVessa3D_Font() {
  CharIndex.fill(0);
}

void TVessa3D_Font::SetGlyphSourceFactory(GlyphSourceFactory factory) {
  // An empty factory restores the system source. The factory is not in the build key, so an atlas
  // already built stays until another key is asked for.
  Factory() =
      factory ? std::move(factory) : GlyphSourceFactory([] { return MakeSystemGlyphSource(); });
}

void TVessa3D_Font::SetMaxTextureWidth(int32_t width) {
  gMaxTextureWidth = width;
}

int32_t TVessa3D_Font::MaxTextureWidth() {
  return gMaxTextureWidth;
}

void TVessa3D_Font::Load(const std::string& faceName, const std::string& chars, int32_t size,
                         int32_t flags) {
  Chars = chars;
  std::string name = "Font\\" + faceName + "-" + std::to_string(size);
  // The texture name holds only face and size, so the key must also compare characters, flags and
  // width limit.
  BuildKey key{faceName, chars, size, flags, gMaxTextureWidth};
  // The same font again (every GUI clear asks for it) keeps its atlas: the entry when the
  // texture manager still has it, else the texels already made.
  int32_t index = Textures ? Textures->IndexOf(name) : -1;
  bool same = built_ && key == last_;
  if (!same) Build(faceName, chars, size, flags);
  if (index == -1 || !same) {
    if (index == -1 && Textures) index = Textures->Add(0);
    // The smaller levels are kept too: computing them again would cost every map change.
    if (Textures && index != -1 &&
        !(same && Textures->SetStaticLevels(index, name, TextureWidth, TextureHeight, levels_))) {
      // Reached for new texels, or when the kept levels were not accepted. The levels are read
      // back so the next reload can hand them over directly.
      Textures->SetStaticPixels(index, name, TextureWidth, TextureHeight, Pixels);
      levels_ = Textures->StaticLevels(index);
    }
  }
  TextureName = name;
  TextureIndex = index;
  BuildCharIndex();
  LogDebug("Font created: " + TextureName);
}

void TVessa3D_Font::Build(const std::string& faceName, const std::string& chars, int32_t size,
                          int32_t flags) {
  built_ = false;
  const bool square = flags & 32;
  const bool italic = flags & 2;
  int32_t side = FontAtlasSide(size, flags, chars.size());
  TextureWidth = TextureHeight = side;
  Scale = 1.0f;
  // A smaller atlas needs smaller glyphs: side 1024 under a limit of 512 gives Scale 0.5, 48 dpi,
  // and 32 pixels instead of 64 for size 48.
  if (gMaxTextureWidth > 0 && gMaxTextureWidth < side) {
    Scale = float(gMaxTextureWidth) / float(side);
    TextureWidth = TextureHeight = gMaxTextureWidth;
  }
  const int32_t w = TextureWidth, h = TextureHeight;
  Pixels.assign(size_t(w) * size_t(h), 0); // the blank atlas

  int32_t dpi = int32_t(std::trunc(96.0f * Scale));
  int32_t pixelHeight = MulDiv(size, dpi, 72);
  std::unique_ptr<TVessa3D_GlyphSource> src = Factory() ? Factory()() : nullptr;
  // On failure the atlas stays blank and built_ stays false, so the same Load tries again.
  if (!src || pixelHeight <= 0 ||
      !src->Open(faceName, pixelHeight, flags & 1, italic, flags & 4, flags & 8, !(flags & 16))) {
    LogError("Unable to make font " + faceName + " with height " + std::to_string(size));
    return;
  }

  std::vector<uint8_t> cover(size_t(w) * size_t(h), 0);
  int32_t refX = 0, refY = 0;
  src->Extent(square ? 'W' : 'a', refX, refY);
  int32_t x = 0, y = 0;
  const size_t count = chars.size() % 256; // the placing pass counts in a byte
  for (size_t i = 0; i < count; ++i) {
    uint8_t c = uint8_t(chars[i]);
    int32_t cx = refX, cy = refY;
    // Square mode gives each character the cell of 'W'; otherwise each has its own advance.
    if (!square) {
      src->Extent(c, cx, cy);
      if (italic) {
        cx += 1;
        cy += 2;
      }
    }
    // Two pixels separate cells. In a 512 wide atlas at x = 500, a cell of 10 still fits and one
    // of 11 starts a new row.
    if (x + cx + 2 > w) {
      x = 0;
      y += cy + 2;
    }
    // The cell is cleared (an opaque background), then the glyph is drawn.
    for (int32_t yy = std::max(y, 0); yy < std::min(y + cy, h); ++yy)
      for (int32_t xx = std::max(x, 0); xx < std::min(x + cx, w); ++xx)
        cover[size_t(yy) * size_t(w) + size_t(xx)] = 0;
    src->Draw(c, x, y, cover.data(), w, h);
    // A character repeated in chars is drawn again, and its entry keeps the last cell.
    TVessa3D_FontGlyph& g = Glyphs[c];
    g.U0 = float(x) / float(w);
    g.V0 = float(y) / float(h);
    g.U1 = float(italic && !square ? x + cx - 1 : x + cx + 1) / float(w);
    g.V1 = float(y + cy + 1) / float(h);
    g.Aspect = cy != 0 ? float(cx) / float(cy) : 0.0f;
    x += cx + 2;
  }
  // White texels; coverage in steps of 16, at most 240.
  for (size_t i = 0; i < cover.size(); ++i) {
    // Coverage 200 becomes alpha 192; anything below 16 becomes an empty texel.
    uint32_t a = uint32_t(cover[i] >> 4) * 16;
    Pixels[i] = a > 0 ? (a << 24) | 0x00FFFFFFu : 0;
  }
  built_ = true;
  last_ = BuildKey{faceName, chars, size, flags, gMaxTextureWidth};
}

// Walking backwards leaves the first position of a repeated character. Characters not in Chars
// stay at -1, which DrawText and TextWidth skip.
void TVessa3D_Font::BuildCharIndex() {
  CharIndex.fill(-1);
  for (size_t p = Chars.size(); p-- > 0;) CharIndex[uint8_t(Chars[p])] = int32_t(p);
}

void TVessa3D_Font::DrawText(const std::string& text, float x, float y, float size, float aspect) {
  if (text.empty()) return;
  if (Painter) Painter->SetTexture(TextureIndex);
  TVessa3D_Quad quad;
  quad.Corners[0] = TVec3{1, 1, 0};
  quad.Corners[1] = TVec3{1, 0, 0};
  quad.Corners[2] = TVec3{0, 1, 0};
  quad.Corners[3] = TVec3{0, 0, 0};
  bool first = true;
  for (unsigned char c : text) {
    if (CharIndex[c] == -1) continue;
    const TVessa3D_FontGlyph& g = Glyphs[c];
    quad.U[0] = g.U1;
    quad.V[0] = g.V0;
    quad.U[1] = g.U1;
    quad.V[1] = g.V1;
    quad.U[2] = g.U0;
    quad.V[2] = g.V0;
    quad.U[3] = g.U0;
    quad.V[3] = g.V1;
    // x and y are percentages from the top left, while the view has its centre at 0 and y upwards.
    // The quad grows up from pos, so size is subtracted: y = 50 with size 4 spans -4 to 0.
    TVec3 pos{(x - 50) * aspect, -(y - 50) - size, 50};
    TVec3 scale{g.Aspect * size, size, 1};
    // DrawNextQuad is allowed only after a DrawQuad, so first is cleared by a drawn character, not
    // by a skipped one.
    if (Painter && first)
      Painter->DrawQuad(quad, pos, TVec3{0, 0, 0}, scale);
    else if (Painter)
      Painter->DrawNextQuad(quad, pos, TVec3{0, 0, 0}, scale);
    first = false;
    x += g.Aspect * size;
  }
}

// Sums the same advances DrawText makes, skipping the same characters, so alignment agrees with
// what is drawn.
float TVessa3D_Font::TextWidth(const std::string& text, float size) const {
  float sum = 0;
  for (unsigned char c : text)
    if (CharIndex[c] != -1) sum += Glyphs[c].Aspect;
  return sum * size;
}

namespace {

// The system's fonts through the platform rasteriser.
class SystemGlyphSource : public TVessa3D_GlyphSource {
public:
  bool Open(const std::string& face, int32_t pixelHeight, bool bold, bool italic, bool underline,
            bool strikeOut, bool antialiased) override {
    font::FaceRequest r;
    r.Family = face;
    r.PixelHeight = pixelHeight;
    r.Bold = bold;
    r.Italic = italic;
    r.Underline = underline;
    r.StrikeOut = strikeOut;
    r.Antialias = antialiased;
    face_ = font::Face::Open(r);
    // A substituted face still counts as success and is only logged.
    if (!face_.Ok()) return false;
    if (face_.Fallback())
      LogDebug("Font " + face + " not found, using " + face_.FamilyName() + " instead");
    height_ = face_.GetMetrics().Height;
    return true;
  }
  void Extent(uint8_t c, int32_t& cx, int32_t& cy) override {
    cx = face_.Advance(char(c));
    cy = height_;
  }
  void Draw(uint8_t c, int32_t x, int32_t y, uint8_t* surface, int32_t width,
            int32_t height) override {
    font::Bitmap8 target{surface, width, height, width};
    // There is no terminating zero, hence the explicit length of 1 below.
    const char text[1] = {char(c)};
    face_.DrawText(target, x, y, std::string_view(text, 1));
  }

private:
  font::Face face_;
  int32_t height_ = 0;
};

} // namespace

std::unique_ptr<TVessa3D_GlyphSource> MakeSystemGlyphSource() {
  return std::make_unique<SystemGlyphSource>();
}
