#pragma once
// The 3D device: the subset of a fixed-function pipeline the kit and the engine draw with.
// State values keep the numbering of the data formats that store them (texture files, effect
// files), so a number read from a file can be set as it stands.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

namespace gfx {

enum class RS : uint8_t { // render states
  ZEnable,
  ZWriteEnable,
  ZFunc,
  AlphaBlendEnable,
  SrcBlend,
  DestBlend,
  BlendOp,
  AlphaTestEnable,
  AlphaFunc,
  AlphaRef,
  FillMode,
  CullMode,
  Lighting,
  Ambient, // ARGB
  ColorVertex,
  NormalizeNormals,
  TextureFactor, // ARGB
  SpecularEnable,
  FogEnable,
  DiffuseMaterialSource,
  AmbientMaterialSource,
  ShadeMode,
  Dither,
  LastPixel,
  Count
};

enum class TSS : uint8_t { // texture-stage states
  ColorOp,
  ColorArg1,
  ColorArg2,
  AlphaOp,
  AlphaArg1,
  AlphaArg2,
  TexCoordIndex,
  ColorArg0,
  AlphaArg0,
  ResultArg,
  TextureTransformFlags,
  Count
};

enum class SS : uint8_t { // sampler states
  AddressU,
  AddressV,
  AddressW,
  MagFilter,
  MinFilter,
  MipFilter,
  Count
};

// Values.
namespace top { // texture operations
constexpr uint32_t Disable = 1, SelectArg1 = 2, SelectArg2 = 3, Modulate = 4, Modulate2x = 5,
                   Modulate4x = 6, Add = 7, AddSigned = 8, AddSigned2x = 9, Subtract = 10,
                   AddSmooth = 11, BlendDiffuseAlpha = 12, BlendTextureAlpha = 13,
                   BlendFactorAlpha = 14, BlendTextureAlphaPM = 15, BlendCurrentAlpha = 16,
                   PreModulate = 17, ModulateAlphaAddColor = 18, ModulateColorAddAlpha = 19,
                   ModulateInvAlphaAddColor = 20, ModulateInvColorAddAlpha = 21, BumpEnvMap = 22,
                   BumpEnvMapLuminance = 23, DotProduct3 = 24, MultiplyAdd = 25, Lerp = 26;
}
namespace ta { // texture arguments
constexpr uint32_t Diffuse = 0, Current = 1, Texture = 2, TFactor = 3, Specular = 4, Temp = 5,
                   Constant = 6, SelectMask = 0xF, Complement = 0x10, AlphaReplicate = 0x20;
}
namespace blend {
constexpr uint32_t Zero = 1, One = 2, SrcColor = 3, InvSrcColor = 4, SrcAlpha = 5, InvSrcAlpha = 6,
                   DestAlpha = 7, InvDestAlpha = 8, DestColor = 9, InvDestColor = 10,
                   SrcAlphaSat = 11, BothSrcAlpha = 12, BothInvSrcAlpha = 13, BlendFactor = 14;
}
namespace blendop {
constexpr uint32_t Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5;
}
namespace cmp {
constexpr uint32_t Never = 1, Less = 2, Equal = 3, LessEqual = 4, Greater = 5, NotEqual = 6,
                   GreaterEqual = 7, Always = 8;
}
namespace cull {
constexpr uint32_t None = 1, CW = 2, CCW = 3;
}
namespace fill {
constexpr uint32_t Point = 1, Wireframe = 2, Solid = 3;
}
namespace filter {
constexpr uint32_t None = 0, Point = 1, Linear = 2, Anisotropic = 3;
}
namespace address {
constexpr uint32_t Wrap = 1, Mirror = 2, Clamp = 3, Border = 4, MirrorOnce = 5;
}
namespace tci { // texture-coordinate sources, or-ed with the set index in TexCoordIndex
constexpr uint32_t PassThru = 0, CameraSpaceNormal = 0x10000, CameraSpacePosition = 0x20000,
                   CameraSpaceReflectionVector = 0x30000, SphereMap = 0x40000;
}
namespace mcs { // material colour source
constexpr uint32_t Material = 0, Color1 = 1, Color2 = 2;
}

constexpr int MaxStages = 8;

enum class Transform : uint8_t { World, View, Projection, Count };

// The three vertex layouts the engine draws with.
enum class VertexLayout : uint8_t {
  None,
  Mesh,     // 36 bytes: position, normal, diffuse ARGB, one uv set
  Lightmap, // 32 bytes: position, diffuse ARGB, two uv sets
  Screen,   // 28 bytes: x, y, z, rhw, diffuse ARGB, one uv set (pre-transformed)
};
int VertexStride(VertexLayout layout);

enum class Primitive : uint8_t { TriangleList, TriangleStrip, LineList, TriangleFan };
// Vertices a draw of that many primitives reads.
int VertexCount(Primitive type, int primitiveCount);

// Texel layouts as they lie in memory, low byte first (ARGB8888 is B, G, R, A).
enum class Format : uint8_t { ARGB8888, XRGB8888, ARGB4444, RGB565, ARGB1555, RGB888 };
int BytesPerPixel(Format format);
// One texel to and from 32-bit ARGB; formats without alpha read as opaque.
uint32_t DecodePixel(Format format, const uint8_t* texel);
void EncodePixel(Format format, uint8_t* texel, uint32_t argb);

enum class DeviceStatus : uint8_t { Ok, Lost, NotReset };

struct Light { // a point light of the fixed-function model
  float Diffuse[4] = {1, 1, 1, 0};
  float Specular[4] = {0, 0, 0, 0};
  float Ambient[4] = {0, 0, 0, 0};
  float Position[3] = {0, 0, 0};
  float Range = 0;
  float Attenuation0 = 0, Attenuation1 = 1, Attenuation2 = 0;
};

struct Material {
  float Diffuse[4] = {1, 1, 1, 1};
  float Ambient[4] = {1, 1, 1, 1};
  float Specular[4] = {0, 0, 0, 0};
  float Emissive[4] = {0, 0, 0, 0};
  float Power = 0;
};

// The number of a texture or a vertex buffer, 0 for none. One type each, so that a buffer is
// never bound as a texture.
template <class Kind> struct ResourceId {
  uint32_t Value = 0;
  constexpr ResourceId() = default;
  constexpr ResourceId(uint32_t value) : Value(value) {}
  constexpr explicit operator bool() const { return Value != 0; }
  constexpr bool operator==(const ResourceId&) const = default;
  constexpr auto operator<=>(const ResourceId&) const = default;
};
using TextureId = ResourceId<struct TextureKind>;
using BufferId = ResourceId<struct BufferKind>;

struct TextureDesc {
  int Width = 0, Height = 0;
  Format Fmt = Format::ARGB8888;
  int Levels = 1; // 0 = full mip chain
  bool RenderTarget = false;
};

struct LockedRect {
  uint8_t* Bits = nullptr;
  int Pitch = 0;
};

struct PresentParams {
  int Width = 800, Height = 600;
  bool FullScreen = false;
  bool VSync = false; // present once per retrace
  bool DepthBuffer = true;
  Format BackBufferFormat = Format::XRGB8888;
};

struct Caps {
  int MaxTextureWidth = 8192, MaxTextureHeight = 8192;
  int MaxTextureStages = MaxStages;
  int MaxActiveLights = 8;
};

// Counters a back end keeps for tests and the log.
struct DeviceStats {
  int ProgramsCompiled = 0; // GL: each state key compiles once
  int Draws = 0;
  int RefusedDraws = 0; // draws no back end can make (see DeviceState::CheckStreamDraw)
  int Uploads = 0;      // texture and buffer uploads
};

// Receives the back buffer at the next present, top-down ARGB.
using ScreenshotFn =
    std::function<void(const std::vector<uint32_t>& pixels, int width, int height)>;

// One state of any of the three kinds, as effect passes assign them and the 2D screen keeps
// them.
struct StateRef {
  enum Kind : uint8_t { Render, Stage, Sampler };
  Kind Type = Render;
  uint8_t State = 0; // an RS, TSS or SS value
  int Index = 0;     // stage or sampler (0 for render states)
};

// Every state setter has a getter of the current value; the shadow lives in DeviceState.
class Device {
public:
  virtual ~Device() = default;

  virtual std::string Name() const = 0;
  virtual DeviceStatus TestCooperativeLevel() = 0;
  // Back to the default states with no texture bound; textures and buffers survive (they
  // live in the managed pool). Fails while the device is lost.
  virtual bool Reset(const PresentParams& params) = 0;
  virtual const PresentParams& Params() const = 0;
  virtual bool GetCaps(Caps& caps) const {
    caps = Caps{};
    return true;
  }
  // Size and format of the back buffer.
  virtual bool GetBackBufferDesc(TextureDesc& desc) const {
    desc = TextureDesc{Params().Width, Params().Height, Params().BackBufferFormat, 1, true};
    return true;
  }
  virtual DeviceStats Stats() const { return {}; }

  virtual bool BeginScene() = 0;
  virtual bool EndScene() = 0;
  virtual bool Present() = 0;
  // Clears target (colour as ARGB) and/or depth (to 1.0).
  virtual void Clear(bool target, bool depth, uint32_t argb) = 0;

  virtual void SetRenderState(RS state, uint32_t value) = 0;
  virtual uint32_t GetRenderState(RS state) const = 0;
  virtual void SetTextureStageState(int stage, TSS state, uint32_t value) = 0;
  virtual uint32_t GetTextureStageState(int stage, TSS state) const = 0;
  virtual void SetSamplerState(int stage, SS state, uint32_t value) = 0;
  virtual uint32_t GetSamplerState(int stage, SS state) const = 0;
  virtual void SetTransform(Transform t, const glm::mat4& m) = 0;
  virtual const glm::mat4& GetTransform(Transform t) const = 0;
  virtual void SetLight(int index, const Light& light) = 0;
  virtual void LightEnable(int index, bool on) = 0;
  virtual bool LightEnabled(int index) const = 0;
  virtual void SetMaterial(const Material& m) = 0;
  virtual const Material& GetMaterial() const = 0;

  // Textures: 0 on failure. A label names the resource in debug output.
  virtual TextureId CreateTexture(const TextureDesc& desc, const std::string& label) = 0;
  virtual void ReleaseTexture(TextureId id) = 0;
  virtual bool TextureInfo(TextureId id, TextureDesc& desc) const = 0;
  // Rows top first, texels in the texture's Format, on a CPU copy that reaches the GPU at the
  // next draw that binds the texture. Mip levels nobody locked are made from level 0.
  virtual bool LockTexture(TextureId id, int level, LockedRect& rect) = 0;
  virtual void UnlockTexture(TextureId id, int level) = 0;
  virtual void SetTexture(int stage, TextureId id) = 0;
  virtual TextureId GetTexture(int stage) const = 0;
  // Renders into a render-target texture (0 = the back buffer).
  virtual bool SetRenderTarget(TextureId id) = 0;

  // Vertex buffers: 0 on failure.
  virtual BufferId CreateVertexBuffer(int bytes, VertexLayout layout, bool dynamic,
                                      const std::string& label) = 0;
  virtual void ReleaseVertexBuffer(BufferId id) = 0;
  // bytes 0 locks the rest of the buffer; a range outside it gives null.
  virtual uint8_t* LockVertexBuffer(BufferId id, int offset, int bytes, bool discard) = 0;
  virtual void UnlockVertexBuffer(BufferId id) = 0;
  virtual void SetVertexLayout(VertexLayout layout) = 0;
  virtual VertexLayout GetVertexLayout() const = 0;
  virtual void SetStreamSource(BufferId id, int stride) = 0;
  virtual void DrawPrimitive(Primitive type, int startVertex, int primitiveCount) = 0;
  // Index buffers: 16-bit indices, given once at creation; 0 on failure.
  virtual BufferId CreateIndexBuffer(const uint16_t* indices, int count,
                                     const std::string& label) = 0;
  virtual void ReleaseIndexBuffer(BufferId id) = 0;
  // Draws the primitives whose corners are the indices from startIndex on, each plus
  // baseVertex, into the bound stream. A draw that would read outside either buffer draws
  // nothing.
  virtual void DrawIndexedPrimitive(Primitive type, BufferId indices, int baseVertex,
                                    int startIndex, int primitiveCount) = 0;
  // Draws from client memory (the 2D path and debug lines).
  virtual void DrawPrimitiveUP(Primitive type, int primitiveCount, const void* vertices,
                               int stride) = 0;

  // Reads back the current back buffer as top-down ARGB pixels (tests, screenshots).
  virtual bool ReadBackBuffer(std::vector<uint32_t>& pixels, int& width, int& height) = 0;
  // Hands the back buffer to fn at the next Present (once).
  virtual void RequestScreenshot(ScreenshotFn fn) = 0;
};

// The one dispatch from a StateRef to the device's getters and setters.
uint32_t GetState(const Device& device, const StateRef& state);
void SetState(Device& device, const StateRef& state, uint32_t value);

} // namespace gfx

template <class Kind> struct std::hash<gfx::ResourceId<Kind>> {
  size_t operator()(gfx::ResourceId<Kind> id) const noexcept {
    return std::hash<uint32_t>{}(id.Value);
  }
};
