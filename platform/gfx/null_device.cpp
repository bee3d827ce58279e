/*
 * Implements the device without drawing anything: the DeviceState base keeps states, textures and
 * buffers, while draws are checked, counted and optionally recorded. With Record on, calls are
 * written as text to Calls and draws are also stored in Draws; the frequent state setters need
 * RecordStates as well. The Fail switches and Status make chosen calls fail on demand. Where a
 * call is both recorded and subject to a switch, recording comes first, so a forced failure still
 * shows in Calls.
 */
#include "platform/gfx/null_device.h"

#include <cstring>

namespace gfx {

namespace {
// Runs fn out of line: the strings of a recorded call keep their stack frame off the fast path
// of the setters a frame calls thousands of times.
template <class Fn> [[gnu::noinline, gnu::cold]] void OutOfLine(const Fn& fn) {
  fn();
}
} // namespace

// The table has to follow the order of the RS enum. The assert catches only a wrong number of
// names, so two swapped entries would mislabel recorded calls unnoticed. Count and values above it
// give "?".
const char* StateName(RS state) {
  static const char* const names[] = {"ZEnable",
                                      "ZWriteEnable",
                                      "ZFunc",
                                      "AlphaBlendEnable",
                                      "SrcBlend",
                                      "DestBlend",
                                      "BlendOp",
                                      "AlphaTestEnable",
                                      "AlphaFunc",
                                      "AlphaRef",
                                      "FillMode",
                                      "CullMode",
                                      "Lighting",
                                      "Ambient",
                                      "ColorVertex",
                                      "NormalizeNormals",
                                      "TextureFactor",
                                      "SpecularEnable",
                                      "FogEnable",
                                      "DiffuseMaterialSource",
                                      "AmbientMaterialSource",
                                      "ShadeMode",
                                      "Dither",
                                      "LastPixel"};
  static_assert(sizeof(names) / sizeof(names[0]) == size_t(RS::Count));
  return state < RS::Count ? names[size_t(state)] : "?";
}

// Argument 0 of colour and alpha comes after TexCoordIndex here, so the names must not be sorted
// by argument number.
const char* StateName(TSS state) {
  static const char* const names[] = {"ColorOp",
                                      "ColorArg1",
                                      "ColorArg2",
                                      "AlphaOp",
                                      "AlphaArg1",
                                      "AlphaArg2",
                                      "TexCoordIndex",
                                      "ColorArg0",
                                      "AlphaArg0",
                                      "ResultArg",
                                      "TextureTransformFlags"};
  static_assert(sizeof(names) / sizeof(names[0]) == size_t(TSS::Count));
  return state < TSS::Count ? names[size_t(state)] : "?";
}

const char* StateName(SS state) {
  static const char* const names[] = {"AddressU",  "AddressV",  "AddressW",
                                      "MagFilter", "MinFilter", "MipFilter"};
  static_assert(sizeof(names) / sizeof(names[0]) == size_t(SS::Count));
  return state < SS::Count ? names[size_t(state)] : "?";
}

NullDevice::NullDevice(const PresentParams& params) {
  params_ = params;
}

// Returns Status as it stands; of the methods here only a successful Reset changes it, back to Ok.
DeviceStatus NullDevice::TestCooperativeLevel() {
  if (Record) Calls.push_back("TestCooperativeLevel");
  return Status;
}

bool NullDevice::Reset(const PresentParams& params) {
  if (Record) Calls.push_back("Reset");
  // Counts attempts, including those that fail below.
  ++Resets;
  // A failed reset leaves the parameters, states and open scene as they were. While Status is
  // Lost, no reset succeeds, so Status has to move on first.
  if (FailReset || Status == DeviceStatus::Lost) return false;
  params_ = params;
  // Success drops the states set so far and closes an open scene, so a caller has to set its
  // states again and call BeginScene anew.
  ResetStates();
  InScene = false;
  Status = DeviceStatus::Ok;
  return true;
}

bool NullDevice::GetCaps(Caps& caps) const {
  // The caps are overwritten with defaults even when the call then reports failure.
  caps = Caps{};
  return !FailCaps;
}

bool NullDevice::BeginScene() {
  if (Record) Calls.push_back("BeginScene");
  // A nested BeginScene fails, leaves the first scene open and is not counted in Scenes.
  if (InScene) return false;
  InScene = true;
  ++Scenes;
  return true;
}

bool NullDevice::EndScene() {
  if (Record) Calls.push_back("EndScene");
  if (!InScene) return false;
  InScene = false;
  return true;
}

bool NullDevice::Present() {
  if (Record) Calls.push_back("Present");
  ++Presents;
  // The count goes up and the screenshot step runs whatever Status is; Status decides only the
  // return value.
  DeliverScreenshot();
  return Status == DeviceStatus::Ok;
}

void NullDevice::Clear(bool target, bool depth, uint32_t argb) {
  if (Record)
    Calls.push_back(std::string("Clear") + (target ? " target" : "") + (depth ? " depth" : ""));
  ++Clears;
  LastClearTarget = target;
  LastClearDepth = depth;
  // A clear of depth alone keeps the earlier colour, which ReadBackBuffer uses to fill its pixels.
  if (target) LastClearColor = argb;
}

// The base receives the state whether or not the call is recorded. Values are written in decimal,
// so the colour 0xFF000000 appears as 4278190080.
void NullDevice::SetRenderState(RS state, uint32_t value) {
  if (Record && RecordStates)
    OutOfLine([=, this] {
      Calls.push_back(std::string("SetRenderState(") + StateName(state) + ", " +
                      std::to_string(value) + ")");
    });
  DeviceState::SetRenderState(state, value);
}

// The text is built from the arguments as given, before the base sees them, so it shows what the
// caller asked for and not what was stored.
void NullDevice::SetTextureStageState(int stage, TSS state, uint32_t value) {
  if (Record && RecordStates)
    OutOfLine([=, this] {
      Calls.push_back("SetTextureStageState(" + std::to_string(stage) + ", " + StateName(state) +
                      ", " + std::to_string(value) + ")");
    });
  DeviceState::SetTextureStageState(stage, state, value);
}

void NullDevice::SetSamplerState(int stage, SS state, uint32_t value) {
  if (Record && RecordStates)
    OutOfLine([=, this] {
      Calls.push_back("SetSamplerState(" + std::to_string(stage) + ", " + StateName(state) + ", " +
                      std::to_string(value) + ")");
    });
  DeviceState::SetSamplerState(stage, state, value);
}

// Only the number of the transform is recorded, not the matrix; SetLight and SetMaterial likewise
// leave their contents out of the text.
void NullDevice::SetTransform(Transform t, const glm::mat4& m) {
  if (Record && RecordStates)
    OutOfLine([=, this] { Calls.push_back("SetTransform(" + std::to_string(int(t)) + ")"); });
  DeviceState::SetTransform(t, m);
}

void NullDevice::SetLight(int index, const Light& light) {
  if (Record && RecordStates)
    OutOfLine([=, this] { Calls.push_back("SetLight(" + std::to_string(index) + ")"); });
  DeviceState::SetLight(index, light);
}

void NullDevice::LightEnable(int index, bool on) {
  if (Record && RecordStates)
    OutOfLine([=, this] {
      Calls.push_back("LightEnable(" + std::to_string(index) + ", " + (on ? "1" : "0") + ")");
    });
  DeviceState::LightEnable(index, on);
}

void NullDevice::SetMaterial(const Material& m) {
  if (Record && RecordStates) OutOfLine([=, this] { Calls.push_back("SetMaterial"); });
  DeviceState::SetMaterial(m);
}

TextureId NullDevice::CreateTexture(const TextureDesc& desc, const std::string& label) {
  if (Record)
    Calls.push_back("CreateTexture(" + std::to_string(desc.Width) + "x" +
                    std::to_string(desc.Height) + ", " + label + ")");
  // Returns the null id before the base is reached, so no texture is made and there is nothing to
  // release.
  if (FailCreateTexture) return 0;
  return DeviceState::CreateTexture(desc, label);
}

// The label is looked up before the base call, while the id still names a live texture.
void NullDevice::ReleaseTexture(TextureId id) {
  if (Record)
    Calls.push_back("ReleaseTexture(" + std::to_string(id.Value) + ", " + Label(id) + ")");
  DeviceState::ReleaseTexture(id);
}

bool NullDevice::LockTexture(TextureId id, int level, LockedRect& rect) {
  if (Record)
    Calls.push_back("LockTexture(" + std::to_string(id.Value) + ", " + std::to_string(level) + ")");
  // FailLock covers textures and vertex buffers alike. Here rect is left untouched, so a caller
  // must not read it after false.
  if (FailLock) return false;
  return DeviceState::LockTexture(id, level, rect);
}

void NullDevice::SetTexture(int stage, TextureId id) {
  if (Record && RecordStates)
    OutOfLine([=, this] {
      Calls.push_back("SetTexture(" + std::to_string(stage) + ", " + std::to_string(id.Value) +
                      ")");
    });
  DeviceState::SetTexture(stage, id);
}

// Recorded whenever Record is on, unlike SetTexture, which needs RecordStates too.
bool NullDevice::SetRenderTarget(TextureId id) {
  if (Record) Calls.push_back("SetRenderTarget(" + std::to_string(id.Value) + ")");
  return DeviceState::SetRenderTarget(id);
}

BufferId NullDevice::CreateVertexBuffer(int bytes, VertexLayout layout, bool dynamic,
                                        const std::string& label) {
  if (Record) Calls.push_back("CreateVertexBuffer(" + std::to_string(bytes) + ", " + label + ")");
  if (FailCreateBuffer) return 0;
  return DeviceState::CreateVertexBuffer(bytes, layout, dynamic, label);
}

void NullDevice::ReleaseVertexBuffer(BufferId id) {
  if (Record)
    Calls.push_back("ReleaseVertexBuffer(" + std::to_string(id.Value) + ", " + Label(id) + ")");
  DeviceState::ReleaseVertexBuffer(id);
}

// Recorded without RecordStates, but still out of line. A discard lock is told apart by its
// ending, as in "LockVertexBuffer(3, 0, 256, discard)".
uint8_t* NullDevice::LockVertexBuffer(BufferId id, int offset, int bytes, bool discard) {
  if (Record)
    OutOfLine([=, this] {
      Calls.push_back("LockVertexBuffer(" + std::to_string(id.Value) + ", " +
                      std::to_string(offset) + ", " + std::to_string(bytes) +
                      (discard ? ", discard)" : ")"));
    });
  if (FailLock) return nullptr;
  return DeviceState::LockVertexBuffer(id, offset, bytes, discard);
}

void NullDevice::SetVertexLayout(VertexLayout layout) {
  if (Record && RecordStates)
    OutOfLine(
        [=, this] { Calls.push_back("SetVertexLayout(" + std::to_string(int(layout)) + ")"); });
  DeviceState::SetVertexLayout(layout);
}

void NullDevice::SetStreamSource(BufferId id, int stride) {
  if (Record && RecordStates)
    OutOfLine([=, this] {
      Calls.push_back("SetStreamSource(" + std::to_string(id.Value) + ", " +
                      std::to_string(stride) + ")");
    });
  DeviceState::SetStreamSource(id, stride);
}

void NullDevice::DrawPrimitive(Primitive type, int startVertex, int primitiveCount) {
  // The check runs even with recording off, because stats_.Draws counts only accepted draws. A
  // refused draw is still recorded, with its reason.
  DrawCheck c = CheckStreamDraw(InScene, type, startVertex, primitiveCount);
  if (!c.Refused) ++stats_.Draws;
  if (!Record) return;
  OutOfLine([=, this] {
    // The layout, stream and stage textures are copied as they are at this moment, so later
    // setters don't alter a recorded draw. The empty braces are the vertex bytes, which only
    // DrawPrimitiveUP fills.
    RecordDraw("DrawPrimitive", {type,
                                 startVertex,
                                 primitiveCount,
                                 layout_,
                                 stream_,
                                 stageTextures_,
                                 InScene,
                                 {},
                                 c.Refused});
  });
}

BufferId NullDevice::CreateIndexBuffer(const uint16_t* indices, int count,
                                       const std::string& label) {
  if (Record) Calls.push_back("CreateIndexBuffer(" + std::to_string(count) + ")");
  if (FailCreateBuffer) return 0;
  return DeviceState::CreateIndexBuffer(indices, count, label);
}

void NullDevice::ReleaseIndexBuffer(BufferId id) {
  if (Record) Calls.push_back("ReleaseIndexBuffer(" + std::to_string(id.Value) + ")");
  DeviceState::ReleaseIndexBuffer(id);
}

void NullDevice::DrawIndexedPrimitive(Primitive type, BufferId indices, int baseVertex,
                                      int startIndex, int primitiveCount) {
  IndexedDraw draw;
  // True means the draw is accepted; otherwise draw.Refused carries the reason into the record.
  if (CheckIndexedDraw(InScene, type, indices, baseVertex, startIndex, primitiveCount, draw))
    ++stats_.Draws;
  if (!Record) return;
  OutOfLine([=, this] {
    // baseVertex takes the place that startVertex has in DrawPrimitive, and the last two fields
    // are given only for indexed draws.
    RecordDraw("DrawIndexedPrimitive", {type,
                                        baseVertex,
                                        primitiveCount,
                                        layout_,
                                        stream_,
                                        stageTextures_,
                                        InScene,
                                        {},
                                        draw.Refused,
                                        indices,
                                        startIndex});
  });
}

void NullDevice::DrawPrimitiveUP(Primitive type, int primitiveCount, const void* vertices,
                                 int stride) {
  DrawCheck c = CheckMemoryDraw(InScene, type, primitiveCount, vertices, stride);
  if (!c.Refused) ++stats_.Draws;
  if (!Record) return;
  OutOfLine([=, this] {
    // The stream is recorded as 0, since the vertices come from the caller's memory and not from a
    // bound buffer.
    Draw d{type, 0, primitiveCount, layout_, 0, stageTextures_, InScene, {}, c.Refused};
    int n = VertexCount(type, primitiveCount);
    // Refused draws get here too, so the pointer, stride and count are tested again before any
    // byte is read.
    if (vertices && stride > 0 && n > 0) {
      const auto* p = static_cast<const uint8_t*>(vertices);
      // The bytes are copied because the caller may reuse its memory after the call. Six vertices
      // with a stride of 20 make 120 bytes.
      d.Vertices.assign(p, p + size_t(n) * size_t(stride));
    }
    RecordDraw("DrawPrimitiveUP", std::move(d));
  });
}

void NullDevice::RecordDraw(const char* call, Draw d) {
  // A null Refused marks an accepted draw. The text has to be made before d is moved into Draws on
  // the next line.
  Calls.push_back(d.Refused ? std::string(call) + " refused: " + d.Refused : std::string(call));
  Draws.push_back(std::move(d));
}

// Gives a picture of one flat colour, that of the last target clear, because draws leave no
// pixels. A size of 4 by 2 yields 8 equal values.
bool NullDevice::ReadBackBuffer(std::vector<uint32_t>& pixels, int& width, int& height) {
  width = params_.Width;
  height = params_.Height;
  pixels.assign(size_t(width) * size_t(height), LastClearColor);
  return true;
}

// Matches by prefix: "SetTexture" also counts SetTextureStageState, while "SetTexture(" does not,
// and "DrawPrimitive" takes in DrawPrimitiveUP and refused draws. An empty prefix counts every
// recorded call.
int NullDevice::CountCalls(const std::string& prefix) const {
  int n = 0;
  for (const auto& c : Calls)
    if (c.compare(0, prefix.size(), prefix) == 0) ++n;
  return n;
}

} // namespace gfx
