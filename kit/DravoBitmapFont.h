#pragma once
// The bitmap font: glyph cells for 2D text, cut from a grid in an image-list item or rasterised
// into a texture of its own. It keeps the tables; it draws nothing itself.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/DravoScreen.h"
#include "platform/app/component.h"
#include "platform/gfx/device.h"

class TDravoRenderer;
class TDravoImageList;
namespace font {
class Face;
}

enum TBitmapFontPositionMode { pmTopLeft, pmCenter };

struct TBitmapFontCellUV {
  float U0 = 0, V0 = 0, U1 = 0, V1 = 0;
};
struct TBitmapFontCellSize {
  int32_t Width = 0, Height = 0;
};

// Flags of BuildFromGDI.
namespace bitmapfont {
constexpr int32_t Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8, NoAntialias = 16,
                  SquareCells = 32;
// The 95 printable characters from the blank to the tilde.
std::string PrintableCharacters();
// The texel of a coverage value: white with a 4-bit alpha, or transparent black.
uint16_t CoverageTexel(uint8_t coverage);
} // namespace bitmapfont

class TDravoBitmapFont : public app::Component, public TDravoScreenClient {
public:
  explicit TDravoBitmapFont(app::Component* owner);
  ~TDravoBitmapFont() override;

  gfx::Device* Device = nullptr; // the screen's, taken at initialisation
  std::unique_ptr<TDravoRenderer> Renderer;
  int32_t TextureWidth = 0, TextureHeight = 0;
  std::array<TBitmapFontCellUV, 256> CellUV{};
  std::array<TBitmapFontCellSize, 256> CellSize{};
  float CenterX = 0, CenterY = 0;
  float Scale = 0;
  bool OwnTexture = true;
  gfx::TextureId Texture = 0;
  std::array<int32_t, 256> CharIndex{};
  int32_t CellWidth = 0, CellHeight = 0;
  float ScaleX = 1.0f, ScaleY = 1.0f;
  float Rotation = 0, CharRotation = 0;
  int32_t Spacing = 0;
  std::array<uint32_t, 4> Colors{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  TBitmapFontPositionMode PositionMode = pmTopLeft;
  TDravoScreen* DravoScreen = nullptr;
  int32_t LineSpace = 10;

  int32_t Red() const { return red_; }
  int32_t Green() const { return green_; }
  int32_t Blue() const { return blue_; }
  int32_t Alpha() const { return alpha_; }
  void SetRed(int32_t value);
  void SetGreen(int32_t value);
  void SetBlue(int32_t value);
  void SetAlpha(int32_t value);

  const std::string& FontName() const { return fontName_; }
  const std::string& Characters() const { return characters_; }
  TDravoImageList* DravoImageList() const { return imageList_; }
  int32_t DravoImageIndex() const { return imageIndex_; }

  void SetDravoScreen(TDravoScreen* value) override { DravoScreen = value; }
  TDravoScreen* GetDravoScreen() const override { return DravoScreen; }
  TKind ScreenKind() const override { return TKind::BitmapFont; }
  // An inserted screen is linked when none is; the linked screen or image list leaving
  // unlinks it.
  void Notification(app::Component* component, TOperation operation) override;
  void ScreenInit() override { Init(); }
  void ScreenUnInit() override { UnInit(); }
  void SetDravoImageList(TDravoImageList* value);
  // Takes the cells from that item's grid; an index beyond the list is only stored.
  void SetDravoImageIndex(int32_t value);
  // Cell order of the characters; empty means the 95 printable ones.
  void SetCharacters(const std::string& value);
  // Rasterises the characters of a font face into a texture of its own (cells by code).
  void BuildFromGDI(const std::string& faceName, const std::string& chars, int32_t size,
                    int32_t flags);

  // The screen's second pass after every device creation and reset.
  void Init();
  void UnInit();

private:
  void ReleaseOwnTexture();
  void UpdateColors();
  void RasteriseCells(font::Face& face, const std::string& chars, bool square, bool italic,
                      std::vector<uint8_t>& coverage);
  void UploadCoverage(const std::vector<uint8_t>& coverage);

  int32_t red_ = 255, green_ = 255, blue_ = 255, alpha_ = 255;
  std::string fontName_;
  std::string characters_;
  TDravoImageList* imageList_ = nullptr;
  int32_t imageIndex_ = 0;
  gfx::Device* textureDevice_ = nullptr; // the device the own texture lives on
};
