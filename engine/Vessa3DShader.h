#pragma once
// Effect files of multi-textures: each file compiled once, answered by name afterwards (names
// compared lower-cased). Entries are never removed, so effects survive map changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/effect.h"

class TDravoScreen;

class TVessa3D_Shader {
public:
  std::string Name;
  TDravoScreen* Screen = nullptr;
  bool Loaded = false;
  std::string Technique; // the first technique; nothing selects another
  std::unique_ptr<gfx::Effect> Effect;

  void Release();
  bool LoadFromFile(const std::string& path);
};

class TVessa3D_ShaderList {
public:
  explicit TVessa3D_ShaderList(std::string basePath) : BasePath(std::move(basePath)) {}

  std::string BasePath;
  TDravoScreen* Screen = nullptr;
  std::vector<std::unique_ptr<TVessa3D_Shader>> Shaders;

  void SetScreen(TDravoScreen* screen) { Screen = screen; }
  int32_t Load(const std::string& name);
  int32_t IndexOf(const std::string& name) const;
  int32_t Add();
  int32_t Count() const { return int32_t(Shaders.size()); }
  // The shader of a handle, or null.
  TVessa3D_Shader* Get(int32_t index) const;
};
