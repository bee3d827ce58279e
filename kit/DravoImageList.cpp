/*
 * Turns pictures into power-of-two textures divided into equal tiles, and draws a tile as a
 * coloured, rotated and scaled quad. Init hands the screen to the renderer and has each item make
 * its texture; UnInit takes the device and renderer away from the items again, and DrawEx draws
 * nothing without both. Picture size and texture size are kept apart throughout: the tile grid is
 * counted on the picture, while UVs are fractions of the larger texture.
 */
#include "kit/DravoImageList.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "kit/DravoRenderer.h"
#include "kit/DravoScreen.h"
#include "kit/DravoUtils.h"
#include "platform/app/app.h"
#include "platform/app/msgbox.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"

namespace {

// Drive and network paths stay as they are; so do absolute paths here.
bool IsAbsolutePath(const std::string& path) {
  return !path.empty() && (path[0] == '/' || path.find(':') != std::string::npos ||
                           path.find("\\\\") != std::string::npos);
}

// The picture in the top-left corner of the smallest power-of-two block (at least 2 x 2).
gfx::Image PaddedImage(const gfx::Image& image) {
  gfx::Image out;
  // A 100 x 60 picture lands in a 128 x 64 block, and the pixels around it stay 0.
  out.Width = std::max(2, gfx::NextPowerOfTwo(image.Width));
  out.Height = std::max(2, gfx::NextPowerOfTwo(image.Height));
  out.Pixels.assign(size_t(out.Width) * size_t(out.Height), 0);
  for (int y = 0; y < image.Height; ++y)
    std::copy_n(image.Pixels.begin() + ptrdiff_t(y) * image.Width, image.Width,
                out.Pixels.begin() + ptrdiff_t(y) * out.Width);
  return out;
}

int32_t PowerOfTwoAtLeast2(int32_t n) {
  int32_t p = 2;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

} // namespace

// ---- TPicture

bool TPicture::LoadFromFile(const std::string& path, std::string& error) {
  gfx::Image image;
  // Decoded into a local image first, so a failed load leaves the previous picture in place.
  if (!gfx::LoadImageFile(path, image, error)) return false;
  image_ = std::move(image);
  return true;
}

bool TPicture::LoadFromMemory(const uint8_t* data, size_t size, std::string& error) {
  gfx::Image image;
  if (!gfx::DecodeImage(data, size, image, error)) return false;
  image_ = std::move(image);
  return true;
}

// ---- TImageListItem

TImageListItem::TImageListItem(TDravoImageList* list) : list_(list) {}

TImageListItem::~TImageListItem() {
  // Only a texture of a live device can be released; Device is dropped when the screen
  // un-initialises.
  if (Texture && Device && Device == textureDevice_) Device->ReleaseTexture(Texture);
}

// Texture, Device and Renderer are not copied; an item just added has nothing to draw with until
// its own CreateTexture.
void TImageListItem::Assign(const TImageListItem& other) {
  Name = other.Name;
  picture_ = other.picture_;
  PictureWidth = other.PictureWidth;
  PictureHeight = other.PictureHeight;
  tileWidth_ = other.tileWidth_;
  tileHeight_ = other.tileHeight_;
  Rows = other.Rows;
  Columns = other.Columns;
  Filepath = other.Filepath;
  TransparentColor = other.TransparentColor;
  Transparent = other.Transparent;
  textureWidth_ = textureHeight_ = 0;
  UpdateTextureSize();
}

void TImageListItem::SetTileHeight(int32_t value) {
  // A value below 1 means one tile as high as the picture. Only whole tiles count: a height of 100
  // with tiles of 32 gives 3 rows, and the last 4 pixels belong to none.
  tileHeight_ = value < 1 ? PictureHeight : value;
  Rows = tileHeight_ > 0 ? PictureHeight / tileHeight_ : 0;
}

void TImageListItem::SetTileWidth(int32_t value) {
  tileWidth_ = value < 1 ? PictureWidth : value;
  Columns = tileWidth_ > 0 ? PictureWidth / tileWidth_ : 0;
}

void TImageListItem::SetPicture(const TPicture& value) {
  picture_ = value;
  if (value.Empty()) return;
  PictureWidth = value.Width();
  PictureHeight = value.Height();
  // Resets the grid to a single tile, so a caller wanting smaller tiles sets them after the
  // picture. PictureWidth must already be new here, as Columns is computed from it.
  SetTileWidth(PictureWidth);
  SetTileHeight(PictureHeight);
  textureWidth_ = textureHeight_ = 0;
  UpdateTextureSize();
}

void TImageListItem::SetPicture(const gfx::Image& value) {
  TPicture p;
  p.Assign(value);
  SetPicture(p);
}

void TImageListItem::UpdateTextureSize() {
  GetTextureWidth();
  GetTextureHeight();
}

int32_t TImageListItem::GetTextureWidth() {
  // A size below 2 marks both as not yet known, which is why setting them to 0 elsewhere forces a
  // new calculation.
  if (textureWidth_ < 2 || textureHeight_ < 2) {
    textureWidth_ = PowerOfTwoAtLeast2(PictureWidth);
    textureHeight_ = PowerOfTwoAtLeast2(PictureHeight);
  }
  return textureWidth_;
}

int32_t TImageListItem::GetTextureHeight() {
  GetTextureWidth();
  return textureHeight_;
}

// Reads the file again if there is a path, drops a stale texture id, makes a texture if none is
// left, and then brings sizes and grid up to date. A texture still valid on the current device is
// kept, even if the file's picture has changed.
void TImageListItem::CreateTexture() {
  TDravoScreen* screen = list_ ? list_->DravoScreen : nullptr;
  gfx::Device* device = screen ? screen->Device() : nullptr;
  bool loadFailed = false;

  Filepath = rtl::Trim(Filepath);
  if (!Filepath.empty()) {
    std::string path = Filepath;
    if (!IsAbsolutePath(path)) {
      std::string exe = app::ExeFolder();
      std::error_code ec;
      // Changes the working directory of the whole process; a failure goes into ec and is ignored,
      // as the full path is built anyway.
      std::filesystem::current_path(exe, ec);
      path = exe + "/" + path;
    }
    if (rtl::FileExists(path)) {
      std::string error;
      // The flag is needed because picture_ still holds the old picture after a failed load, and
      // that must not become the texture.
      loadFailed = !picture_.LoadFromFile(path, error);
    }
  }

  // A texture made on another device is gone with it.
  gfx::TextureDesc desc;
  if (Texture && device && (textureDevice_ != device || !device->TextureInfo(Texture, desc))) {
    Texture = 0;
    textureDevice_ = nullptr;
  }

  if (!picture_.Empty()) {
    Device = device;
    Renderer = list_ ? list_->Renderer.get() : nullptr;
    if (tileHeight_ < 1) tileHeight_ = picture_.Height();
    if (tileWidth_ < 1) tileWidth_ = picture_.Width();
  } else if (Texture) {
    Device = device;
    Renderer = list_ ? list_->Renderer.get() : nullptr;
  }

  if (!Texture) {
    std::string error;
    if (device && !picture_.Empty() && !loadFailed) {
      gfx::TextureOptions options;
      options.Mipmaps = true;
      // The key has full alpha, so a black key is 0xFF000000 and differs from the 0 passed for an
      // item without transparency.
      options.ColorKey = Transparent ? ColorToARGBAlpha(TransparentColor, 0) | 0xFF000000u : 0;
      Texture = gfx::CreateTextureFromImage(*device, PaddedImage(picture_.Image()), options,
                                            "ImageList:" + Name, error);
    }
    if (Texture) {
      textureDevice_ = device;
    } else {
      // Also reached when there is no device or no picture, so an empty item in the list ends the
      // application as well.
      app::ShowMessageBox("Error", "Error creating texture " + Name, app::MsgKind::Error,
                          app::MsgButtons::Ok);
      app::App().Terminate();
    }
  }

  if (Texture && device && device->TextureInfo(Texture, desc)) {
    textureWidth_ = std::max(2, desc.Width);
    textureHeight_ = std::max(2, desc.Height);
  }
  // Without a picture (a file that has gone) the kept texture keeps its sizes.
  if (!picture_.Empty()) {
    PictureHeight = std::max(1, picture_.Height());
    PictureWidth = std::max(1, picture_.Width());
    Rows = PictureHeight / std::max(1, tileHeight_);
    Columns = PictureWidth / std::max(1, tileWidth_);
  }
  if (!Texture) UpdateTextureSize();

  // Pictures with a path can be read again next time, so their pixels are dropped. Others keep
  // theirs, the source for a texture on a new device.
  if (!Filepath.empty()) picture_.Clear();
}

void TImageListItem::ReleaseTexture(bool releaseTextures) {
  // Without releaseTextures the id and its device are remembered, and the next CreateTexture
  // reuses the texture if that device still has it.
  if (releaseTextures && Texture) {
    if (Device && Device == textureDevice_) Device->ReleaseTexture(Texture);
    Texture = 0;
    textureDevice_ = nullptr;
  }
  Renderer = nullptr;
  Device = nullptr;
}

void TImageListItem::PatternUV(int32_t patternIndex, float& u0, float& v0, float& u1,
                               float& v1) const {
  float tw = float(std::max(1, textureWidth_));
  float th = float(std::max(1, textureHeight_));
  if (patternIndex == -1) {
    u0 = v0 = 0;
    u1 = float(PictureWidth) / tw;
    v1 = float(PictureHeight) / th;
    return;
  }
  // A grid with no whole tile has only the first; negative patterns draw that one too.
  int32_t last = Rows > 0 && Columns > 0 ? Rows * Columns - 1 : 0;
  // With 4 columns and 2 rows of 32-pixel tiles in a 128 x 64 texture, pattern 5 is column 1, row
  // 1: u runs from 0.25 to 0.5 and v from 0.5 to 1. Pattern 9 is clamped to 7.
  int32_t p = std::clamp(patternIndex, 0, last);
  int32_t column = Columns > 0 ? p % Columns : 0;
  int32_t row = Columns > 0 ? p / Columns : 0;
  u0 = float(column * tileWidth_) / tw;
  v0 = float(row * tileHeight_) / th;
  u1 = float((column + 1) * tileWidth_) / tw;
  v1 = float((row + 1) * tileHeight_) / th;
}

void TImageListItem::Draw(int32_t x, int32_t y, int32_t patternIndex, int32_t blendMode) {
  float fx = float(x), fy = float(y);
  float w = float(tileWidth_), h = float(tileHeight_);
  DrawEx(fx, fy, fx + w, fy, fx + w, fy + h, fx, fy + h, 0, 0, 0, 1, 1, 0xFFFFFFFFu, 0xFFFFFFFFu,
         0xFFFFFFFFu, 0xFFFFFFFFu, false, false, patternIndex, blendMode);
}

void TImageListItem::DrawEx(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                            float y4, float rotation, float centerX, float centerY, float scaleX,
                            float scaleY, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            bool mirror, bool flip, int32_t patternIndex, int32_t blendMode) {
  if (!Renderer || !Device) return;
  if (scaleX == 0) scaleX = 1;
  if (scaleY == 0) scaleY = 1;
  TDravoScreen* screen = Renderer->Screen;
  if (blendMode != -1 && screen) screen->SetBlendMode(blendMode);
  Renderer->SetColors(c1, c2, c3, c4);
  Renderer->SetMirror(mirror);
  Renderer->SetFlip(flip);
  float u0, v0, u1, v1;
  PatternUV(patternIndex, u0, v0, u1, v1);
  // The corners go top left, top right, bottom right, bottom left, matching the order in which
  // Draw passes its points.
  Renderer->SetUV(u0, v0, u1, v0, u1, v1, u0, v1);
  Device->SetTexture(0, Texture);
  Renderer->SetQuad(x1, y1, x2, y2, x3, y3, x4, y4);
  // The centre is an offset from the first corner, not a screen position.
  Renderer->Rotate(x1 + centerX, y1 + centerY, rotation, scaleX, scaleY);
  Renderer->Draw();
}

// ---- TImageListCollection

TImageListItem& TImageListCollection::Add() {
  // Each item is held by pointer, so the returned reference stays valid when the vector grows.
  items_.push_back(std::make_unique<TImageListItem>(owner_));
  return *items_.back();
}

void TImageListCollection::Delete(int32_t index) {
  if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
}

void TImageListCollection::Assign(const TImageListCollection& other) {
  // Without this test, assigning a collection to itself would clear the items before copying them.
  if (&other == this) return;
  items_.clear();
  for (const auto& item : other.items_) Add().Assign(*item);
}

// ---- TDravoImageList

TDravoImageList::TDravoImageList(app::Component* owner) : app::Component(owner) {
  Renderer = std::make_unique<TDravoRenderer>();
  NotifyOwnerComponents(this, opInsert);
}

TDravoImageList::~TDravoImageList() {
  NotifyOwnerComponents(this, opRemove);
  ImageList.Clear();
}

void TDravoImageList::Notification(app::Component* component, TOperation operation) {
  auto* screen = dynamic_cast<TDravoScreen*>(component);
  if (!screen) return;
  if (operation == opInsert && !DravoScreen) DravoScreen = screen;
  if (operation == opRemove && DravoScreen == screen) DravoScreen = nullptr;
}

void TDravoImageList::Init() {
  if (!DravoScreen) return;
  if (Renderer) {
    Renderer->SetScreen(DravoScreen);
    Renderer->Init();
  }
  // Without a device the items are left alone, since CreateTexture would report an error and
  // terminate for each one lacking a texture.
  if (!DravoScreen->Device()) return;
  for (int32_t i = 0; i < ImageList.Count(); ++i) ImageList[i].CreateTexture();
}

void TDravoImageList::UnInit(bool releaseTextures) {
  if (Renderer) Renderer->Finalize();
  for (int32_t i = 0; i < ImageList.Count(); ++i) ImageList[i].ReleaseTexture(releaseTextures);
}
