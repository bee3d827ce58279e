#pragma once
// The image list: pictures turned into textures of the screen's device, drawn whole or one tile
// of a grid at a time as a screen-space quad through the quad renderer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/DravoScreen.h"
#include "platform/app/component.h"
#include "platform/gfx/device.h"
#include "platform/gfx/image.h"

class TDravoRenderer;
class TDravoImageList;

// A decoded picture (ARGB pixels); empty until something is loaded.
class TPicture {
public:
  bool Empty() const { return image_.Width <= 0 || image_.Height <= 0; }
  int32_t Width() const { return Empty() ? 0 : image_.Width; }
  int32_t Height() const { return Empty() ? 0 : image_.Height; }
  const gfx::Image& Image() const { return image_; }

  // False (picture unchanged) when the file is missing or not an image.
  bool LoadFromFile(const std::string& path, std::string& error);
  bool LoadFromMemory(const uint8_t* data, size_t size, std::string& error);
  void Assign(const gfx::Image& image) { image_ = image; }
  void Clear() { image_ = {}; }

private:
  gfx::Image image_;
};

class TImageListItem {
public:
  explicit TImageListItem(TDravoImageList* list = nullptr);
  ~TImageListItem();
  TImageListItem(const TImageListItem&) = delete;
  TImageListItem& operator=(const TImageListItem&) = delete;

  int32_t Rows = 0;    // PictureHeight div TileHeight
  int32_t Columns = 0; // PictureWidth div TileWidth
  std::string Name;
  TDravoRenderer* Renderer = nullptr; // the list's, taken when the texture is made
  gfx::Device* Device = nullptr;      // the screen's, taken when the texture is made
  gfx::TextureId Texture = 0;
  int32_t PictureHeight = 0, PictureWidth = 0;
  std::string Filepath;          // an image file to load instead of the picture
  uint32_t TransparentColor = 0; // colour key, $00BBGGRR
  bool Transparent = false;

  TDravoImageList* List() const { return list_; }
  const TPicture& Picture() const { return picture_; }
  void SetPicture(const TPicture& value);
  void SetPicture(const gfx::Image& value);
  int32_t TileWidth() const { return tileWidth_; }
  int32_t TileHeight() const { return tileHeight_; }
  void SetTileWidth(int32_t value);
  void SetTileHeight(int32_t value);
  void SetTransparentColor(uint32_t value) { TransparentColor = value; }
  int32_t GetTextureWidth();
  int32_t GetTextureHeight();
  int32_t TextureWidth() const { return textureWidth_; }
  int32_t TextureHeight() const { return textureHeight_; }

  // Copies what a stream would: name, picture, tiles, file and colour key.
  void Assign(const TImageListItem& other);

  void CreateTexture();
  // With false the texture survives a device reset and CreateTexture keeps it.
  void ReleaseTexture(bool releaseTextures);

  // The picture (PatternIndex -1) or one tile at (x, y) in its own size; BlendMode -1 keeps the
  // screen's blending.
  void Draw(int32_t x, int32_t y, int32_t patternIndex, int32_t blendMode);
  // Corners clockwise from the top left; rotation (degrees) and scale turn and size the quad
  // about (centerX, centerY), taken relative to the first corner. Scale 0 counts as 1.
  void DrawEx(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
              float rotation, float centerX, float centerY, float scaleX, float scaleY, uint32_t c1,
              uint32_t c2, uint32_t c3, uint32_t c4, bool mirror, bool flip, int32_t patternIndex,
              int32_t blendMode);

  // Texture coordinates of a pattern (-1: the whole picture) as left, top, right, bottom.
  void PatternUV(int32_t patternIndex, float& u0, float& v0, float& u1, float& v1) const;

private:
  void UpdateTextureSize();

  TDravoImageList* list_;
  TPicture picture_;
  int32_t tileHeight_ = 1, tileWidth_ = 1;
  int32_t textureHeight_ = 0, textureWidth_ = 0;
  gfx::Device* textureDevice_ = nullptr; // the device the texture lives on
};

class TImageListCollection {
public:
  explicit TImageListCollection(TDravoImageList* owner = nullptr) : owner_(owner) {}

  TImageListItem& Add();
  int32_t Count() const { return int32_t(items_.size()); }
  TImageListItem& operator[](int32_t index) { return *items_[size_t(index)]; }
  const TImageListItem& operator[](int32_t index) const { return *items_[size_t(index)]; }
  void Delete(int32_t index);
  void Clear() { items_.clear(); }
  // Replaces the items with copies of the other collection's.
  void Assign(const TImageListCollection& other);
  TDravoImageList* Owner() const { return owner_; }

private:
  TDravoImageList* owner_;
  std::vector<std::unique_ptr<TImageListItem>> items_;
};

class TDravoImageList : public app::Component, public TDravoScreenClient {
public:
  explicit TDravoImageList(app::Component* owner);
  ~TDravoImageList() override;

  TImageListCollection ImageList{this};
  TDravoScreen* DravoScreen = nullptr;
  std::unique_ptr<TDravoRenderer> Renderer;

  void SetImageList(const TImageListCollection& value) { ImageList.Assign(value); }
  void SetDravoScreen(TDravoScreen* value) override { DravoScreen = value; }
  TDravoScreen* GetDravoScreen() const override { return DravoScreen; }
  TKind ScreenKind() const override { return TKind::ImageList; }
  // An inserted screen is linked when none is; the linked screen leaving unlinks it.
  void Notification(app::Component* component, TOperation operation) override;
  void ScreenCreateTextures() override { Init(); }
  void ScreenReleaseTextures() override { UnInit(false); }

  // The screen's first pass after every device creation and reset: renderer and textures.
  void Init();
  // Before a reset and at release (the screen passes false: managed textures survive).
  void UnInit(bool releaseTextures);
};
