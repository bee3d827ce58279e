#pragma once
// The four kinds of texture the texture manager holds: static images (or blank textures filled
// pixel by pixel), multi-textures from ".vtx" files, render targets and video textures.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/device.h"

class TDravoScreen;
class TDravoVideo;
class TVessa3D_ShaderList;

enum : uint8_t { tkStatic = 0, tkMulti = 1, tkRenderTarget = 2, tkVideo = 3 };

// Destroying a texture object leaves its device objects to the device (which may be gone by
// then); Release frees them.
class TVessa3D_Texture {
public:
  virtual ~TVessa3D_Texture() = default;

  uint8_t Kind = tkStatic;
  bool Loaded = false;
  std::string Name;

  virtual bool Load(const std::string& path, const std::string& fileName, TDravoScreen* screen) = 0;
  virtual void Release() = 0;
};

class TVessa3D_StaticTexture : public TVessa3D_Texture {
public:
  TVessa3D_StaticTexture() { Kind = tkStatic; }

  gfx::TextureId Texture = 0;
  TDravoScreen* Screen = nullptr; // the device owner for map sections, given by the manager

  bool Load(const std::string& path, const std::string& fileName, TDravoScreen* screen) override;
  void Release() override;
  // A width x height ARGB texture with a full mip chain, all pixels transparent black.
  void CreateBlank(TDravoScreen* screen, int32_t width, int32_t height, const std::string& name);
  // The "{?TEXTURE" section of a map; conversion errors throw rtl::ConvertError.
  void LoadFromMapSection(const std::string& text);
  // Writes one pixel of level 0 (no-op outside the texture).
  void SetPixel(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  // Rebuilds the smaller levels from level 0 after pixels were written.
  void UpdateMipmaps();

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  gfx::Device* Device() const { return device_; }

private:
  gfx::Device* device_ = nullptr; // the device that made Texture
  int32_t width_ = 0, height_ = 0;
};

struct TVessa3D_TextureStage {
  bool Enabled = false;
  std::string TextureName;
  int32_t TextureIndex = 0;
  uint8_t ColorOp = 0;  // index into the colour-operation table
  uint8_t TexCoord = 0; // index into the texture-coordinate table
};

struct TVessa3D_TextureAnimation {
  std::string TextureName;
  int32_t TextureIndex = -1;
  int32_t TimeToShow = 250; // milliseconds
};

class TVessa3D_MultiTexture : public TVessa3D_Texture {
public:
  TVessa3D_MultiTexture() {
    Kind = tkMulti;
    Loaded = true;
  }

  float Time = 0; // animation clock, milliseconds
  bool UseAnimation = false;
  std::vector<TVessa3D_TextureAnimation> Frames;
  std::array<TVessa3D_TextureStage, 8> Stages;
  int32_t BlendMode = 0;
  bool ZWrite = true; // the manager applies its negation
  bool AlphaTest = false;
  std::string Shader;
  int32_t ShaderIndex = -1;
  int32_t CurrentFrame = 0;
  TVessa3D_ShaderList* ShaderList = nullptr; // where "Shader" is loaded

  bool Load(const std::string& path, const std::string& fileName, TDravoScreen* screen) override;
  void Release() override { Loaded = false; }
  void UpdateAnimation(float deltaTime);
  // Index of the first disabled stage (8 when all are enabled).
  int32_t FirstDisabledStage() const;
};

class TVessa3D_RenderTarget : public TVessa3D_Texture {
public:
  explicit TVessa3D_RenderTarget(TDravoScreen* screen) : Screen(screen) {
    Kind = tkRenderTarget;
    Loaded = true;
  }

  TDravoScreen* Screen = nullptr;
  gfx::TextureId SavedTarget = 0;
  bool Active = false;
  gfx::TextureId Texture = 0; // its level 0 is the surface drawn into

  bool Load(const std::string&, const std::string&, TDravoScreen*) override { return true; }
  void Release() override;
  void BeginRender();
  void ClearTarget();
  void EndRender();
};

class TVessa3D_VideoTexture : public TVessa3D_Texture {
public:
  explicit TVessa3D_VideoTexture(TDravoScreen* screen) : Screen(screen) { Kind = tkVideo; }
  ~TVessa3D_VideoTexture() override;

  TDravoScreen* Screen = nullptr;
  TDravoVideo* Video = nullptr; // owned by the screen's owner (the main window)
  bool OwnsVideo = false;       // there was no owner: this texture frees it

  bool Load(const std::string& path, const std::string& fileName, TDravoScreen* screen) override;
  void Release() override; // the video component is un-initialised and freed
  // The current frame's texture (0 while no video plays) and one step of the video.
  gfx::TextureId CurrentTexture() const;
  void Update();
};
