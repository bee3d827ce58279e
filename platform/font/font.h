#pragma once
// Text rasterised with FreeType from fonts found through fontconfig. Strings are 8-bit
// (Windows-1252); the Windows family names the game asks for map to metric-compatible stand-ins.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace font {

// Loads the font configuration (the font list and its rules) on a thread of its own, so that it
// is ready when the first face is opened.
void Prepare();

// Code point of an 8-bit character (bytes 0x80-0x9F as Windows-1252, the rest as Latin-1).
uint32_t CodePointOf(uint8_t c);

// Pixel height of a point size at a resolution: points * dpi / 72, rounded like MulDiv.
int PointsToPixels(int points, int dpi);

// The family that stands in for a Windows family ("Arial" -> "Liberation Sans"); the name itself
// when there is none.
std::string StandInFamily(const std::string& family);

struct FaceRequest {
  std::string Family;   // e.g. "Arial"
  int PixelHeight = 16; // em height in pixels (a Windows font height of -PixelHeight)
  bool Bold = false;
  bool Italic = false;
  bool Underline = false; // drawn by DrawText only
  bool StrikeOut = false; // drawn by DrawText only
  bool Antialias = true;  // false: two-level coverage (0 or 255)
};

// Cell metrics in pixels; Height = Ascent + Descent.
struct Metrics {
  int Ascent = 0;
  int Descent = 0;
  int Height = 0;
};

// One rasterised character: coverage rows, top row first.
struct Glyph {
  int Width = 0, Height = 0, Pitch = 0;
  int BearingX = 0;              // from the pen to the bitmap's left column
  int BearingY = 0;              // from the baseline up to the bitmap's top row
  int Advance = 0;               // hinted advance in pixels
  std::vector<uint8_t> Coverage; // Pitch * Height bytes, 0 (empty) to 255 (covered)
};

// A caller's 8-bit buffer (coverage or grey).
struct Bitmap8 {
  uint8_t* Pixels = nullptr;
  int Width = 0, Height = 0, Pitch = 0;
};

class Face {
public:
  Face();
  ~Face();
  Face(Face&&) noexcept;
  Face& operator=(Face&&) noexcept;

  // Finds and opens the face; check Ok(). A missing family is replaced by fontconfig's best
  // match (Fallback() is then true); only no usable font file at all fails.
  static Face Open(const FaceRequest& request);

  bool Ok() const;
  const std::string& ErrorText() const;  // why Open failed
  const std::string& File() const;       // the font file used
  const std::string& FamilyName() const; // the family of that file
  bool Fallback() const;                 // the requested family (or its stand-in) was not found
  bool SyntheticBold() const;            // bold asked for, emboldened from a regular file
  bool SyntheticItalic() const;          // italic asked for, slanted from an upright file
  const FaceRequest& Request() const;

  Metrics GetMetrics() const;
  // Hinted advance of one 8-bit character (0 without a glyph and on a failed face).
  int Advance(char c) const;
  // Width (sum of advances, no kerning) and cell height of a string.
  int TextWidth(std::string_view text) const;
  int TextHeight() const { return GetMetrics().Height; }

  // Rasterises one character; false (and an empty glyph) on a failed face.
  bool RenderChar(char c, Glyph& out) const;

  // Draws a string into the buffer with its cell's top-left at (x, y) (baseline at y + Ascent),
  // keeping the larger coverage per pixel; clipped to the buffer. Returns the pen advance.
  int DrawText(Bitmap8& target, int x, int y, std::string_view text) const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace font
