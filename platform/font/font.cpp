/*
 * Turns a family name, pixel height and style into an opened FreeType face, then measures,
 * rasterises and draws 8-bit text with it. Face::Open asks fontconfig for a file, sizes it and
 * derives the cell, underline and strikeout geometry once. Characters are rasterised on first use,
 * and measuring, RenderChar and DrawText all read that same per-face cache, so widths agree with
 * what is drawn. The FreeType library and the font configuration are shared by the whole process;
 * Prepare merely starts loading the configuration early.
 */
#include "platform/font/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <future>
#include <optional>

namespace font {
namespace {

constexpr int kMaxPixelHeight = 1024; // beyond this a request is a mistake, not a font

// Indexed by byte minus 0x80: 0x80 gives 0x20AC. Bytes without a Windows-1252 character, such as
// 0x81, map to themselves.
const std::array<uint16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct StandIn {
  const char* Windows;
  const char* Local;
};
const StandIn kStandIns[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"Tahoma", "Liberation Sans"},
    {"Verdana", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
};

// The uint8_t casts matter: tolower is undefined for negative values, which a signed char above
// 0x7F would give.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  return true;
}

// One FreeType library and fontconfig configuration for the process (main thread only; the
// configuration may be loaded ahead by Prepare).
FT_Library Library() {
  // Initialised once, so a failed start stays null and is not retried.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

FcConfig* FontConfig() {
  // Initialisation of a local static is thread-safe: a caller arriving while the thread from
  // Prepare is still loading waits here and gets the same configuration.
  static FcConfig* config = FcInitLoadConfigAndFonts();
  return config;
}

struct Match {
  std::string File;
  int Index = 0;
  std::string Family;
  bool Fallback = true;
};

std::optional<Match> FindFont(const FaceRequest& r) {
  FcConfig* config = FontConfig();
  if (!config) return std::nullopt;
  std::string standIn = StandInFamily(r.Family);
  FcPattern* pat = FcPatternCreate();
  if (!r.Family.empty())
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(r.Family.c_str()));
  if (standIn != r.Family)
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(standIn.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, r.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, r.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(config, pat, &result);
  FcPatternDestroy(pat);
  if (!found) return std::nullopt;

  Match m;
  FcChar8* s = nullptr;
  if (FcPatternGetString(found, FC_FILE, 0, &s) == FcResultMatch && s)
    m.File = reinterpret_cast<const char*>(s);
  FcPatternGetInteger(found, FC_INDEX, 0, &m.Index);
  for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &s) == FcResultMatch; ++i) {
    std::string name = reinterpret_cast<const char*>(s);
    if (i == 0) m.Family = name;
    if ((!r.Family.empty() && SameName(name, r.Family)) || SameName(name, standIn)) {
      m.Family = name;
      m.Fallback = false;
    }
  }
  FcPatternDestroy(found);
  if (m.File.empty()) return std::nullopt;
  return m;
}

// FreeType's 26.6 values hold 64 units per pixel. Rounding up keeps partly covered rows inside the
// cell: 64 gives 1, 65 gives 2.
int Ceil26(FT_Pos v) {
  return int((v + 63) >> 6);
}
// Nearest pixel, halves upwards: 95 gives 1, 96 gives 2.
int Round26(FT_Pos v) {
  return int((v + 32) >> 6);
}

} // namespace

void Prepare() {
  // Waited for at exit, should nothing have asked for a font by then.
  static std::future<void> loading = std::async(std::launch::async, [] { FontConfig(); });
}

uint32_t CodePointOf(uint8_t c) {
  if (c >= 0x80 && c < 0xA0) return kCp1252High[c - 0x80];
  return c;
}

// Example: 10 points at 96 dpi is 960, plus 36 is 996, divided by 72 gives 13; -10 points gives
// -13.
int PointsToPixels(int points, int dpi) {
  // MulDiv: rounded half away from zero, in 64 bits.
  int64_t p = int64_t(points) * dpi;
  return int(p >= 0 ? (p + 36) / 72 : -((-p + 36) / 72));
}

std::string StandInFamily(const std::string& family) {
  for (const StandIn& s : kStandIns)
    if (SameName(family, s.Windows)) return s.Local;
  return family;
}

struct Face::Impl {
  FaceRequest Request;
  std::string Error;
  std::string File;
  std::string Family;
  bool Fallback = false;
  bool SynthBold = false;
  bool SynthItalic = false;
  FT_Face Ft = nullptr;
  Metrics Cell;
  int UnderlinePos = 0, UnderlineSize = 1; // pixels below the baseline, thickness
  int StrikePos = 0, StrikeSize = 1;       // pixels above the baseline, thickness
  // Indexed by byte; an empty optional means not yet rendered, as opposed to a glyph without
  // pixels. Const methods fill it, so one face must not be used by two threads at once. Nothing
  // clears it, so Request and Ft must not change after the first glyph.
  mutable std::array<std::optional<Glyph>, 256> Cache;

  ~Impl() {
    if (Ft) FT_Done_Face(Ft);
  }

  // The reference stays valid as long as the Impl, since the array never moves its slots.
  const Glyph& Get(uint8_t c) const {
    std::optional<Glyph>& slot = Cache[c];
    if (!slot) slot = Render(c);
    return *slot;
  }

  Glyph Render(uint8_t c) const {
    Glyph g;
    if (!Ft) return g;
    FT_UInt index = FT_Get_Char_Index(Ft, CodePointOf(c));
    // Embedded bitmaps are refused so that the slant below has an outline to work on.
    FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP |
                     (Request.Antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    if (FT_Load_Glyph(Ft, index, flags) != 0) return g;
    FT_GlyphSlot slot = Ft->glyph;
    if (SynthItalic) FT_GlyphSlot_Oblique(slot);
    if (SynthBold) FT_GlyphSlot_Embolden(slot);
    // Read after emboldening, which can widen the advance, and before rendering, so a glyph that
    // fails to render still moves the pen.
    g.Advance = Round26(slot->advance.x);
    if (FT_Render_Glyph(slot, Request.Antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
      return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.Width = int(bm.width);
    g.Height = int(bm.rows);
    g.Pitch = g.Width;
    g.BearingX = slot->bitmap_left;
    g.BearingY = slot->bitmap_top;
    g.Coverage.assign(size_t(g.Pitch) * size_t(g.Height), 0);
    for (int y = 0; y < g.Height; ++y) {
      const uint8_t* src = bm.buffer + ptrdiff_t(y) * bm.pitch;
      uint8_t* dst = g.Coverage.data() + size_t(y) * size_t(g.Pitch);
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
        // Eight pixels per byte, leftmost in the high bit: x = 10 tests byte 1 with mask 0x20.
        for (int x = 0; x < g.Width; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
        int levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
        for (int x = 0; x < g.Width; ++x) dst[x] = uint8_t(src[x] * 255 / levels);
      }
    }
    return g;
  }
};

Face::Face() = default;
Face::~Face() = default;
Face::Face(Face&&) noexcept = default;
Face& Face::operator=(Face&&) noexcept = default;

// Each failure returns a face that keeps its request and error text but has no Ft, which is what
// Ok tests.
Face Face::Open(const FaceRequest& request) {
  Face f;
  f.impl_ = std::make_unique<Impl>();
  Impl& d = *f.impl_;
  d.Request = request;
  d.Request.PixelHeight = std::clamp(request.PixelHeight, 1, kMaxPixelHeight);
  if (!Library()) {
    d.Error = "Unable to initialise FreeType";
    return f;
  }
  std::optional<Match> m = FindFont(d.Request);
  if (!m) {
    d.Error = "No font found for \"" + request.Family + "\"";
    return f;
  }
  d.File = m->File;
  d.Family = m->Family;
  d.Fallback = m->Fallback;
  FT_Face face = nullptr;
  if (FT_New_Face(Library(), m->File.c_str(), m->Index, &face) != 0) {
    d.Error = "Unable to open font file " + m->File;
    return f;
  }
  if (!FT_IS_SCALABLE(face) || FT_Set_Pixel_Sizes(face, 0, FT_UInt(d.Request.PixelHeight)) != 0) {
    // The Impl does not own the face yet, so it has to be released here; once stored in Ft, the
    // destructor does it.
    FT_Done_Face(face);
    d.Error = "Unable to size font file " + m->File;
    return f;
  }
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  d.Ft = face;
  // The file's own style decides: fontconfig reports the style it would synthesise.
  d.SynthBold = request.Bold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
  d.SynthItalic = request.Italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);

  // The cell follows the Windows metrics (usWinAscent/usWinDescent) where the file has them.
  FT_Fixed ys = face->size->metrics.y_scale;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // Font units times y_scale give 26.6 pixels. At 2048 units per em and 16 pixels the scale is one
  // half: an ascent of 1854 becomes 927, rounded up to 15 pixels, and a descent of 434 becomes
  // 217, or 4, for a height of 19.
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    d.Cell.Ascent = Ceil26(FT_MulFix(os2->usWinAscent, ys));
    d.Cell.Descent = Ceil26(FT_MulFix(os2->usWinDescent, ys));
    d.StrikePos = Round26(FT_MulFix(os2->yStrikeoutPosition, ys));
    d.StrikeSize = std::max(1, Round26(FT_MulFix(os2->yStrikeoutSize, ys)));
  } else {
    d.Cell.Ascent = Ceil26(face->size->metrics.ascender);
    // FreeType's descender is normally negative, below the baseline, whereas Descent counts
    // downwards as positive.
    d.Cell.Descent = Ceil26(-face->size->metrics.descender);
    d.StrikePos = d.Cell.Ascent / 3;
    d.StrikeSize = std::max(1, d.Request.PixelHeight / 16);
  }
  d.Cell.Descent = std::max(0, d.Cell.Descent);
  d.Cell.Height = d.Cell.Ascent + d.Cell.Descent;
  // The font's position is negative below the baseline, hence the sign change; the minimum of 1
  // keeps the line's centre below it.
  d.UnderlinePos = std::max(1, Round26(FT_MulFix(-face->underline_position, ys)));
  d.UnderlineSize = std::max(1, Round26(FT_MulFix(face->underline_thickness, ys)));
  return f;
}

// Also false for a default-constructed or moved-from face, which has no Impl.
bool Face::Ok() const {
  return impl_ && impl_->Ft;
}

const std::string& Face::ErrorText() const {
  static const std::string none = "Font not opened";
  return impl_ ? impl_->Error : none;
}

const std::string& Face::File() const {
  static const std::string empty;
  return impl_ ? impl_->File : empty;
}

const std::string& Face::FamilyName() const {
  static const std::string empty;
  return impl_ ? impl_->Family : empty;
}

bool Face::Fallback() const {
  return impl_ && impl_->Fallback;
}
bool Face::SyntheticBold() const {
  return impl_ && impl_->SynthBold;
}
bool Face::SyntheticItalic() const {
  return impl_ && impl_->SynthItalic;
}

const FaceRequest& Face::Request() const {
  static const FaceRequest none;
  return impl_ ? impl_->Request : none;
}

Metrics Face::GetMetrics() const {
  return Ok() ? impl_->Cell : Metrics{};
}

int Face::Advance(char c) const {
  // The cast keeps bytes above 0x7F from becoming negative cache indices where char is signed.
  return Ok() ? impl_->Get(uint8_t(c)).Advance : 0;
}

int Face::TextWidth(std::string_view text) const {
  int w = 0;
  for (char c : text) w += Advance(c);
  return w;
}

bool Face::RenderChar(char c, Glyph& out) const {
  if (!Ok()) {
    out = Glyph{};
    return false;
  }
  // A copy, so the caller may alter it without touching the cache.
  out = impl_->Get(uint8_t(c));
  return true;
}

int Face::DrawText(Bitmap8& target, int x, int y, std::string_view text) const {
  if (!Ok() || !target.Pixels || target.Width <= 0 || target.Height <= 0) return 0;
  const Impl& d = *impl_;
  auto plot = [&](int px, int py, uint8_t v) {
    if (px < 0 || py < 0 || px >= target.Width || py >= target.Height) return;
    uint8_t& dst = target.Pixels[ptrdiff_t(py) * target.Pitch + px];
    // Taking the maximum keeps overlapping glyphs from erasing each other's edges.
    dst = std::max(dst, v);
  };
  int baseline = y + d.Cell.Ascent;
  int pen = x;
  for (char c : text) {
    const Glyph& g = d.Get(uint8_t(c));
    int left = pen + g.BearingX, top = baseline - g.BearingY;
    for (int gy = 0; gy < g.Height; ++gy) {
      int py = top + gy;
      // Skips only this row, as later rows of a glyph starting above the buffer may still be
      // visible.
      if (py < 0 || py >= target.Height) continue;
      const uint8_t* row = g.Coverage.data() + size_t(gy) * size_t(g.Pitch);
      for (int gx = 0; gx < g.Width; ++gx)
        if (row[gx]) plot(left + gx, py, row[gx]);
    }
    pen += g.Advance;
  }
  // Spans from x to the final pen position, so it has to run after the glyph loop.
  auto bar = [&](int top, int size) {
    for (int py = top; py < top + size; ++py)
      for (int px = x; px < pen; ++px) plot(px, py, 255);
  };
  // Centred on the position: with UnderlinePos 2 and size 3, rows 1 to 3 below the baseline are
  // filled.
  if (d.Request.Underline) bar(baseline + d.UnderlinePos - d.UnderlineSize / 2, d.UnderlineSize);
  if (d.Request.StrikeOut) bar(baseline - d.StrikePos, d.StrikeSize);
  // The full advance, including text clipped away, so a caller can continue from x plus this
  // value.
  return pen - x;
}

} // namespace font
