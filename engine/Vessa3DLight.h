#pragma once
// Point lights placed in a map or added by the game, and their device lights.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Vessa3DDefaultActor.h"
#include "engine/Vessa3DListIndex.h"
#include "platform/gfx/device.h"

class TDravoScreen;

class TVessa3D_Light : public TVessa3D_DefaultActor {
public:
  TVessa3D_Light(const std::string& name, bool isDynamic, int32_t id);

  gfx::Light D3DLight; // zero until UpdateD3DLight
  float Radius = 256.0f;
  TColor4 Color{255, 255, 255, 0}; // 0..255
  float Brightness = 256.0f;
  bool IsDynamic;
  bool CastShadows;

  void UpdateD3DLight();
  float GetR() const { return Color.r; }
  float GetG() const { return Color.g; }
  float GetB() const { return Color.b; }
  // What the device's point light gives a surface at that point, per channel 0..1 (saturated):
  // colour / (0 + 1 * d + 0 * d^2) within the range, nothing beyond it; full at the light itself.
  TColor4 Illumination(const TVec3& point) const;

  bool LoadFromString(const std::string& s) override;
  void SaveToString(std::string& s) override;
};

class TVessa3D_Lights {
public:
  TDravoScreen* Screen = nullptr;
  std::vector<std::unique_ptr<TVessa3D_Light>> Items; // the index is the device light number

  void SetScreen(TDravoScreen* screen) { Screen = screen; }
  int32_t AddLight(const std::string& name, bool isDynamic);
  int32_t Count() const { return int32_t(Items.size()); }
  int32_t IndexOfID(int32_t id) const;
  void Delete(int32_t index); // an index out of range does nothing
  void Clear() {
    Items.clear();
    byID_.Cleared();
  }
  bool LoadFromMapSection(const std::string& text);
  void Enable(bool on);

private:
  TVessa3D_ListIndex<TVessa3D_Light> byID_;
};
