/*
 * Holds the point lights: reads them from map text, writes them back, and hands them to the
 * device. A map section passes through ReadActorLines, which adds a light per line and lets the
 * light parse its own pairs. The fields of a light are the source; its D3DLight is a copy that
 * Enable refreshes through UpdateD3DLight before sending it. Adding and deleting must keep Items
 * and the ID index in step.
 */
#include "engine/Vessa3DLight.h"

#include <cmath>

#include "engine/Vessa3DMapFile.h"
#include "kit/DravoScreen.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"
#include "platform/rtl/strings.h"

namespace {

gfx::Light ZeroLight() {
  gfx::Light l;
  for (int i = 0; i < 4; ++i) l.Diffuse[i] = l.Specular[i] = l.Ambient[i] = 0;
  for (float& p : l.Position) p = 0;
  l.Range = 0;
  l.Attenuation0 = l.Attenuation1 = l.Attenuation2 = 0;
  return l;
}

} // namespace

// A static light casts shadows by default and a dynamic one does not; a map line can set either
// flag on its own.
TVessa3D_Light::TVessa3D_Light(const std::string& name, bool isDynamic, int32_t id)
    : D3DLight(ZeroLight()), IsDynamic(isDynamic), CastShadows(!isDynamic) {
  Name = name;
  ID = id;
  Pos = MakeVec3(0, 0, 0);
  Rot = MakeVec3(0, 0, 0);
  Scale = MakeVec3(0, 0, 0);
}

// Rebuilds the device copy from the fields, so call it after changing colour, position or radius.
// Brightness takes no part here; the lightmapper applies it.
void TVessa3D_Light::UpdateD3DLight() {
  // Colours stay on the 0..255 scale: with linear attenuation 1 that is full strength at 255.
  const float c[4] = {Color.r, Color.g, Color.b, Color.a};
  for (int i = 0; i < 4; ++i) D3DLight.Diffuse[i] = D3DLight.Specular[i] = c[i];
  D3DLight.Position[0] = Pos.x;
  D3DLight.Position[1] = Pos.y;
  D3DLight.Position[2] = Pos.z;
  D3DLight.Range = Radius;
  D3DLight.Attenuation0 = 0;
  D3DLight.Attenuation1 = 1.0f;
  D3DLight.Attenuation2 = 0;
}

TColor4 TVessa3D_Light::Illumination(const TVec3& point) const {
  TColor4 out{0, 0, 0, 0};
  const float d = PointDistance(Pos, point);
  // Written as a negation so that a NaN distance also counts as out of range.
  if (!(d <= Radius)) return out;
  auto channel = [d](float c) -> float {
    if (!(c > 0)) return 0;
    if (d <= 0) return 1; // at the light itself: saturated, never 0/0
    // For example, a channel of 255 gives 0.5 at distance 510, and is already capped at 1 for
    // distances of 255 or less.
    float v = c / d;      // colour on the 0..255 scale times 1 / d
    return v > 1 ? 1 : v;
  };
  out.r = channel(Color.r);
  out.g = channel(Color.g);
  out.b = channel(Color.b);
  out.a = channel(Color.a);
  return out;
}

bool TVessa3D_Light::LoadFromString(const std::string& s) {
  // Pairs are applied in the order they come, so a repeated key takes its last value and a missing
  // key keeps what the light already had.
  ForEachActorPair(s, [&](const std::string& key, const std::string& value) {
    if (ReadCommonPair("light", key, value)) return;
    if (key == "radius")
      Radius = TextToFixed(value);
    else if (key == "r")
      Color.r = float(rtl::StrToInt(value));
    else if (key == "g")
      Color.g = float(rtl::StrToInt(value));
    else if (key == "b")
      Color.b = float(rtl::StrToInt(value));
    else if (key == "brightness")
      Brightness = TextToFixed(value);
    else if (key == "isdynamic")
      IsDynamic = rtl::StrToBool(value);
    else if (key == "castshadows")
      CastShadows = rtl::StrToBool(value);
  });
  return true;
}

void TVessa3D_Light::SaveToString(std::string& s) {
  std::string pos, rot, scale;
  Vec3ToText(pos, Pos.x, Pos.y, Pos.z);
  Vec3ToText(rot, Rot.x, Rot.y, Rot.z);
  Vec3ToText(scale, Scale.x, Scale.y, Scale.z);
  // Colours are written as whole numbers because LoadFromString reads them back with StrToInt;
  // alpha is not written.
  s = "Light=" + Name + ";Pos=" + pos + ";Rot=" + rot + ";Scale=" + scale +
      ";Radius=" + FixedToText(Radius) + ";r=" + rtl::IntToStr(rtl::Round(Color.r)) +
      ";g=" + rtl::IntToStr(rtl::Round(Color.g)) + ";b=" + rtl::IntToStr(rtl::Round(Color.b)) +
      ";Brightness=" + FixedToText(Brightness) + ";IsDynamic=" + rtl::BoolToStr(IsDynamic) +
      ";CastShadows=" + rtl::BoolToStr(CastShadows) + ";";
}

int32_t TVessa3D_Lights::AddLight(const std::string& name, bool isDynamic) {
  // The callback reports IDs already taken in this list, which IndexOfID relies on to name a
  // single light.
  int32_t id = NewRandomID(999999, [&](int32_t v) { return IndexOfID(v) != -1; });
  Items.push_back(std::make_unique<TVessa3D_Light>(name, isDynamic, id));
  // Must follow the push directly: the index takes the last entry of Items as the new one.
  byID_.Appended(Items);
  return Count() - 1;
}

int32_t TVessa3D_Lights::IndexOfID(int32_t id) const {
  return byID_.Find(Items, id);
}

void TVessa3D_Lights::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return;
  // Read before the erase, which destroys the light, because the index still needs the ID to drop
  // its entry.
  int32_t id = Items[index]->ID;
  Items.erase(Items.begin() + index);
  byID_.Erased(Items, size_t(index), id);
}

bool TVessa3D_Lights::LoadFromMapSection(const std::string& text) {
  const std::string header = "{?LIGHTS";
  ReadActorLines(text, header, [&](const std::string& line) {
    // The light needs a name before its line is parsed; the line's own pairs are applied to it
    // afterwards.
    int32_t index = AddLight(TemporaryActorName("$LightCreateFromFile"), false);
    Items[index]->LoadFromString(line);
  });
  // True when the section closed with "END}" (a stray line without "=" ends it early).
  bool reading = false, result = false;
  ForEachLine(text, [&](std::string_view line) {
    // The closing line has no "=" either, so it passes through here first and is then set to true
    // below; the order of the two tests matters.
    if (reading && !line.empty() && line.find('=') == std::string_view::npos) {
      reading = false;
      result = false;
    }
    if (line == "END}") {
      reading = false;
      result = true;
    } else if (line == header) {
      reading = true;
    }
  });
  return result;
}

void TVessa3D_Lights::Enable(bool on) {
  gfx::Device* dev = Screen ? Screen->Device() : nullptr;
  if (!dev) return;
  dev->SetRenderState(gfx::RS::NormalizeNormals, 1);
  dev->SetRenderState(gfx::RS::ShadeMode, 2); // Gouraud
  for (int32_t i = 0; i < Count(); ++i) {
    TVessa3D_Light& light = *Items[i];
    light.UpdateD3DLight();
    light.D3DLight.Position[0] = light.Pos.x;
    light.D3DLight.Position[1] = light.Pos.y;
    light.D3DLight.Position[2] = light.Pos.z;
    // The position in Items is the device light number, so deleting a light renumbers those behind
    // it until the next Enable sends them again.
    dev->SetLight(i, light.D3DLight);
    dev->LightEnable(i, on);
  }
}
