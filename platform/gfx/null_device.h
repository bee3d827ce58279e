#pragma once
// A device that draws nothing: it keeps the state shadow and records every call, and can be
// told to report a lost device. Every test that does not look at pixels uses it.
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
  };

  explicit NullDevice(const PresentParams& params = {});

  std::string Name() const override { return "null"; }
  DeviceStatus TestCooperativeLevel() override { return Status; }
  bool Reset(const PresentParams& params) override;
  bool BeginScene() override;
  bool EndScene() override;
  bool Present() override;
  void Clear(bool target, bool depth, uint32_t argb) override;
  void DrawPrimitive(Primitive type, int startVertex, int primitiveCount) override;
  void DrawPrimitiveUP(Primitive type, int primitiveCount, const void* vertices,
                       int stride) override;
  bool ReadBackBuffer(std::vector<uint32_t>& pixels, int& width, int& height) override;

  // What tests look at.
  DeviceStatus Status = DeviceStatus::Ok;
  bool FailReset = false;
  bool FailCreateTexture = false;
  bool InScene = false;
  int Scenes = 0, Presents = 0, Clears = 0, Resets = 0;
  uint32_t LastClearColor = 0;
  std::vector<Draw> Draws;
  std::vector<std::string> Calls; // one line per call, in order
};

} // namespace gfx
