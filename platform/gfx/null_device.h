#pragma once
// A device that draws nothing: it keeps the state shadow and records every call, and can be
// told to report a lost device or to fail its resources. Every test that does not look at
// pixels uses it.
#include <string>
#include <vector>

#include "platform/gfx/device_state.h"

namespace gfx {

class NullDevice : public DeviceState {
public:
  struct Draw {
    Primitive Type;
    int StartVertex;
    int PrimitiveCount;
    VertexLayout Layout;
    BufferId Stream; // 0 for client-memory draws
    std::array<TextureId, MaxStages> Textures;
    bool InScene;
    std::vector<uint8_t> Vertices; // client-memory draws: the bytes drawn
    const char* Refused = nullptr; // why no back end would draw it; null when drawn
    BufferId Indices = 0;          // indexed draws: StartVertex is the base vertex
    int StartIndex = 0;
  };

  explicit NullDevice(const PresentParams& params = {});

  std::string Name() const override { return "null"; }
  DeviceStatus TestCooperativeLevel() override;
  // Fails while the device is lost (as the old device did) or when FailReset is set.
  bool Reset(const PresentParams& params) override;
  bool GetCaps(Caps& caps) const override;
  bool BeginScene() override;
  bool EndScene() override;
  bool Present() override;
  void Clear(bool target, bool depth, uint32_t argb) override;

  void SetRenderState(RS state, uint32_t value) override;
  void SetTextureStageState(int stage, TSS state, uint32_t value) override;
  void SetSamplerState(int stage, SS state, uint32_t value) override;
  void SetTransform(Transform t, const glm::mat4& m) override;
  void SetLight(int index, const Light& light) override;
  void LightEnable(int index, bool on) override;
  void SetMaterial(const Material& m) override;
  TextureId CreateTexture(const TextureDesc& desc, const std::string& label) override;
  void ReleaseTexture(TextureId id) override;
  bool LockTexture(TextureId id, int level, LockedRect& rect) override;
  void SetTexture(int stage, TextureId id) override;
  bool SetRenderTarget(TextureId id) override;
  BufferId CreateVertexBuffer(int bytes, VertexLayout layout, bool dynamic,
                              const std::string& label) override;
  void ReleaseVertexBuffer(BufferId id) override;
  uint8_t* LockVertexBuffer(BufferId id, int offset, int bytes, bool discard) override;
  void SetVertexLayout(VertexLayout layout) override;
  void SetStreamSource(BufferId id, int stride) override;
  void DrawPrimitive(Primitive type, int startVertex, int primitiveCount) override;
  BufferId CreateIndexBuffer(const uint16_t* indices, int count, const std::string& label) override;
  void ReleaseIndexBuffer(BufferId id) override;
  // Counted and kept only when it reads inside its buffers, as a device would draw it.
  void DrawIndexedPrimitive(Primitive type, BufferId indices, int baseVertex, int startIndex,
                            int primitiveCount) override;
  void DrawPrimitiveUP(Primitive type, int primitiveCount, const void* vertices,
                       int stride) override;
  bool ReadBackBuffer(std::vector<uint32_t>& pixels, int& width, int& height) override;

  // Number of recorded calls that start with prefix (e.g. "SetRenderState(SrcBlend").
  int CountCalls(const std::string& prefix) const;

  // Switches for tests.
  DeviceStatus Status = DeviceStatus::Ok; // what TestCooperativeLevel reports
  bool FailReset = false;
  bool FailCaps = false;
  bool FailCreateTexture = false;
  bool FailCreateBuffer = false;
  bool FailLock = false;    // texture and buffer locks
  bool RecordStates = true; // state setters appear in Calls
  bool Record = true;       // Calls and Draws are kept (off for long runs: they only grow)

  // What tests look at.
  bool InScene = false;
  int Scenes = 0, Presents = 0, Clears = 0, Resets = 0;
  uint32_t LastClearColor = 0;
  bool LastClearTarget = false, LastClearDepth = false;
  std::vector<Draw> Draws;
  std::vector<std::string> Calls; // one line per call, in order

private:
  void RecordDraw(const char* call, Draw d); // its line, with the refusal, and the draw
};

// Names of the states, as the null device records them.
const char* StateName(RS state);
const char* StateName(TSS state);
const char* StateName(SS state);

} // namespace gfx
