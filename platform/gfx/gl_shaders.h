#pragma once
// GLSL generation for the fixed-function pipeline: one program per state key.
#include <array>
#include <cstdint>
#include <string>

#include "platform/gfx/device.h"

namespace gfx {

struct StageKey {
  uint8_t ColorOp = top::Disable, AlphaOp = top::Disable;
  uint8_t ColorArg[3] = {ta::Current, ta::Texture, ta::Current}; // arg0, arg1, arg2
  uint8_t AlphaArg[3] = {ta::Current, ta::Texture, ta::Current};
  uint8_t CoordSet = 0;    // uv set the stage reads
  uint8_t CoordSource = 0; // tci value >> 16: 0 set, 1 normal, 2 position, 3 reflection, 4 sphere
  bool ResultTemp = false;
  bool HasTexture = false;
  bool NextHasTexture = false; // premodulate reads the next stage's texture

  bool operator==(const StageKey&) const = default;
};

struct ShaderKey {
  VertexLayout Layout = VertexLayout::None;
  bool Lighting = false;
  bool ColorVertex = true;
  uint8_t DiffuseSource = mcs::Color1, AmbientSource = mcs::Material;
  bool NormalizeNormals = false;
  uint8_t AlphaFunc = 0; // 0: no alpha test
  bool ClipZeroToOne = true;
  uint8_t StageCount = 0; // stages before the first disabled one
  // With lighting: the enabled lights, unrolled in the program. Per light whether its range can
  // cut it off, and the attenuation's form.
  uint8_t LightCount = 0;
  std::array<uint8_t, 8> LightRange{}; // 1: range test
  std::array<uint8_t, 8> LightAtten{}; // one of the kAtten values
  std::array<StageKey, MaxStages> Stages{};

  bool operator==(const ShaderKey&) const = default;

  // A compact text naming the key, used as the cache key.
  std::string Id() const;
};

// Attenuation forms: 1 / (a0 + a1 d + a2 d^2) in general; a1 d alone; no attenuation at all.
enum : uint8_t { kAttenGeneral = 0, kAttenLinear = 1, kAttenNone = 2 };

// True when the stage's operations read its texture.
bool StageReadsTexture(const StageKey& stage);

// The two sources of a key's program.
std::string VertexShaderSource(const ShaderKey& key);
std::string FragmentShaderSource(const ShaderKey& key);

// Compiles and links the key's program (GL must be current); 0 and the log on failure.
unsigned BuildProgram(const ShaderKey& key, std::string& log);

// The program that scales the back buffer (sampler uBack, rows stored top first) over a target of
// uTarget pixels, drawn as one triangle of three vertices without attributes.
unsigned BuildPresentProgram(std::string& log);

} // namespace gfx
