/*
 * Follows a face from the request to drawn text: a FaceRequest goes to Face::Open, and the Face
 * that comes back is asked for its file, style flags, metrics, glyph coverage and text drawn into
 * an 8-bit bitmap. Several tests share one helper that opens bold Arial at 32 pixels. Expected
 * family and file names presuppose installed Liberation fonts; only the test of made-up styles
 * skips itself when its family is missing. Faces that must open are checked with ASSERT on Ok()
 * before their results are used.
 */
#include "platform/font/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

font::Face OpenArialBold32() {
  font::FaceRequest r;
  r.Family = "Arial";
  // 24 points at 96 dots per inch are 24 * 96 / 72 = 32 pixels, the em size on which the metric
  // numbers below depend.
  r.PixelHeight = font::PointsToPixels(24, 96);
  r.Bold = true;
  return font::Face::Open(r);
}

int CoverageSum(const font::Glyph& g) {
  // The int start value makes the sum run in int, so bytes of 255 add up without wrapping; empty
  // coverage gives 0.
  return std::accumulate(g.Coverage.begin(), g.Coverage.end(), 0);
}

TEST(Font, CodePagesAndSizes) {
  // Windows-1252 differs from Unicode only in bytes 0x80 to 0x9F, so the cases take characters on
  // both sides of that range and three inside it.
  EXPECT_EQ(font::CodePointOf('A'), 0x41u);
  EXPECT_EQ(font::CodePointOf(0x80), 0x20ACu); // euro sign
  EXPECT_EQ(font::CodePointOf(0x92), 0x2019u); // right single quote
  EXPECT_EQ(font::CodePointOf(0x81), 0x81u);   // unassigned: kept
  EXPECT_EQ(font::CodePointOf(0xE9), 0xE9u);   // e acute
  EXPECT_EQ(font::PointsToPixels(24, 96), 32);
  EXPECT_EQ(font::PointsToPixels(12, 96), 16);
  EXPECT_EQ(font::PointsToPixels(8, 96), 11); // 10.67 rounds up
  EXPECT_EQ(font::StandInFamily("arial"), "Liberation Sans");
  EXPECT_EQ(font::StandInFamily("Courier New"), "Liberation Mono");
  EXPECT_EQ(font::StandInFamily("Times New Roman"), "Liberation Serif");
  EXPECT_EQ(font::StandInFamily("MS Sans Serif"), "Liberation Sans");
  EXPECT_EQ(font::StandInFamily("DejaVu Sans"), "DejaVu Sans");
}

TEST(Font, ArialBoldResolvesToItsStandIn) {
  font::Face f = OpenArialBold32();
  ASSERT_TRUE(f.Ok()) << f.ErrorText();
  EXPECT_FALSE(f.Fallback());
  EXPECT_FALSE(f.SyntheticBold());
  EXPECT_EQ(f.FamilyName(), "Liberation Sans");
  // Only a fragment of the path is looked for, so directory and extension may differ between
  // machines.
  EXPECT_NE(f.File().find("LiberationSans-Bold"), std::string::npos) << f.File();
}

// The font list loaded ahead (twice asked for, once loaded) serves the faces opened meanwhile.
TEST(Font, APreparedFontListServesTheFirstFace) {
  font::Prepare();
  font::Prepare();
  font::Face f = OpenArialBold32();
  ASSERT_TRUE(f.Ok()) << f.ErrorText();
  EXPECT_EQ(f.FamilyName(), "Liberation Sans");
}

TEST(Font, WindowsFamiliesResolveToTheirStandIns) {
  struct Case {
    const char* Family;
    bool Bold, Italic;
    const char* File;
  };
  const Case cases[] = {
      {"Courier New", false, false, "LiberationMono-Regular"},
      {"Times New Roman", false, true, "LiberationSerif-Italic"},
      {"MS Sans Serif", false, false, "LiberationSans-Regular"},
      {"arial", true, true, "LiberationSans-BoldItalic"},
      {"Liberation Mono", true, false, "LiberationMono-Bold"},
  };
  for (const Case& c : cases) {
    // Names the family in a failure message, since the rows share the same assertions.
    SCOPED_TRACE(c.Family);
    font::FaceRequest r;
    r.Family = c.Family;
    r.PixelHeight = 11;
    r.Bold = c.Bold;
    r.Italic = c.Italic;
    font::Face f = font::Face::Open(r);
    ASSERT_TRUE(f.Ok()) << f.ErrorText();
    EXPECT_FALSE(f.Fallback());
    EXPECT_FALSE(f.SyntheticBold());
    EXPECT_FALSE(f.SyntheticItalic());
    EXPECT_NE(f.File().find(c.File), std::string::npos) << f.File();
  }
}

TEST(Font, MetricsAreThoseOfAWindowsCell) {
  font::Face f = OpenArialBold32();
  ASSERT_TRUE(f.Ok());
  font::Metrics m = f.GetMetrics();
  // Arial's (and its stand-in's) win ascent/descent at a 32 px em: 28.97 and 6.78.
  EXPECT_EQ(m.Ascent, 29);
  EXPECT_EQ(m.Descent, 7);
  // The height equals the two rounded parts together, 29 + 7 = 36, and TextHeight reports the same
  // number.
  EXPECT_EQ(m.Height, 36);
  EXPECT_EQ(f.TextHeight(), 36);
  // Hinted advances are whole pixels in a sane range, and stable across opens.
  int a = f.Advance('a'), w = f.Advance('W'), space = f.Advance(' ');
  EXPECT_GE(a, 15);
  EXPECT_LE(a, 20);
  EXPECT_GT(w, a);
  EXPECT_GT(space, 5);
  font::Face again = OpenArialBold32();
  EXPECT_EQ(again.Advance('a'), a);
  EXPECT_EQ(again.GetMetrics().Height, m.Height);
  // Width is the plain sum of the advances: two a, one W and one space, with no kerning between
  // them.
  EXPECT_EQ(f.TextWidth("aW a"), 2 * a + w + space);
  EXPECT_EQ(f.TextWidth(""), 0);
}

TEST(Font, GlyphHasCoverageInsideTheCell) {
  font::Face f = OpenArialBold32();
  ASSERT_TRUE(f.Ok());
  font::Glyph g;
  ASSERT_TRUE(f.RenderChar('W', g));
  EXPECT_GT(g.Width, 0);
  EXPECT_GT(g.Height, 0);
  // Coverage holds Height rows of Pitch bytes, so rows are stepped by Pitch and not by Width.
  EXPECT_EQ(g.Coverage.size(), size_t(g.Pitch) * size_t(g.Height));
  EXPECT_EQ(*std::max_element(g.Coverage.begin(), g.Coverage.end()), 255);
  EXPECT_LE(g.BearingY, f.GetMetrics().Ascent);
  EXPECT_EQ(g.Advance, f.Advance('W'));

  font::Glyph space;
  ASSERT_TRUE(f.RenderChar(' ', space));
  // A blank glyph still renders successfully and moves the pen; no coverage and all-zero coverage
  // both pass here.
  EXPECT_EQ(CoverageSum(space), 0);
  EXPECT_GT(space.Advance, 0);

  font::Glyph euro; // 0x80 is the euro sign in the 8-bit strings
  ASSERT_TRUE(f.RenderChar(char(0x80), euro));
  EXPECT_GT(CoverageSum(euro), 0);
}

TEST(Font, BoldAndItalicAreMadeUpForAnUprightRegularFile) {
  font::FaceRequest r;
  r.Family = "DejaVu Math TeX Gyre"; // one regular face only
  r.PixelHeight = 32;
  font::Face regular = font::Face::Open(r);
  // A fallback family could have real bold and italic files, and then nothing would have to be
  // made up.
  if (!regular.Ok() || regular.Fallback()) GTEST_SKIP() << "no single-style family installed";
  r.Bold = r.Italic = true;
  font::Face styled = font::Face::Open(r);
  ASSERT_TRUE(styled.Ok());
  EXPECT_EQ(styled.File(), regular.File());
  EXPECT_TRUE(styled.SyntheticBold());
  EXPECT_TRUE(styled.SyntheticItalic());
  // A lone upright stroke shows both effects: emboldening adds coverage and the slant widens the
  // glyph's box.
  font::Glyph a, b;
  ASSERT_TRUE(regular.RenderChar('l', a));
  ASSERT_TRUE(styled.RenderChar('l', b));
  EXPECT_GT(CoverageSum(b), CoverageSum(a)); // thicker strokes
  EXPECT_GT(b.Width, a.Width);               // and slanted
}

TEST(Font, TwoLevelCoverageWithoutAntialiasing) {
  font::FaceRequest r;
  r.Family = "Arial";
  r.PixelHeight = 32;
  r.Antialias = false;
  font::Face f = font::Face::Open(r);
  ASSERT_TRUE(f.Ok());
  font::Glyph g;
  ASSERT_TRUE(f.RenderChar('o', g));
  // Needed because the loop below would also pass on an empty bitmap.
  EXPECT_GT(CoverageSum(g), 0);
  for (uint8_t v : g.Coverage) EXPECT_TRUE(v == 0 || v == 255);
}

TEST(Font, MissingFamilyFallsBackWithTheFlagSet) {
  font::FaceRequest r;
  r.Family = "No Such Family Anywhere";
  r.PixelHeight = 16;
  font::Face f = font::Face::Open(r);
  ASSERT_TRUE(f.Ok()) << f.ErrorText();
  // A missing family is not an error: Open succeeds with another file and only this flag tells the
  // caller.
  EXPECT_TRUE(f.Fallback());
  EXPECT_FALSE(f.File().empty());
  EXPECT_GT(f.Advance('a'), 0);
}

TEST(Font, AbsurdSizesAreClamped) {
  font::FaceRequest r;
  r.Family = "Arial";
  r.PixelHeight = 0;
  font::Face tiny = font::Face::Open(r);
  ASSERT_TRUE(tiny.Ok());
  // Request() reports the height after clamping to 1..1024, not the one asked for.
  EXPECT_EQ(tiny.Request().PixelHeight, 1);
  r.PixelHeight = 1 << 30;
  font::Face huge = font::Face::Open(r);
  ASSERT_TRUE(huge.Ok());
  EXPECT_EQ(huge.Request().PixelHeight, 1024);
}

TEST(Font, UnopenedFaceIsSafe) {
  font::Face f;
  EXPECT_FALSE(f.Ok());
  EXPECT_FALSE(f.ErrorText().empty());
  EXPECT_EQ(f.Advance('a'), 0);
  font::Glyph g;
  EXPECT_FALSE(f.RenderChar('a', g));
  uint8_t buf[16] = {};
  // Data, width, height and pitch: 4 rows of 4 bytes fill the 16-byte buffer.
  font::Bitmap8 bm{buf, 4, 4, 4};
  EXPECT_EQ(f.DrawText(bm, 0, 0, "a"), 0);
}

TEST(Font, DrawTextClipsAndKeepsTheLargerCoverage) {
  font::Face f = OpenArialBold32();
  ASSERT_TRUE(f.Ok());
  int w = f.TextWidth("Hi"), h = f.TextHeight();
  std::vector<uint8_t> buf(size_t(w) * size_t(h), 0);
  font::Bitmap8 bm{buf.data(), w, h, w};
  // The bitmap is exactly as large as the text cell, and the return value is the width drawn.
  EXPECT_EQ(f.DrawText(bm, 0, 0, "Hi"), w);
  int once = std::accumulate(buf.begin(), buf.end(), 0);
  EXPECT_GT(once, 0);
  f.DrawText(bm, 0, 0, "Hi"); // the same text again: maximum, not a sum
  EXPECT_EQ(std::accumulate(buf.begin(), buf.end(), 0), once);

  // Far outside, partly outside: nothing is written out of bounds (checked by the sanitizers).
  std::vector<uint8_t> small(8 * 8, 0);
  font::Bitmap8 sb{small.data(), 8, 8, 8};
  f.DrawText(sb, -1000, -1000, "Hi");
  EXPECT_EQ(std::accumulate(small.begin(), small.end(), 0), 0);
  // At y = -20 the 36-row cell covers rows -20 to 15, so it is cut above and below the 8 rows.
  f.DrawText(sb, -10, -20, "WWW");
  f.DrawText(sb, 4, 4, "WWW");
  EXPECT_GT(std::accumulate(small.begin(), small.end(), 0), 0);
}

TEST(Font, UnderlineAddsARowOfFullCoverage) {
  font::FaceRequest r;
  r.Family = "Arial";
  r.PixelHeight = 32;
  r.Underline = true;
  font::Face f = font::Face::Open(r);
  ASSERT_TRUE(f.Ok());
  // Spaces have no coverage of their own, so a filled row can come only from the underline.
  int w = f.TextWidth("  "), h = f.TextHeight();
  std::vector<uint8_t> buf(size_t(w) * size_t(h), 0);
  font::Bitmap8 bm{buf.data(), w, h, w};
  f.DrawText(bm, 0, 0, "  ");
  int fullRows = 0;
  // A row counts when all its w bytes are nonzero; an underline broken between the two spaces
  // would not count.
  for (int y = 0; y < h; ++y)
    if (std::all_of(buf.begin() + y * w, buf.begin() + (y + 1) * w, [](uint8_t v) { return v; }))
      ++fullRows;
  EXPECT_GE(fullRows, 1);
}

} // namespace
