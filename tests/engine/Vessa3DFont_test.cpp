/*
 * Tests how a font turns a glyph source into an atlas and draws text from it. Load sizes the
 * square texture, places glyph cells in Pixels row by row and fills two tables indexed by
 * character code: Glyphs with texture coordinates, and CharIndex with the place in the character
 * string. TextWidth and DrawText work from the loaded font, with a recording painter in place of
 * the renderer. The fixture swaps in fake glyphs through a factory shared by the class; the last
 * test goes without it and rasterises for real.
 */
#include <gtest/gtest.h>

#include "engine/Vessa3DFont.h"
#include "engine/Vessa3DLog.h"
#include "gui_test_support.h"

namespace {

// The order matters: a character's place in this string is its code minus 32, which later tests
// use as an index.
std::string Printable() {
  std::string s;
  for (int c = 32; c <= 126; ++c) s += char(c);
  return s;
}

struct FontFixture : testing::Test {
  FakeGlyphs::Stats stats;
  std::function<void(FakeGlyphs&)> setup;
  TVessa3D_Font font;
  RecordingPainter painter;
  TVessa3DLogForm* log = nullptr;

  void SetUp() override {
    // The factory reads setup when a source is made, so a test has to assign setup before it calls
    // Load.
    TVessa3D_Font::SetGlyphSourceFactory([this] {
      auto g = std::make_unique<FakeGlyphs>(&stats);
      if (setup) setup(*g);
      return g;
    });
    font.Painter = &painter;
    log = new TVessa3DLogForm(nullptr);
    log->DebugEnabled = true;
    Vessa3DLogForm = log;
  }
  void TearDown() override {
    // Factory and width limit are static and would outlive the fixture; the factory also captures
    // this, which would dangle.
    TVessa3D_Font::SetGlyphSourceFactory(nullptr);
    TVessa3D_Font::SetMaxTextureWidth(4096);
    Vessa3DLogForm = nullptr;
    delete log;
  }
  uint32_t Texel(int x, int y) const {
    return font.Pixels[size_t(y) * size_t(font.TextureWidth) + size_t(x)];
  }
};

} // namespace

// The expected sides are powers of two. Flag 32 derives the side from the character count: 2 * 95
// * (24 + 1)^2 = 118750, whose root, about 345, goes up to 512; 2 * 1 * 11^2 = 242 has a root of
// 15.6 and gives 16.
TEST(FontAtlas, SideRule) {
  struct Case {
    int32_t Size, Flags;
    size_t Chars;
    int32_t Side;
  } cases[] = {
      {20, 0, 95, 256},  {21, 0, 95, 512},  {24, 1, 95, 512},  {40, 0, 95, 512},
      {41, 0, 95, 1024}, {-1, 0, 95, 1024}, {24, 32, 95, 512}, {10, 32, 1, 16},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FontAtlasSide(c.Size, c.Flags, c.Chars), c.Side) << c.Size << " " << c.Flags;
}

TEST_F(FontFixture, CellsUvsAndWrap) {
  font.Load("Arial", Printable(), 24, 1);
  EXPECT_EQ(font.TextureWidth, 512);
  EXPECT_EQ(font.TextureHeight, 512);
  EXPECT_FLOAT_EQ(font.Scale, 1);
  EXPECT_EQ(stats.PixelHeight, 32); // 24 pt at 96 dpi
  EXPECT_TRUE(stats.Bold);
  // The fake cell is 10 by 20: coordinates reach one pixel past it, to 11 and 21, cells start 12
  // apart and rows 22 apart.
  const TVessa3D_FontGlyph& sp = font.Glyphs[' '];
  EXPECT_FLOAT_EQ(sp.U0, 0);
  EXPECT_FLOAT_EQ(sp.V0, 0);
  EXPECT_FLOAT_EQ(sp.U1, 11.0f / 512);
  EXPECT_FLOAT_EQ(sp.V1, 21.0f / 512);
  EXPECT_FLOAT_EQ(sp.Aspect, 0.5f);
  // 12 pixels a cell: 42 cells fit in a row of 512, the 43rd starts the next row.
  const TVessa3D_FontGlyph& last = font.Glyphs[32 + 41];
  // The 42nd cell starts at 492; the next would start at 504 and need 10 more pixels, beyond 512.
  EXPECT_FLOAT_EQ(last.U0, 41 * 12.0f / 512);
  const TVessa3D_FontGlyph& wrapped = font.Glyphs[32 + 42];
  EXPECT_FLOAT_EQ(wrapped.U0, 0);
  EXPECT_FLOAT_EQ(wrapped.V0, 22.0f / 512);
  EXPECT_EQ(font.CharIndex['A'], 'A' - 32);
  EXPECT_EQ(font.CharIndex[10], -1);
  EXPECT_EQ(font.CharIndex[200], -1);
  EXPECT_EQ(font.TextureName, "Font\\Arial-24");
  EXPECT_EQ(log->Memo1.back(), "DEBUG> Font created: Font\\Arial-24");
}

TEST_F(FontFixture, AlphaIsQuantised) {
  setup = [](FakeGlyphs& g) {
    g.CoverOf['a'] = 0x0F;
    g.CoverOf['b'] = 0x10;
    g.CoverOf['c'] = 0x9A;
    g.CoverOf['d'] = 0xFF;
  };
  font.Load("Arial", "abcd", 10, 0);
  // Alpha drops its low four bits, 0x9A becoming 0x90; when nothing is left the whole texel is 0
  // rather than white with no alpha.
  EXPECT_EQ(Texel(0, 0), 0u);
  EXPECT_EQ(Texel(12, 0), 0x10FFFFFFu);
  EXPECT_EQ(Texel(24, 0), 0x90FFFFFFu);
  EXPECT_EQ(Texel(36, 0), 0xF0FFFFFFu);
  EXPECT_EQ(Texel(46, 0), 0u); // the gap between cells
  EXPECT_EQ(Texel(0, 25), 0u); // below the row
}

TEST_F(FontFixture, EachCellIsClearedBeforeItsGlyph) {
  setup = [](FakeGlyphs& g) {
    g.Overhang = 5;     // every glyph spills into the next cell...
    g.CoverOf['b'] = 1; // ...and "b" draws nothing of its own
  };
  // Cells are 10 wide and 12 apart, so five pixels of overhang reach x = 14. Clearing goes cell by
  // cell, just before each glyph, so a's spill survives only in the gap at 10 and 11.
  font.Load("Arial", "ab", 10, 0);
  EXPECT_EQ(Texel(11, 0), 0xF0FFFFFFu); // a's spill into the gap stays
  EXPECT_EQ(Texel(12, 0), 0u);          // b's cell was cleared
  EXPECT_EQ(Texel(14, 0), 0u);
}

TEST_F(FontFixture, RepeatedCharacter) {
  font.Load("Arial", "ABA", 10, 0);
  // CharIndex keeps the first place of a repeated character, Glyphs the last.
  EXPECT_EQ(font.CharIndex['A'], 0);
  EXPECT_EQ(font.CharIndex['B'], 1);
  EXPECT_FLOAT_EQ(font.Glyphs['A'].U0, 24.0f / 256); // the later cell
}

TEST_F(FontFixture, ItalicCells) {
  font.Load("Arial", "ab", 10, 2);
  EXPECT_TRUE(stats.Italic);
  const TVessa3D_FontGlyph& a = font.Glyphs['a'];
  EXPECT_FLOAT_EQ(a.U1, 10.0f / 256); // x + (cx + 1) - 1
  EXPECT_FLOAT_EQ(a.V1, 23.0f / 256); // cy + 2 + 1
  EXPECT_FLOAT_EQ(font.Glyphs['b'].U0, 13.0f / 256);
  EXPECT_FLOAT_EQ(a.Aspect, 11.0f / 22.0f);
}

TEST_F(FontFixture, SquareCellsUseTheCellOfW) {
  setup = [](FakeGlyphs& g) {
    g.CxOf['W'] = 16;
    g.CxOf['i'] = 4;
  };
  font.Load("Arial", "iW", 24, 32);
  EXPECT_EQ(font.TextureWidth, 64); // round(sqrt(2 * 2 * 625)) = 50
  // The narrow i gets W's 16 pixels: its coordinates end at 17 and the next cell starts at 18.
  EXPECT_FLOAT_EQ(font.Glyphs['i'].U1, 17.0f / 64);
  EXPECT_FLOAT_EQ(font.Glyphs['W'].U0, 18.0f / 64);
}

TEST_F(FontFixture, DeviceLimitScalesTheFont) {
  TVessa3D_Font::SetMaxTextureWidth(512);
  font.Load("Arial", "ab", 41, 0);
  EXPECT_EQ(font.TextureWidth, 512);
  EXPECT_EQ(font.TextureHeight, 512);
  // Size 41 asks for 1024; the limit halves that, and the resolution with it: 41 * 48 / 72 = 27.3.
  EXPECT_FLOAT_EQ(font.Scale, 0.5f);
  EXPECT_EQ(stats.PixelHeight, 27); // 41 pt at 48 dpi, rounded
}

TEST_F(FontFixture, OnlyLengthMod256CharactersArePlaced) {
  std::string chars(256, 'x');
  chars[0] = 'a';
  font.Load("Arial", chars + "b", 10, 0); // 257 characters: only "a" is placed
  // 257 mod 256 is 1. CharIndex is still filled for b, so it can't tell whether a glyph was
  // placed; an aspect of 0 does.
  EXPECT_GT(font.Glyphs['a'].Aspect, 0);
  EXPECT_FLOAT_EQ(font.Glyphs['b'].Aspect, 0);
  EXPECT_EQ(font.CharIndex['b'], 256);
}

TEST_F(FontFixture, NoFontLogsAndKeepsABlankAtlas) {
  setup = [](FakeGlyphs& g) { g.Fail = true; };
  font.Load("Nope", "ab", 24, 0);
  ASSERT_GE(log->Memo1.size(), 2u);
  EXPECT_EQ(log->Memo1[log->Memo1.size() - 2], "ERROR> Unable to make font Nope with height 24");
  EXPECT_EQ(log->Memo1.back(), "DEBUG> Font created: Font\\Nope-24");
  EXPECT_EQ(font.Pixels.size(), 512u * 512u);
  EXPECT_EQ(font.Pixels[0], 0u);
  EXPECT_EQ(font.CharIndex['a'], 0);
}

TEST_F(FontFixture, ReloadingTheSameFontRasterisesOnce) {
  font.Load("Arial", "ab", 24, 1);
  font.Load("Arial", "ab", 24, 1);
  EXPECT_EQ(stats.Opens, 1);
  font.Load("Arial", "ab", 25, 1);
  EXPECT_EQ(stats.Opens, 2);
}

TEST_F(FontFixture, DrawTextAndWidth) {
  font.Load("Arial", "AB", 10, 0);
  EXPECT_FLOAT_EQ(font.TextWidth("", 4), 0);
  EXPECT_FLOAT_EQ(font.TextWidth("\x01\x02", 4), 0);
  EXPECT_FLOAT_EQ(font.TextWidth("AB", 4), 4);
  font.DrawText("", 0, 0, 4, 1.3333f);
  EXPECT_TRUE(painter.Calls.empty());
  font.DrawText("zz", 0, 0, 4, 1.3333f);
  ASSERT_EQ(painter.Calls.size(), 1u); // the atlas is bound, nothing drawn
  EXPECT_EQ(painter.Calls[0].Kind, 'T');
  painter.Calls.clear();
  font.DrawText("AzB", 50, 50, 4, 1.3333f);
  // z is not in the font: it makes no call and does not move the pen, leaving the bind and two
  // quads.
  ASSERT_EQ(painter.Calls.size(), 3u);
  const PaintCall& a = painter.Calls[1];
  EXPECT_FLOAT_EQ(a.Pos.x, 0);
  EXPECT_FLOAT_EQ(a.Pos.y, -4);
  EXPECT_FLOAT_EQ(a.Pos.z, 50);
  EXPECT_FLOAT_EQ(a.Scale.x, 2);
  EXPECT_FLOAT_EQ(a.Scale.y, 4);
  EXPECT_FLOAT_EQ(a.Quad.Corners[0].x, 1);
  EXPECT_FLOAT_EQ(a.Quad.Corners[0].y, 1);
  // Corner 0, the upper right, takes U1 and V0; corner 3 takes the opposite pair.
  EXPECT_FLOAT_EQ(a.Quad.U[0], font.Glyphs['A'].U1);
  EXPECT_FLOAT_EQ(a.Quad.V[0], font.Glyphs['A'].V0);
  EXPECT_FLOAT_EQ(a.Quad.U[3], font.Glyphs['A'].U0);
  EXPECT_FLOAT_EQ(a.Quad.V[3], font.Glyphs['A'].V1);
  // The pen moved by the glyph's width in percent; the view position scales it by 1.3333.
  EXPECT_FLOAT_EQ(painter.Calls[2].Pos.x, 2 * 1.3333f);
}

TEST(FontSystem, TheGuiFontRasterises) {
  TVessa3D_Font font;
  font.Load("Arial", Printable(), 24, 1);
  ASSERT_EQ(font.TextureWidth, 512);
  // Every cell has the same height; cells do not overlap and lie inside the atlas.
  struct Cell {
    int X0, Y0, X1, Y1;
  };
  std::vector<Cell> cells;
  float h0 = font.Glyphs['A'].V1 - font.Glyphs['A'].V0;
  EXPECT_GT(h0 * 512, 30); // ascent + descent of a 32 px em
  for (unsigned char c : Printable()) {
    const TVessa3D_FontGlyph& g = font.Glyphs[c];
    EXPECT_FLOAT_EQ(g.V1 - g.V0, h0) << c;
    EXPECT_GT(g.Aspect, 0) << c;
    // The cell proper, without the one pixel the coordinates reach into the gap.
    cells.push_back({int(std::lround(g.U0 * 512)), int(std::lround(g.V0 * 512)),
                     int(std::lround(g.U1 * 512)) - 1, int(std::lround(g.V1 * 512)) - 1});
  }
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_LE(cells[i].X1, 512);
    EXPECT_LE(cells[i].Y1, 512);
    for (size_t j = i + 1; j < cells.size(); ++j) {
      // Cells are half-open, so touching edges count as apart.
      bool apart = cells[i].X1 <= cells[j].X0 || cells[j].X1 <= cells[i].X0 ||
                   cells[i].Y1 <= cells[j].Y0 || cells[j].Y1 <= cells[i].Y0;
      EXPECT_TRUE(apart) << i << " " << j;
    }
  }
  // "W" covers texels with the alpha rule; the blank covers none.
  auto coverage = [&](unsigned char c) {
    // Works because the cells were pushed in Printable's order, from code 32 up.
    const Cell& k = cells[size_t(c - 32)];
    int covered = 0;
    for (int y = k.Y0; y < k.Y1; ++y)
      for (int x = k.X0; x < k.X1; ++x) {
        uint32_t t = font.Pixels[size_t(y) * 512 + size_t(x)];
        uint32_t a = t >> 24;
        EXPECT_TRUE(t == 0 || ((t & 0xFFFFFF) == 0xFFFFFF && a % 16 == 0 && a <= 240));
        covered += t != 0;
      }
    return covered;
  };
  EXPECT_GT(coverage('W'), 100);
  EXPECT_EQ(coverage(' '), 0);
  EXPECT_GT(font.Glyphs['W'].Aspect, font.Glyphs['i'].Aspect);
}
