/*
 * Keeps an in-memory copy of a graphics device's render, stage, sampler, light and transform
 * states, and owns the bytes of its textures, vertex buffers and index buffers. Resources are
 * created under a number, filled through lock and unlock, and marked dirty on unlock. Lookups by
 * number go through slot tables that mirror the owning maps, so creating and releasing must update
 * both. Before a draw, the check methods combine the bound stream, layout and stride, and either
 * describe what will be read or count a refusal. Free functions at the top convert pixels and work
 * out vertex sizes and counts.
 */
#include "platform/gfx/device_state.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace gfx {

// Bytes one vertex of the layout takes. A layout without a case, None among them, gives 0, so the
// draw checks reject None before they compare strides.
int VertexStride(VertexLayout layout) {
  switch (layout) {
  case VertexLayout::Mesh:
    return 36;
  case VertexLayout::Lightmap:
    return 32;
  case VertexLayout::Screen:
    return 28;
  default:
    return 0;
  }
}

// A strip or fan shares vertices between neighbours: 4 triangles read 6 vertices, where a list
// reads 12. A count of zero or less gives 0 and not the 2 that the strip formula would yield.
int VertexCount(Primitive type, int primitiveCount) {
  if (primitiveCount <= 0) return 0;
  switch (type) {
  case Primitive::TriangleList:
    return primitiveCount * 3;
  case Primitive::TriangleStrip:
  case Primitive::TriangleFan:
    return primitiveCount + 2;
  case Primitive::LineList:
    return primitiveCount * 2;
  }
  return 0;
}

// State is a bare number whose meaning depends on Type, so it is cast to the matching enum here.
// Index counts for stage and sampler states and is ignored for render states.
uint32_t GetState(const Device& d, const StateRef& s) {
  switch (s.Type) {
  case StateRef::Render:
    return d.GetRenderState(RS(s.State));
  case StateRef::Stage:
    return d.GetTextureStageState(s.Index, TSS(s.State));
  default:
    return d.GetSamplerState(s.Index, SS(s.State));
  }
}

// The write side of GetState, with the same split by Type. The two must agree, or a value read
// through one would be restored to a different state through the other.
void SetState(Device& d, const StateRef& s, uint32_t value) {
  switch (s.Type) {
  case StateRef::Render:
    d.SetRenderState(RS(s.State), value);
    break;
  case StateRef::Stage:
    d.SetTextureStageState(s.Index, TSS(s.State), value);
    break;
  default:
    d.SetSamplerState(s.Index, SS(s.State), value);
    break;
  }
}

// The default covers the 16-bit formats. Texture level sizes and lock pitches both come from this
// number, so a new format of another size needs its own case.
int BytesPerPixel(Format format) {
  switch (format) {
  case Format::ARGB8888:
  case Format::XRGB8888:
    return 4;
  case Format::RGB888:
    return 3;
  default:
    return 2;
  }
}

namespace {
// Widens an n-bit channel to 8 bits by bit replication.
uint32_t Widen(uint32_t v, int bits) {
  // Callers shift the wanted channel down but leave the higher ones in place, as with w >> 5 for
  // the green of RGB565, where red still sits above. The mask drops them.
  v &= (1u << bits) - 1;
  switch (bits) {
  case 1:
    return v ? 255 : 0;
  case 4:
    return v << 4 | v;
  case 5:
    return v << 3 | v >> 2;
  case 6:
    return v << 2 | v >> 4;
  default:
    return v;
  }
}
} // namespace

// Reads one pixel at t as 0xAARRGGBB. Blue comes first in memory, and formats without alpha come
// out opaque. t must have BytesPerPixel(format) readable bytes.
uint32_t DecodePixel(Format format, const uint8_t* t) {
  switch (format) {
  case Format::ARGB8888:
    return uint32_t(t[3]) << 24 | uint32_t(t[2]) << 16 | uint32_t(t[1]) << 8 | t[0];
  case Format::XRGB8888:
    return 0xFF000000u | uint32_t(t[2]) << 16 | uint32_t(t[1]) << 8 | t[0];
  case Format::RGB888:
    return 0xFF000000u | uint32_t(t[2]) << 16 | uint32_t(t[1]) << 8 | t[0];
  case Format::RGB565: {
    // The 16-bit word is built from bytes, low byte first, so the result doesn't depend on the
    // host's byte order or on t being aligned. Bytes 00 F8 give 0xF800: red is 31, widened to 31
    // << 3 | 31 >> 2 = 255, and the pixel is 0xFFFF0000.
    uint32_t w = uint32_t(t[0]) | uint32_t(t[1]) << 8;
    return 0xFF000000u | Widen(w >> 11, 5) << 16 | Widen(w >> 5, 6) << 8 | Widen(w, 5);
  }
  case Format::ARGB4444: {
    uint32_t w = uint32_t(t[0]) | uint32_t(t[1]) << 8;
    return Widen(w >> 12, 4) << 24 | Widen(w >> 8, 4) << 16 | Widen(w >> 4, 4) << 8 | Widen(w, 4);
  }
  case Format::ARGB1555: {
    uint32_t w = uint32_t(t[0]) | uint32_t(t[1]) << 8;
    return Widen(w >> 15, 1) << 24 | Widen(w >> 10, 5) << 16 | Widen(w >> 5, 5) << 8 | Widen(w, 5);
  }
  }
  return 0;
}

// The reverse of DecodePixel. Narrow channels lose their low bits without rounding: red 135 is
// stored in 5 bits as 16 and decodes as 132. Encoding 132 again gives 16, so a second round trip
// changes nothing more.
void EncodePixel(Format format, uint8_t* t, uint32_t argb) {
  uint32_t a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
  uint32_t w = 0;
  switch (format) {
  case Format::ARGB8888:
  case Format::XRGB8888:
    t[0] = uint8_t(b), t[1] = uint8_t(g), t[2] = uint8_t(r), t[3] = uint8_t(a);
    return;
  case Format::RGB888:
    t[0] = uint8_t(b), t[1] = uint8_t(g), t[2] = uint8_t(r);
    return;
  case Format::RGB565:
    w = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    break;
  case Format::ARGB4444:
    w = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
    break;
  case Format::ARGB1555:
    // One bit of alpha remains: 128 and above is stored as 1, anything lower as 0.
    w = (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    break;
  }
  t[0] = uint8_t(w), t[1] = uint8_t(w >> 8);
}

// The one place where a refusal is counted, so each refused check should pass through here once.
// The pointer is kept and the text isn't copied, so why must outlive the result; the callers here
// pass literals.
DeviceState::DrawCheck DeviceState::Refuse(const char* why) {
  ++stats_.RefusedDraws;
  return DrawCheck{why};
}

// Tests run from the cheapest to those that need the buffer, and the first that fails gives the
// reason. The layout that was set wins over the buffer's own, and a stride of zero or less means
// vertices packed at the layout's size.
DeviceState::DrawCheck DeviceState::CheckStreamDraw(bool inScene, Primitive type, int startVertex,
                                                    int primitiveCount) {
  if (!inScene) return Refuse("outside a scene");
  if (primitiveCount <= 0 || startVertex < 0) return Refuse("no primitives");
  const BufferData* b = FindBuffer(stream_);
  if (!b) return Refuse("no stream source");
  DrawCheck c;
  c.Layout = layout_ != VertexLayout::None ? layout_ : b->Layout;
  if (c.Layout == VertexLayout::None) return Refuse("no vertex layout");
  c.Stride = streamStride_ > 0 ? streamStride_ : VertexStride(c.Layout);
  if (c.Stride < VertexStride(c.Layout)) return Refuse("stride shorter than a vertex");
  c.Vertices = VertexCount(type, primitiveCount);
  // The last vertex needs its layout's bytes, not a full stride. Six 32-byte vertices at stride 36
  // end at 5 * 36 + 32 = 212, so a buffer of 212 bytes is enough. The 64-bit arithmetic keeps a
  // large start vertex from overflowing.
  if ((int64_t(startVertex) + c.Vertices - 1) * c.Stride + VertexStride(c.Layout) > b->Bytes)
    return Refuse("past the end of the buffer");
  return c;
}

// Client memory has no buffer to lend a layout or a length. The layout must therefore have been
// set, the stride must be given in full, and the caller answers for the size of the vertex array.
DeviceState::DrawCheck DeviceState::CheckMemoryDraw(bool inScene, Primitive type,
                                                    int primitiveCount, const void* vertices,
                                                    int stride) {
  if (!inScene) return Refuse("outside a scene");
  if (primitiveCount <= 0 || !vertices) return Refuse("no primitives");
  if (layout_ == VertexLayout::None) return Refuse("no vertex layout");
  if (stride < VertexStride(layout_)) return Refuse("stride shorter than a vertex");
  return DrawCheck{nullptr, layout_, stride, VertexCount(type, primitiveCount)};
}

// Returns a reference, so an unknown number needs a string that outlives the call: the static one.
// The reference to a real label is good until the texture is released.
const std::string& DeviceState::Label(TextureId id) const {
  static const std::string none;
  const TextureData* t = FindTexture(id);
  return t ? t->Label : none;
}

const std::string& DeviceState::Label(BufferId id) const {
  static const std::string none;
  const BufferData* b = FindBuffer(id);
  return b ? b->Label : none;
}

// Sets or clears the shortcut for one number. Numbers from kSlots on have no slot and live in the
// map alone. The type_identity_t keeps entry out of template deduction, so nullptr can be passed.
// Clearing a number past the table's end doesn't grow it.
template <class T>
void DeviceState::SetSlot(std::vector<T*>& slots, uint32_t id, std::type_identity_t<T>* entry) {
  if (id >= kSlots) return;
  if (id >= slots.size()) {
    if (!entry) return;
    slots.resize(size_t(id) + 1, nullptr);
  }
  slots[id] = entry;
}

DeviceState::DeviceState() {
  ResetStates();
}

// Restores states and bindings but leaves textures, buffers and their numbers alone. After it
// nothing is bound, so the caller has to set stream, layout and textures again.
void DeviceState::ResetStates() {
  // Clearing first means that states not listed below, such as alpha blending, alpha test and fog,
  // start at 0, which is off.
  rs_.fill(0);
  rs_[size_t(RS::ZEnable)] = 1;
  rs_[size_t(RS::ZWriteEnable)] = 1;
  rs_[size_t(RS::ZFunc)] = cmp::LessEqual;
  rs_[size_t(RS::SrcBlend)] = blend::One;
  rs_[size_t(RS::DestBlend)] = blend::Zero;
  rs_[size_t(RS::BlendOp)] = blendop::Add;
  rs_[size_t(RS::AlphaFunc)] = cmp::Always;
  rs_[size_t(RS::FillMode)] = fill::Solid;
  rs_[size_t(RS::CullMode)] = cull::CCW;
  rs_[size_t(RS::Lighting)] = 1;
  rs_[size_t(RS::ColorVertex)] = 1;
  rs_[size_t(RS::TextureFactor)] = 0xFFFFFFFF;
  rs_[size_t(RS::DiffuseMaterialSource)] = mcs::Color1;
  rs_[size_t(RS::AmbientMaterialSource)] = mcs::Material;
  rs_[size_t(RS::ShadeMode)] = 2; // gouraud
  rs_[size_t(RS::Dither)] = 0;
  rs_[size_t(RS::LastPixel)] = 1;
  for (int s = 0; s < MaxStages; ++s) {
    auto& t = tss_[size_t(s)];
    t.fill(0);
    // Stage 0 starts enabled and the others disabled. Each stage takes the texture coordinate set
    // of its own number, set by TexCoordIndex below.
    t[size_t(TSS::ColorOp)] = s == 0 ? top::Modulate : top::Disable;
    t[size_t(TSS::ColorArg1)] = ta::Texture;
    t[size_t(TSS::ColorArg2)] = ta::Current;
    t[size_t(TSS::AlphaOp)] = s == 0 ? top::SelectArg1 : top::Disable;
    t[size_t(TSS::AlphaArg1)] = ta::Texture;
    t[size_t(TSS::AlphaArg2)] = ta::Current;
    t[size_t(TSS::TexCoordIndex)] = uint32_t(s);
    t[size_t(TSS::ColorArg0)] = ta::Current;
    t[size_t(TSS::AlphaArg0)] = ta::Current;
    t[size_t(TSS::ResultArg)] = ta::Current;
    auto& p = ss_[size_t(s)];
    p[size_t(SS::AddressU)] = address::Wrap;
    p[size_t(SS::AddressV)] = address::Wrap;
    p[size_t(SS::AddressW)] = address::Wrap;
    p[size_t(SS::MagFilter)] = filter::Point;
    p[size_t(SS::MinFilter)] = filter::Point;
    p[size_t(SS::MipFilter)] = filter::None;
  }
  transforms_.fill(glm::mat4(1.0f));
  stageTextures_.fill(0);
  lights_.clear();
  lightOn_.clear();
  material_ = Material{};
  layout_ = VertexLayout::None;
  stream_ = 0;
  streamStride_ = 0;
  renderTarget_ = 0;
}

// An out-of-range stage or state reads as 0, and the matching setter ignores it, so neither side
// can reach outside the arrays.
uint32_t DeviceState::GetTextureStageState(int stage, TSS state) const {
  if (stage < 0 || stage >= MaxStages || state >= TSS::Count) return 0;
  return tss_[size_t(stage)][size_t(state)];
}

void DeviceState::SetSamplerState(int stage, SS state, uint32_t value) {
  if (stage >= 0 && stage < MaxStages && state < SS::Count)
    ss_[size_t(stage)][size_t(state)] = value;
}

uint32_t DeviceState::GetSamplerState(int stage, SS state) const {
  if (stage < 0 || stage >= MaxStages || state >= SS::Count) return 0;
  return ss_[size_t(stage)][size_t(state)];
}

void DeviceState::SetTransform(Transform t, const glm::mat4& m) {
  if (t < Transform::Count) transforms_[size_t(t)] = m;
}

void DeviceState::SetLight(int index, const Light& light) {
  if (index >= 0) lights_[index] = light;
}

// The on flag and the light's values are kept apart: turning a light off keeps its values for the
// next time, and SetLight alone doesn't turn one on.
void DeviceState::LightEnable(int index, bool on) {
  if (index < 0) return;
  if (on && !lights_.count(index)) lights_[index] = Light{}; // as the old device: a default light
  lightOn_[index] = on;
}

bool DeviceState::LightEnabled(int index) const {
  auto it = lightOn_.find(index);
  return it != lightOn_.end() && it->second;
}

const Light* DeviceState::GetLight(int index) const {
  auto it = lights_.find(index);
  return it == lights_.end() ? nullptr : &it->second;
}

// Returns 0, the number that stands for no texture, when a side is outside 1 to 8192. The levels
// are allocated here, zeroed, and keep their size afterwards.
TextureId DeviceState::CreateTexture(const TextureDesc& desc, const std::string& label) {
  if (desc.Width <= 0 || desc.Height <= 0 || desc.Width > 8192 || desc.Height > 8192) return 0;
  TextureData t;
  t.Desc = desc;
  t.Label = label;
  int levels = desc.Levels;
  // Zero or fewer levels asks for the full chain down to 1x1. For 8x2 that is 8x2, 4x1, 2x1 and
  // 1x1, so 4 levels; the short side stays at 1 while the long one goes on halving.
  if (levels <= 0) {
    levels = 1;
    for (int w = desc.Width, h = desc.Height; w > 1 || h > 1;
         w = std::max(1, w / 2), h = std::max(1, h / 2))
      ++levels;
  }
  t.Desc.Levels = levels;
  int bpp = BytesPerPixel(desc.Fmt);
  for (int l = 0, w = desc.Width, h = desc.Height; l < levels; ++l) {
    t.Levels.emplace_back(size_t(w) * size_t(h) * size_t(bpp), uint8_t(0));
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
  t.Written.assign(size_t(levels), false);
  TextureId id = nextTexture_++;
  // The slot points at the entry inside the map. Elements of an unordered_map keep their address
  // when it rehashes, so the pointer holds until the entry is erased.
  TextureData& entry = textures_[id] = std::move(t);
  SetSlot(textureSlots_, id.Value, &entry);
  return id;
}

// The slot is cleared along with the map entry, since a lookup trusts the slot and would otherwise
// follow a dangling pointer. Stages and the render target that used the texture fall back to 0.
void DeviceState::ReleaseTexture(TextureId id) {
  SetSlot(textureSlots_, id.Value, nullptr);
  textures_.erase(id);
  for (auto& s : stageTextures_)
    if (s == id) s = 0;
  if (renderTarget_ == id) renderTarget_ = 0;
}

bool DeviceState::TextureInfo(TextureId id, TextureDesc& desc) const {
  const TextureData* t = FindTexture(id);
  if (!t) return false;
  desc = t->Desc;
  return true;
}

// Rows are packed without padding, so the pitch is the level's width times the pixel size: level 1
// of an 8-wide ARGB8888 texture has pitch 16. The shift agrees with the repeated halving in
// CreateTexture. On failure rect is left as it was.
bool DeviceState::LockTexture(TextureId id, int level, LockedRect& rect) {
  TextureData* t = FindTexture(id);
  if (!t || level < 0 || level >= int(t->Levels.size())) return false;
  int w = std::max(1, t->Desc.Width >> level);
  rect.Bits = t->Levels[size_t(level)].data();
  rect.Pitch = w * BytesPerPixel(t->Desc.Fmt);
  return true;
}

// The changed marks are set here and not in the lock, so data written without an unlock goes
// unnoticed. Written is kept per level, Dirty for the whole texture.
void DeviceState::UnlockTexture(TextureId id, int level) {
  TextureData* t = FindTexture(id);
  if (!t || level < 0 || level >= int(t->Levels.size())) return;
  t->Written[size_t(level)] = true;
  t->Dirty = true;
}

// An unknown number binds 0, so a stage holds either a live texture or none.
void DeviceState::SetTexture(int stage, TextureId id) {
  if (stage >= 0 && stage < MaxStages) stageTextures_[size_t(stage)] = FindTexture(id) ? id : 0;
}

TextureId DeviceState::GetTexture(int stage) const {
  return stage >= 0 && stage < MaxStages ? stageTextures_[size_t(stage)] : 0;
}

// 0 drops the current target. A texture that is unknown or wasn't created as a render target gives
// false and leaves the previous target in place.
bool DeviceState::SetRenderTarget(TextureId id) {
  if (id != 0) {
    const TextureData* t = FindTexture(id);
    if (!t || !t->Desc.RenderTarget) return false;
  }
  renderTarget_ = id;
  return true;
}

BufferId DeviceState::CreateVertexBuffer(int bytes, VertexLayout layout, bool dynamic,
                                         const std::string& label) {
  if (bytes <= 0 || bytes > (256 << 20)) return 0;
  BufferData b;
  b.Bytes = bytes;
  b.Layout = layout;
  b.Dynamic = dynamic;
  b.Label = label;
  b.Data.assign(size_t(bytes), 0);
  // The whole buffer starts dirty, so its zeroed bytes count as not yet uploaded even before the
  // first lock.
  b.DirtyEnd = bytes;
  BufferId id = nextBuffer_++;
  BufferData& entry = buffers_[id] = std::move(b);
  SetSlot(bufferSlots_, id.Value, &entry);
  return id;
}

void DeviceState::ReleaseVertexBuffer(BufferId id) {
  if (buffers_.count(id)) SetSlot(bufferSlots_, id.Value, nullptr);
  buffers_.erase(id);
  if (stream_ == id) stream_ = 0;
}

// Zero bytes means from offset to the end. A buffer remembers one open range, so a new lock
// replaces the range of one not yet unlocked. The discard flag has no effect here: the old
// contents stay.
uint8_t* DeviceState::LockVertexBuffer(BufferId id, int offset, int bytes, bool) {
  BufferData* b = FindBuffer(id);
  // Comparing with Bytes - offset avoids the sum offset + bytes, which could overflow. The offset
  // test has to come first so that the difference isn't negative.
  if (!b || offset < 0 || bytes < 0 || offset > b->Bytes || bytes > b->Bytes - offset)
    return nullptr;
  if (bytes == 0) bytes = b->Bytes - offset; // the rest of the buffer
  // Both in one store, as the unlock reads them: a read of two fresh smaller stores would wait
  // for them to finish.
  static_assert(offsetof(BufferData, LockEnd) == offsetof(BufferData, LockBegin) + sizeof(int));
  // The offset is in the low half, which lands in LockBegin on a little-endian host, and the end
  // in the high half, which lands in LockEnd.
  const uint64_t range = uint64_t(uint32_t(offset)) | uint64_t(uint32_t(offset + bytes)) << 32;
  std::memcpy(&b->LockBegin, &range, sizeof range);
  return b->Data.data() + offset;
}

// Grows the dirty range to take in the locked one. The result is a single span that may include
// untouched bytes: 0 to 64 joined with 128 to 160 becomes 0 to 160. Without an open lock, or with
// an empty one, nothing changes.
void DeviceState::UnlockVertexBuffer(BufferId id) {
  BufferData* b = FindBuffer(id);
  if (!b || b->LockEnd <= b->LockBegin) return;
  if (b->DirtyEnd <= b->DirtyBegin) {
    b->DirtyBegin = b->LockBegin;
    b->DirtyEnd = b->LockEnd;
  } else {
    b->DirtyBegin = std::min(b->DirtyBegin, b->LockBegin);
    b->DirtyEnd = std::max(b->DirtyEnd, b->LockEnd);
  }
  b->LockBegin = b->LockEnd = 0;
}

// The stride is stored unchecked. The draw checks replace zero or less with the layout's size and
// refuse one that is too short.
void DeviceState::SetStreamSource(BufferId id, int stride) {
  stream_ = FindBuffer(id) ? id : 0;
  streamStride_ = stride;
}

BufferId DeviceState::CreateIndexBuffer(const uint16_t* indices, int count,
                                        const std::string& label) {
  if (!indices || count <= 0 || count > (64 << 20)) return 0;
  IndexBufferData b;
  b.Label = label;
  b.Indices.assign(indices, indices + count);
  b.MaxTo.resize(size_t(count));
  uint16_t top = 0;
  // A running maximum: indices 0, 3, 1 give 0, 3, 3. A draw of the first n indices then finds its
  // largest in MaxTo[n - 1] without a scan.
  for (size_t k = 0; k < size_t(count); ++k) b.MaxTo[k] = top = std::max(top, indices[k]);
  BufferId id = nextBuffer_++; // one numbering with the vertex buffers
  IndexBufferData& entry = indexBuffers_[id] = std::move(b);
  SetSlot(indexSlots_, id.Value, &entry);
  return id;
}

void DeviceState::ReleaseIndexBuffer(BufferId id) {
  if (indexBuffers_.count(id)) SetSlot(indexSlots_, id.Value, nullptr);
  indexBuffers_.erase(id);
}

const std::vector<uint16_t>* DeviceState::IndexData(BufferId id) const {
  const IndexBufferData* b = FindIndexBuffer(id);
  return b ? &b->Indices : nullptr;
}

bool DeviceState::CheckIndexedDraw(bool inScene, Primitive type, BufferId indices, int baseVertex,
                                   int startIndex, int primitiveCount, IndexedDraw& out) {
  // On refusal just the reason is written to out; its other fields keep what the caller had there
  // and must not be used.
  auto refuse = [&](const char* why) {
    out.Refused = Refuse(why).Refused;
    return false;
  };
  if (!inScene) return refuse("outside a scene");
  if (primitiveCount <= 0 || baseVertex < 0 || startIndex < 0) return refuse("no primitives");
  const IndexBufferData* found = FindIndexBuffer(indices);
  if (!found) return refuse("no index buffer");
  BufferData* b = FindBuffer(stream_);
  if (!b) return refuse("no stream source");
  const IndexBufferData& ib = *found;
  const int n = VertexCount(type, primitiveCount);
  // n must be at least 1, as n - 1 indexes MaxTo below. The test also ensures that the scan stays
  // inside the index array.
  if (n <= 0 || int64_t(startIndex) + n > int64_t(ib.Indices.size()))
    return refuse("past the end of the indices");
  const VertexLayout layout = layout_ != VertexLayout::None ? layout_ : b->Layout;
  if (layout == VertexLayout::None) return refuse("no vertex layout");
  const int stride = streamStride_ > 0 ? streamStride_ : VertexStride(layout);
  if (stride < VertexStride(layout)) return refuse("stride shorter than a vertex");
  // The largest index read: known at once for a range from the start, the common case.
  int top = 0;
  if (startIndex == 0)
    top = ib.MaxTo[size_t(n - 1)];
  else
    for (int k = startIndex; k < startIndex + n; ++k)
      top = std::max<int>(top, ib.Indices[size_t(k)]);
  // Checking the largest index is enough: indices are unsigned and baseVertex isn't negative, so
  // no corner can fall before the buffer. With base 10, top 3 and stride 32, a 32-byte vertex must
  // end by (10 + 3) * 32 + 32 = 448.
  if ((int64_t(baseVertex) + top) * stride + VertexStride(layout) > b->Bytes)
    return refuse("past the end of the buffer");
  out = IndexedDraw{b, &ib, layout, stride, n};
  return true;
}

DeviceState::TextureData* DeviceState::FindTexture(TextureId id) {
  return const_cast<TextureData*>(std::as_const(*this).FindTexture(id));
}

// Below kSlots the slot table alone decides, without a second look in the map. An entry added to
// the map without its slot would therefore not be found.
const DeviceState::TextureData* DeviceState::FindTexture(TextureId id) const {
  if (id.Value < kSlots) return id.Value < textureSlots_.size() ? textureSlots_[id.Value] : nullptr;
  auto it = textures_.find(id);
  return it == textures_.end() ? nullptr : &it->second;
}

DeviceState::BufferData* DeviceState::FindBuffer(BufferId id) {
  return const_cast<BufferData*>(std::as_const(*this).FindBuffer(id));
}

const DeviceState::BufferData* DeviceState::FindBuffer(BufferId id) const {
  if (id.Value < kSlots) return id.Value < bufferSlots_.size() ? bufferSlots_[id.Value] : nullptr;
  auto it = buffers_.find(id);
  return it == buffers_.end() ? nullptr : &it->second;
}

const DeviceState::IndexBufferData* DeviceState::FindIndexBuffer(BufferId id) const {
  if (id.Value < kSlots) return id.Value < indexSlots_.size() ? indexSlots_[id.Value] : nullptr;
  auto it = indexBuffers_.find(id);
  return it == indexBuffers_.end() ? nullptr : &it->second;
}

const std::vector<uint8_t>* DeviceState::TextureBytes(TextureId id, int level) const {
  const TextureData* t = FindTexture(id);
  if (!t || level < 0 || level >= int(t->Levels.size())) return nullptr;
  return &t->Levels[size_t(level)];
}

const std::vector<uint8_t>* DeviceState::BufferBytes(BufferId id) const {
  const BufferData* b = FindBuffer(id);
  return b ? &b->Data : nullptr;
}

void DeviceState::DeliverScreenshot() {
  if (!screenshot_) return;
  // The request is taken out before the callback runs, so a new request made inside it is kept for
  // a later delivery. If the back buffer can't be read, the request is dropped and the callback
  // isn't called.
  ScreenshotFn fn = std::move(screenshot_);
  screenshot_ = nullptr;
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  if (ReadBackBuffer(pixels, w, h)) fn(pixels, w, h);
}

} // namespace gfx
