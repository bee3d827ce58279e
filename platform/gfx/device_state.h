#pragma once
// The state shadow shared by every back end, with the fixed-function pipeline's defaults, and
// the bookkeeping of textures and vertex buffers that lives in memory on every back end.
#include <map>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/gfx/device.h"

namespace gfx {

class DeviceState : public Device {
public:
  DeviceState();

  const PresentParams& Params() const override { return params_; }

  // In the header: a frame sets thousands of states through these.
  void SetRenderState(RS state, uint32_t value) override {
    if (state < RS::Count) rs_[size_t(state)] = value;
  }
  uint32_t GetRenderState(RS state) const override { return rs_[size_t(state)]; }
  void SetTextureStageState(int stage, TSS state, uint32_t value) override {
    if (stage >= 0 && stage < MaxStages && state < TSS::Count)
      tss_[size_t(stage)][size_t(state)] = value;
  }
  uint32_t GetTextureStageState(int stage, TSS state) const override;
  void SetSamplerState(int stage, SS state, uint32_t value) override;
  uint32_t GetSamplerState(int stage, SS state) const override;
  void SetTransform(Transform t, const glm::mat4& m) override;
  const glm::mat4& GetTransform(Transform t) const override { return transforms_[size_t(t)]; }
  void SetLight(int index, const Light& light) override;
  void LightEnable(int index, bool on) override;
  bool LightEnabled(int index) const override;
  const Light* GetLight(int index) const;
  void SetMaterial(const Material& m) override { material_ = m; }
  const Material& GetMaterial() const override { return material_; }

  TextureId CreateTexture(const TextureDesc& desc, const std::string& label) override;
  void ReleaseTexture(TextureId id) override;
  bool TextureInfo(TextureId id, TextureDesc& desc) const override;
  bool LockTexture(TextureId id, int level, LockedRect& rect) override;
  void UnlockTexture(TextureId id, int level) override;
  void SetTexture(int stage, TextureId id) override;
  TextureId GetTexture(int stage) const override;
  bool SetRenderTarget(TextureId id) override;

  BufferId CreateVertexBuffer(int bytes, VertexLayout layout, bool dynamic,
                              const std::string& label) override;
  void ReleaseVertexBuffer(BufferId id) override;
  uint8_t* LockVertexBuffer(BufferId id, int offset, int bytes, bool discard) override;
  void UnlockVertexBuffer(BufferId id) override;
  void SetVertexLayout(VertexLayout layout) override { layout_ = layout; }
  VertexLayout GetVertexLayout() const override { return layout_; }
  void SetStreamSource(BufferId id, int stride) override;
  BufferId CreateIndexBuffer(const uint16_t* indices, int count, const std::string& label) override;
  void ReleaseIndexBuffer(BufferId id) override;

  DeviceStats Stats() const override { return stats_; }
  void RequestScreenshot(ScreenshotFn fn) override { screenshot_ = std::move(fn); }

  // Puts every state back to its default (a reset does this).
  void ResetStates();

  // The CPU copies, for tests and readers (null when there is none).
  const std::vector<uint8_t>* TextureBytes(TextureId id, int level) const;
  const std::vector<uint8_t>* BufferBytes(BufferId id) const;
  const std::vector<uint16_t>* IndexData(BufferId id) const;

  int TextureCount() const { return int(textures_.size()); }
  int BufferCount() const { return int(buffers_.size()); }
  BufferId StreamSource() const { return stream_; }
  int StreamStride() const { return streamStride_; }
  TextureId RenderTarget() const { return renderTarget_; }

  // The label a resource was made with ("" when there is none).
  const std::string& Label(TextureId id) const;
  const std::string& Label(BufferId id) const;

protected:
  // A draw as every back end takes it: what it reads, or why it is refused. A refused draw is
  // counted in the stats.
  struct DrawCheck {
    const char* Refused = nullptr; // null: the draw is made
    VertexLayout Layout = VertexLayout::None;
    int Stride = 0;
    int Vertices = 0;
  };
  // From the stream source (its layout stands in when none is set).
  DrawCheck CheckStreamDraw(bool inScene, Primitive type, int startVertex, int primitiveCount);
  // From client memory, with the layout set.
  DrawCheck CheckMemoryDraw(bool inScene, Primitive type, int primitiveCount, const void* vertices,
                            int stride);
  DrawCheck Refuse(const char* why);

  struct TextureData {
    TextureDesc Desc;
    std::string Label;
    std::vector<std::vector<uint8_t>> Levels; // level 0 first
    std::vector<bool> Written;                // the level was locked at least once
    bool Dirty = true;                        // changed since the back end last saw it
  };
  struct BufferData {
    int Bytes = 0;
    VertexLayout Layout = VertexLayout::None;
    bool Dynamic = false;
    std::string Label;
    std::vector<uint8_t> Data;
    int LockBegin = 0, LockEnd = 0;   // the range of the open lock
    int DirtyBegin = 0, DirtyEnd = 0; // bytes changed since the last upload (empty: none)
  };
  struct IndexBufferData {
    std::string Label;
    std::vector<uint16_t> Indices;
    std::vector<uint16_t> MaxTo; // MaxTo[k]: the largest of indices 0..k
  };
  // An indexed draw that reads only inside its buffers, as the back ends take it.
  struct IndexedDraw {
    BufferData* Vertices = nullptr;
    const IndexBufferData* Indices = nullptr;
    VertexLayout Layout = VertexLayout::None; // the stream's, else its buffer's
    int Stride = 0;
    int Count = 0;                 // indices read
    const char* Refused = nullptr; // why it is not drawn, counted as a refused draw
  };
  // False when the draw must draw nothing: outside a scene, no primitives, a negative start, a
  // buffer missing, a layout or stride that cannot be read, an index range past the index
  // buffer's end, or a corner past the vertex buffer's end.
  bool CheckIndexedDraw(bool inScene, Primitive type, BufferId indices, int baseVertex,
                        int startIndex, int primitiveCount, IndexedDraw& out);
  TextureData* FindTexture(TextureId id);
  const TextureData* FindTexture(TextureId id) const;
  BufferData* FindBuffer(BufferId id);
  const BufferData* FindBuffer(BufferId id) const;
  const IndexBufferData* FindIndexBuffer(BufferId id) const;
  // Called by Present: hands the back buffer to a pending screenshot request.
  void DeliverScreenshot();

  PresentParams params_;
  std::array<uint32_t, size_t(RS::Count)> rs_{};
  std::array<std::array<uint32_t, size_t(TSS::Count)>, MaxStages> tss_{};
  std::array<std::array<uint32_t, size_t(SS::Count)>, MaxStages> ss_{};
  std::array<glm::mat4, size_t(Transform::Count)> transforms_{};
  std::array<TextureId, MaxStages> stageTextures_{};
  std::map<int, Light> lights_;
  std::map<int, bool> lightOn_;
  Material material_;
  VertexLayout layout_ = VertexLayout::None;
  BufferId stream_ = 0;
  int streamStride_ = 0;
  TextureId renderTarget_ = 0;
  std::unordered_map<TextureId, TextureData> textures_;
  std::unordered_map<BufferId, BufferData> buffers_;
  std::unordered_map<BufferId, IndexBufferData> indexBuffers_;
  // The entries of the first numbers by number, null when released: a frame looks up a
  // resource at every bind and draw. Numbers past them are looked up in the maps.
  static constexpr uint32_t kSlots = 1u << 16;
  std::vector<TextureData*> textureSlots_;
  std::vector<BufferData*> bufferSlots_;
  std::vector<IndexBufferData*> indexSlots_;
  template <class T>
  static void SetSlot(std::vector<T*>& slots, uint32_t id, std::type_identity_t<T>* entry);
  uint32_t nextTexture_ = 1, nextBuffer_ = 1;
  DeviceStats stats_;
  ScreenshotFn screenshot_;
};

} // namespace gfx
