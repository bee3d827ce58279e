/*
 * Runs the engine on a null graphics device that keeps a snapshot of the render state behind each
 * noted draw, so tests can check what the renderer did without a screen. The fixture installs a
 * factory for that device in SetUp, and Start then brings up the engine and fills the shortcut
 * pointers the helpers work through. A test next adds meshes, placements, static objects or
 * textures and calls Frame, which clears the records, renders once and returns the snapshots.
 * Start has to come before those helpers, since they go through the engine.
 */
#pragma once
// The engine on a null device that also notes, for every draw, the states it was made with.
#include <cstring>
#include <functional>
#include <map>

#include "engine/Vessa3DCamera.h"
#include "engine/Vessa3DDummyActor.h"
#include "engine/Vessa3DGeometry.h"
#include "engine/Vessa3DLight.h"
#include "engine/Vessa3DMesh.h"
#include "engine/Vessa3DMeshInfo.h"
#include "engine/Vessa3DMeshList.h"
#include "engine/Vessa3DModels.h"
#include "engine/Vessa3DParticles.h"
#include "engine/Vessa3DRender.h"
#include "engine/Vessa3DSound.h"
#include "engine/Vessa3DTerrain.h"
#include "engine/Vessa3DTexture.h"
#include "engine/Vessa3DTextures.h"
#include "engine/Vessa3DVertexDefs.h"
#include "tests/support/engine_fixture.h"

struct RenderDrawState {
  gfx::Primitive Type;
  int Start, Count;
  gfx::BufferId Stream;
  gfx::VertexLayout Layout;
  uint32_t Cull, Fill, ZWrite, ZEnable, Lighting, Ambient, ColorVertex;
  gfx::TextureId Texture0;
  glm::mat4 World;
  gfx::Material Material;
  uint32_t FirstColor; // diffuse of the first vertex drawn, when the buffer was seen locked
  int Light0;          // light 0 enabled
  // Members from here on have default values, so the initializer list in Note can end at Light0
  // and set these by name.
  uint32_t AlphaBlend = 0, SrcBlend = 0, DestBlend = 0, AlphaTest = 0;
  gfx::BufferId Indices = 0;      // indexed draws; Start is then the base vertex
  std::vector<uint8_t> Corners{}; // every corner drawn, in order, of a Mesh-layout buffer
};

class RenderRecordingDevice : public gfx::NullDevice {
public:
  using NullDevice::NullDevice;
  std::vector<RenderDrawState> States;
  std::vector<std::string> Events; // "draw", "clear depth", "stream <id>"
  // The default of -1 matches no creation, because the counter starts at 0.
  int FailBufferNumber = -1;       // the n-th buffer creation (from 0) fails
  int BuffersCreated = 0;

  gfx::BufferId CreateVertexBuffer(int bytes, gfx::VertexLayout layout, bool dynamic,
                                   const std::string& label) override {
    // The counter goes up on failed creations too, so exactly one call fails: with
    // FailBufferNumber 2, the third creation returns 0 and the ones after it work again.
    if (BuffersCreated++ == FailBufferNumber) return 0;
    return NullDevice::CreateVertexBuffer(bytes, layout, dynamic, label);
  }
  uint8_t* LockVertexBuffer(gfx::BufferId id, int offset, int bytes, bool discard) override {
    uint8_t* p = NullDevice::LockVertexBuffer(id, offset, bytes, discard);
    // An entry marks the buffer as locked at least once, and Note copies corners only from such
    // buffers. A lock that returned null leaves no entry. Taking the offset off gives the start of
    // the buffer: a lock at offset 72 stores p - 72.
    if (p) bases_[id] = p - offset;
    return p;
  }
  void SetStreamSource(gfx::BufferId id, int stride) override {
    NullDevice::SetStreamSource(id, stride);
    Events.push_back("stream " + std::to_string(id.Value));
  }
  void Clear(bool target, bool depth, uint32_t argb) override {
    NullDevice::Clear(target, depth, argb);
    // Only a clear of depth alone is noted, so its place among the "draw" events shows between
    // which draws it came. A clear that includes the target leaves no event.
    if (depth && !target) Events.push_back("clear depth");
  }
  void DrawPrimitive(gfx::Primitive type, int start, int count) override {
    NullDevice::DrawPrimitive(type, start, count);
    Note(type, start, count);
    // Without corners FirstColor keeps the 0 that Note gave it. One corner is 36 bytes, so reading
    // the four diffuse bytes at 24 stays inside a list that is not empty.
    if (States.back().Corners.empty()) return;
    std::memcpy(&States.back().FirstColor, States.back().Corners.data() + 24, 4);
  }
  void DrawIndexedPrimitive(gfx::Primitive type, gfx::BufferId indices, int base, int first,
                            int count) override {
    const size_t draws = Draws.size();
    NullDevice::DrawIndexedPrimitive(type, indices, base, first, count);
    // With Record on, an unchanged Draws list means the base class rejected the draw, so it gets
    // no snapshot. With Record off the list size proves nothing and the draw is noted anyway.
    if (Record && Draws.size() == draws) return; // drew nothing
    Note(type, base, count, indices, first);
    if (!States.back().Corners.empty())
      std::memcpy(&States.back().FirstColor, States.back().Corners.data() + 24, 4);
  }

private:
  // Reads the state back from the device at the moment of the draw, so later state changes can't
  // alter the snapshot. For an indexed draw, start is the base vertex and first the position in
  // the index data.
  void Note(gfx::Primitive type, int start, int count, gfx::BufferId indices = 0, int first = 0) {
    Events.push_back("draw");
    RenderDrawState s{type,
                      start,
                      count,
                      StreamSource(),
                      GetVertexLayout(),
                      0,
                      0,
                      0,
                      0,
                      0,
                      0,
                      0,
                      0,
                      GetTransform(gfx::Transform::World),
                      GetMaterial(),
                      0,
                      LightEnabled(0)};
    s.Cull = GetRenderState(gfx::RS::CullMode);
    s.Fill = GetRenderState(gfx::RS::FillMode);
    s.ZWrite = GetRenderState(gfx::RS::ZWriteEnable);
    s.ZEnable = GetRenderState(gfx::RS::ZEnable);
    s.Lighting = GetRenderState(gfx::RS::Lighting);
    s.Ambient = GetRenderState(gfx::RS::Ambient);
    s.ColorVertex = GetRenderState(gfx::RS::ColorVertex);
    s.Texture0 = GetTexture(0);
    s.AlphaBlend = GetRenderState(gfx::RS::AlphaBlendEnable);
    s.SrcBlend = GetRenderState(gfx::RS::SrcBlend);
    s.DestBlend = GetRenderState(gfx::RS::DestBlend);
    s.AlphaTest = GetRenderState(gfx::RS::AlphaTestEnable);
    s.Indices = indices;
    // The corners of a buffer that was seen locked, through the indices of an indexed draw.
    auto it = bases_.find(StreamSource());
    // An indexed draw whose index data can't be found fails the test below and keeps Corners
    // empty, rather than being read as a plain draw.
    const std::vector<uint16_t>* index = indices ? IndexData(indices) : nullptr;
    const std::vector<uint8_t>* bytes = BufferBytes(StreamSource());
    if (it != bases_.end() && bytes && GetVertexLayout() == gfx::VertexLayout::Mesh &&
        (index || !indices))
      for (int k = 0; k < gfx::VertexCount(type, count); ++k) {
        // With base 4, first 3 and indices 0 1 2 2 1 3, corner k = 0 reads index 2 and so takes
        // vertex 6, bytes 216 to 251.
        const size_t v = size_t(start) + (index ? (*index)[size_t(first + k)] : size_t(k));
        // Copying ends at the first vertex that would run past the buffer, and the corners before
        // it stay. In a buffer of 72 bytes vertex 1 still fits (72 > 72 is false) and vertex 2
        // does not.
        if ((v + 1) * 36 > bytes->size()) break;
        s.Corners.insert(s.Corners.end(), bytes->begin() + std::ptrdiff_t(v * 36),
                         bytes->begin() + std::ptrdiff_t(v * 36 + 36));
      }
    States.push_back(std::move(s));
  }

  std::map<gfx::BufferId, uint8_t*> bases_;
};

class RenderFixture : public EngineFixture {
protected:
  void SetUp() override {
    EngineFixture::SetUp();
    TDravoScreen::SetDeviceFactory([this](TDravoScreen& s) {
      gfx::PresentParams p;
      p.Width = s.Width;
      p.Height = s.Height;
      auto dev = std::make_unique<RenderRecordingDevice>(p);
      // The number is copied when the device is made, so a test must set failBufferNumber before
      // that.
      dev->FailBufferNumber = failBufferNumber;
      // Both pointers only observe: ownership goes to the caller with the returned unique_ptr, and
      // they are invalid once the device is destroyed.
      rec = dev.get();
      device = dev.get();
      return dev;
    });
  }
  void TearDown() override {
    // Objects release their buffers through the device, which goes with the form.
    if (engine && engine->Initialized) engine->Clear();
    EngineFixture::TearDown();
  }
  void Start() {
    std::filesystem::copy(std::filesystem::path(TARN_DATA) / "System", dir_ / "System",
                          std::filesystem::copy_options::recursive);
    InitEngine();
    r = engine->Render;
    meshes = engine->Geometry->MeshList.get();
    engine->Camera->ApplyProjection(engine->Screen);
  }
  // Leaves the device's note of locked buffers alone, so buffers filled before the frame still
  // yield their corners.
  void ClearRecords() {
    rec->States.clear();
    rec->Events.clear();
    rec->Draws.clear();
  }
  // Renders one frame and returns its draws.
  const std::vector<RenderDrawState>& Frame() {
    ClearRecords();
    r->Render();
    // This refers to the device's own list, which the next Frame call overwrites; copy it to
    // compare two frames.
    return rec->States;
  }

  // A mesh whose levels have the given triangle counts and distances.
  int32_t AddMesh(std::vector<std::pair<int, float>> levels) {
    auto mesh = std::make_unique<TVessa3D_Mesh>(int32_t(meshes->Meshes.size()) + 1);
    for (auto [triangles, distance] : levels) {
      int32_t l = mesh->AddLOD(distance);
      TVessa3D_Object& o = *mesh->LODs[size_t(l)].Object;
      for (int t = 0; t < triangles; ++t) {
        // Each triangle brings its own three vertices, so the second starts at base 3. They all
        // lie in the same place, and only their number tells one level from another.
        int32_t base = int32_t(o.Vertices.size());
        o.AddVertex(0, 0, 0);
        o.AddVertex(1, 0, 0);
        o.AddVertex(0, 1, 0);
        o.AddTriangle({base, 0, 0}, {base + 1, 1, 0}, {base + 2, 0, 1});
      }
      o.BuildBuffers(engine->Screen);
      mesh->LODs[size_t(l)].Radius = 1;
    }
    meshes->Meshes.push_back(std::move(mesh));
    // The result is the index that Place expects, not the mesh's ID, which is one higher.
    return int32_t(meshes->Meshes.size()) - 1;
  }
  TVessa3D_MeshInfo& Place(int32_t mesh, TVec3 pos) {
    auto info = std::make_unique<TVessa3D_MeshInfo>("m" + std::to_string(meshes->Infos.size()),
                                                    int32_t(meshes->Infos.size()) + 1);
    info->MeshIndex = mesh;
    // The mesh is held by a unique_ptr in the list, so this pointer stays good when more meshes
    // are added.
    info->Mesh = meshes->Meshes[size_t(mesh)].get();
    info->Pos = pos;
    info->Scale = MakeVec3(1, 1, 1);
    info->Ready = true;
    meshes->Infos.push_back(std::move(info));
    return *meshes->Infos.back();
  }
  TVessa3D_Object& AddStatic(int triangles, int32_t cull) {
    auto o = std::make_unique<TVessa3D_Object>(int32_t(engine->Geometry->Objects.size()) + 1, true);
    for (int t = 0; t < triangles; ++t) {
      int32_t base = int32_t(o->Vertices.size());
      o->AddVertex(0, 0, 10);
      o->AddVertex(1, 0, 10);
      o->AddVertex(0, 1, 10);
      o->AddTriangle({base, 0, 0}, {base + 1, 1, 0}, {base + 2, 0, 1});
    }
    o->Cull = cull;
    o->BuildBuffers(engine->Screen);
    engine->Geometry->Objects.push_back(std::move(o));
    return *engine->Geometry->Objects.back();
  }
  // The device texture of a texture manager handle.
  gfx::TextureId DeviceTexture(int32_t handle) const {
    auto* t = dynamic_cast<TVessa3D_StaticTexture*>(engine->Textures->Get(handle));
    // A handle that gives no static texture yields 0, the same value as no texture.
    return t ? t->Texture : 0;
  }
  int32_t LoadTexture(const std::string& name) {
    std::filesystem::create_directories(dir_ / "Textures");
    // Every name gets a copy of the same white image, so textures differ only in name and handle.
    // Overwriting allows a name to be used again.
    std::filesystem::copy_file(std::filesystem::path(TARN_DATA) / "System/Textures/White.bmp",
                               dir_ / "Textures" / name,
                               std::filesystem::copy_options::overwrite_existing);
    return engine->Textures->Load("Textures\\" + name);
  }
  static int CountLayout(const std::vector<RenderDrawState>& d, gfx::VertexLayout l) {
    int n = 0;
    for (const auto& s : d) n += s.Layout == l;
    return n;
  }

  RenderRecordingDevice* rec = nullptr;
  TVessa3D_Render* r = nullptr;
  TVessa3D_MeshList* meshes = nullptr;
  int failBufferNumber = -1;
};
