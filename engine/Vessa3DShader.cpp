/*
 * Keeps compiled effects in a list and hands out their positions as handles. Load answers a known
 * name from the list and otherwise adds an entry and compiles the file.
 */
#include "engine/Vessa3DShader.h"

#include "engine/Vessa3DLog.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"

void TVessa3D_Shader::Release() {
  Effect.reset();
  Loaded = false;
}

bool TVessa3D_Shader::LoadFromFile(const std::string& path) {
  // Dropped first, so a failed compile does not leave the previous effect in use.
  Release();
  std::string messages;
  Effect = gfx::Effect::CompileFile(path, messages);
  if (!Effect) {
    Loaded = false;
    Log("Effectt File Error! Message: " + messages);
    return false;
  }
  Loaded = true;
  Technique = Effect->Technique();
  LogDebug("Shader loaded successfully " + path);
  return true;
}

int32_t TVessa3D_ShaderList::IndexOf(const std::string& name) const {
  std::string lower = rtl::LowerCase(name);
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (rtl::LowerCase(Shaders[size_t(i)]->Name) == lower) return i;
  return -1;
}

int32_t TVessa3D_ShaderList::Add() {
  auto shader = std::make_unique<TVessa3D_Shader>();
  shader->Screen = Screen;
  Shaders.push_back(std::move(shader));
  return Count() - 1;
}

int32_t TVessa3D_ShaderList::Load(const std::string& name) {
  int32_t handle = IndexOf(name);
  if (handle >= 0) return handle;
  if (!rtl::FileExists(rtl::DataFile(BasePath, name))) {
    Log("Effect file not exists: " + name);
    return -1;
  }
  handle = Add();
  TVessa3D_Shader& s = *Shaders[size_t(handle)];
  s.Name = name;
  // The result is not passed on: a file that fails to compile still gets a handle, with Loaded
  // false, and later loads of that name return it without compiling again.
  s.LoadFromFile(BasePath + name);
  return handle;
}

TVessa3D_Shader* TVessa3D_ShaderList::Get(int32_t index) const {
  return index >= 0 && index < Count() ? Shaders[size_t(index)].get() : nullptr;
}
