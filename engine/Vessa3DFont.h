#pragma once
// The texture font: one face rasterised into a square atlas of the texture manager, one cell
// per character, drawn as one textured quad per character in the GUI's view.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Vessa3DRender.h"
#include "engine/Vessa3DUtils.h"

class TVessa3D_Textures;

// Where the font and the GUI send their drawing: the texture manager and the renderer in the
// engine; tests record it.
class TVessa3D_QuadPainter {
public:
  virtual ~TVessa3D_QuadPainter() = default;
  virtual void SetTexture(int32_t index) = 0;
  // The renderer's unit quad (side 1, centred on its position).
  virtual void DrawActorQuad(const TVec3& pos, const TVec3& rot, const TVec3& scale) = 0;
  virtual void DrawQuad(const TVessa3D_Quad& quad, const TVec3& pos, const TVec3& rot,
                        const TVec3& scale) = 0;
  // DrawQuad right after a DrawQuad of this painter with nothing else drawn between them.
  virtual void DrawNextQuad(const TVessa3D_Quad& quad, const TVec3& pos, const TVec3& rot,
                            const TVec3& scale) {
    DrawQuad(quad, pos, rot, scale);
  }
};

// Glyph metrics and coverage of one face, behind which the atlas layout is made.
class TVessa3D_GlyphSource {
public:
  virtual ~TVessa3D_GlyphSource() = default;
  // Opens the face with an em of pixelHeight pixels; false when no such font can be made.
  virtual bool Open(const std::string& face, int32_t pixelHeight, bool bold, bool italic,
                    bool underline, bool strikeOut, bool antialiased) = 0;
  // The cell of one character: its advance and the line height (ascent + descent).
  virtual void Extent(uint8_t c, int32_t& cx, int32_t& cy) = 0;
  // Draws c with its cell's top-left corner at (x, y) into an 8-bit coverage surface,
  // clipped to the surface.
  virtual void Draw(uint8_t c, int32_t x, int32_t y, uint8_t* surface, int32_t width,
                    int32_t height) = 0;
};

struct TVessa3D_FontGlyph {
  float U0 = 0, V0 = 0, U1 = 0, V1 = 0;
  float Aspect = 0; // cell width / cell height
};

class TVessa3D_Font {
public:
  TVessa3D_Font();

  TVessa3D_Textures* Textures = nullptr;
  std::array<TVessa3D_FontGlyph, 256> Glyphs{};
  std::array<int32_t, 256> CharIndex{};
  std::string Chars;
  int32_t TextureHeight = 0;
  int32_t TextureWidth = 0;
  float Scale = 0;
  std::string TextureName;
  int32_t TextureIndex = 0;
  // The atlas as top-down ARGB texels, kept so a reload of the same font costs nothing.
  std::vector<uint32_t> Pixels;
  TVessa3D_QuadPainter* Painter = nullptr;

  void SetTextures(TVessa3D_Textures* textures) { Textures = textures; }
  void Load(const std::string& faceName, const std::string& chars, int32_t size, int32_t flags);
  void Build(const std::string& faceName, const std::string& chars, int32_t size, int32_t flags);
  void BuildCharIndex();
  void DrawText(const std::string& text, float x, float y, float size, float aspect);
  float TextWidth(const std::string& text, float size) const;
  bool HasChar(uint8_t c) const { return CharIndex[c] != -1; }

  // The glyph source a build uses; FreeType by default, a fake in tests.
  using GlyphSourceFactory = std::function<std::unique_ptr<TVessa3D_GlyphSource>()>;
  static void SetGlyphSourceFactory(GlyphSourceFactory factory);
  // The device's largest texture side.
  static void SetMaxTextureWidth(int32_t width);
  static int32_t MaxTextureWidth();

private:
  struct BuildKey {
    std::string Face, Chars;
    int32_t Size = 0, Flags = 0, MaxWidth = 0;
    bool operator==(const BuildKey&) const = default;
  };
  bool built_ = false;
  BuildKey last_;
  std::vector<std::vector<uint32_t>> levels_; // the atlas's texture levels, once made
  std::array<TVessa3D_FontGlyph, 256> builtGlyphs_{};
};

// The glyph source over the system's fonts (FreeType with fontconfig).
std::unique_ptr<TVessa3D_GlyphSource> MakeSystemGlyphSource();

// Atlas side for a font size and flags before the device limit (exposed for tests).
int32_t FontAtlasSide(int32_t size, int32_t flags, size_t charCount);
