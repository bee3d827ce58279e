#pragma once
// The engine's one texture manager: every texture is an entry of its list, addressed by its
// index (the texture handle, -1 none). It also owns the device's texture state: the bound
// texture, the blend state and the eight texture stages.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Vessa3DTexture.h"

class TDravoScreen;
class TVessa3D_ShaderList;

class TVessa3D_Textures {
public:
  explicit TVessa3D_Textures(std::string basePath) : BasePath(std::move(basePath)) {}

  TDravoScreen* Screen = nullptr;
  int32_t CurrentIndex = 0;
  int32_t LastStage = -1;
  std::string BasePath;
  int32_t CurrentBlendMode = 0;
  bool StagesClean = false;
  TVessa3D_ShaderList* ShaderList = nullptr;
  std::vector<std::unique_ptr<TVessa3D_Texture>> Items;

  void Init(TDravoScreen* screen, TVessa3D_ShaderList* shaderList);
  int32_t Add(uint8_t kind);
  int32_t Load(const std::string& name);
  int32_t IndexOf(const std::string& name) const;
  int32_t Count() const { return int32_t(Items.size()); }
  // The entry of a handle, or null. In the header: every draw asks for the bound one.
  TVessa3D_Texture* Get(int32_t index) const {
    return index >= 0 && index < Count() ? Items[size_t(index)].get() : nullptr;
  }

  void SetTexture(int32_t index);
  void SetTextureAndLightmap(int32_t texture, int32_t lightmap);
  void SetBlendMode(int32_t mode) { SetBlendState(mode, true, false); }
  void SetBlendState(int32_t mode, bool zWrite, bool alphaTest);
  void SetStage(const TVessa3D_TextureStage& stage, int32_t stageIndex);
  void ResetStages();
  void LoadStages(int32_t index);
  void Update(float deltaTime);
  void Clear();
  void ReleaseRenderTargets();
  void RestoreRenderTargets() {}

  // Makes entry index a named static texture of top-down ARGB texels (the GUI font's sheet).
  bool SetStaticPixels(int32_t index, const std::string& name, int32_t width, int32_t height,
                       const std::vector<uint32_t>& argb);
  // Texels of every level of a static entry, level 0 first; empty when it has no texture.
  std::vector<std::vector<uint32_t>> StaticLevels(int32_t index) const;
  // As SetStaticPixels, with all levels given: none is computed again.
  bool SetStaticLevels(int32_t index, const std::string& name, int32_t width, int32_t height,
                       const std::vector<std::vector<uint32_t>>& levels);

  // "{?TEXTURE" section: a new static entry read from the section text.
  void LoadStaticTextureSection(const std::string& sectionText);

private:
  void Bind(int32_t index, int depth);
  gfx::Device* Dev() const;
};
