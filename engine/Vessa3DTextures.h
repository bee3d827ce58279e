#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
#include <cstdint>
#include <string>
#include <vector>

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
  // Used by the GUI's font (placeholders until the manager is built).
  int32_t Add(uint8_t) { return -1; }                      // new entry of a kind; its index
  int32_t IndexOf(const std::string&) const { return -1; } // entry of that name, no loading
  // Makes entry index a named static texture of top-down ARGB texels.
  bool SetStaticPixels(int32_t, const std::string&, int32_t, int32_t,
                       const std::vector<uint32_t>&) {
    return false;
  }
  // "{?TEXTURE" section: a new static texture read from the section text.
  void LoadStaticTextureSection(const std::string&) {}
};
