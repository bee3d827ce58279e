#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
#include <cstdint>
#include <string>

class TDravoScreen;
class TVessa3D_ShaderList;

class TVessa3D_Textures {
public:
  explicit TVessa3D_Textures(std::string basePath) : BasePath(std::move(basePath)) {}
  std::string BasePath;
  void Init(TDravoScreen*, TVessa3D_ShaderList*) {}
  void Clear() {}
  void ResetStages() {}
  void SetTexture(int32_t) {}
  void Update(float) {}
  void ReleaseRenderTargets() {}
  void RestoreRenderTargets() {}
  int32_t Count() const { return 0; }
  // Handle for a texture file name, -1 when missing (the scene parts ask by name).
  int32_t Load(const std::string&) { return -1; }
  // "{?TEXTURE" section: a new static texture read from the section text.
  void LoadStaticTextureSection(const std::string&) {}
};
