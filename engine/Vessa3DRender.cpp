#include "engine/Vessa3DRender.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "engine/Vessa3DCamera.h"
#include "engine/Vessa3DDummyActor.h"
#include "engine/Vessa3DGeometry.h"
#include "engine/Vessa3DLanes.h"
#include "engine/Vessa3DLight.h"
#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DMesh.h"
#include "engine/Vessa3DMeshInfo.h"
#include "engine/Vessa3DMeshList.h"
#include "engine/Vessa3DModels.h"
#include "engine/Vessa3DParticles.h"
#include "engine/Vessa3DQuadTree.h"
#include "engine/Vessa3DShader.h"
#include "engine/Vessa3DSound.h"
#include "engine/Vessa3DTerrain.h"
#include "engine/Vessa3DTextures.h"
#include "engine/Vessa3DTrigger.h"
#include "engine/Vessa3DVertexDefs.h"
#include "kit/DravoScreen.h"
#include "platform/rtl/strconv.h"

using gfx::RS;

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;
constexpr int kMeshStride = 36;
constexpr int kLightmapStride = 32;

uint32_t Channel01(float v) {
  if (std::isnan(v)) return 0;
  if (v > 1) return 255;
  if (v < 0) return 0;
  return uint32_t(v * 255 + 0.5f);
}

TVessa3D_MeshVertex QuadVertex(float x, float y, float z, float u, float v) {
  TVessa3D_MeshVertex m{};
  m.x = x;
  m.y = y;
  m.z = z;
  m.Color = kOpaqueWhite;
  m.u = u;
  m.v = v;
  return m;
}

// Four lanes: a corner's x, y, z and the lane that becomes the vertex's normal x.
using lanes::Floats;
using lanes::Words;
constexpr uint32_t kOneBits = 0x3F800000u; // 1.0f

Floats Column(const glm::mat4& m, int i) {
  return Floats{m[i][0], m[i][1], m[i][2], m[i][3]};
}

// Pos with the next field in the fourth lane, for Xyz to clear.
Floats PosOf(const TVessa3D_Particle& p) {
  return lanes::Load<offsetof(TVessa3D_Particle, Pos)>(p);
}

// x, y and z of v with the fourth lane cleared.
inline Floats Xyz(Floats v) {
  return lanes::FirstThree(v, Floats{});
}

// (+0, s, +0, +0), and the same with -0 where it has +0: added, -0 leaves any lane as it is.
inline Floats OnY(float s) {
  return (Floats)((Words)Floats{s, s, s, s} & Words{0, ~0u, 0, 0});
}
inline Floats OnYToAdd(float s) {
  constexpr uint32_t kSign = 0x80000000u;
  return (Floats)((Words)OnY(s) | Words{kSign, 0, kSign, kSign});
}

// One 36-byte mesh vertex at out, which moves on past it: the corner (x, y, z and a zero
// normal x), then rest's normal y and z, colour and u, then v.
inline void PutVertex(uint8_t*& out, Floats corner, Words rest, float v) {
  std::memcpy(out, &corner, 16);
  std::memcpy(out + 16, &rest, 16);
  std::memcpy(out + 32, &v, 4);
  out += kMeshStride;
}

// The same with the corner and uv given one by one.
inline void PutMeshVertex(uint8_t*& out, float x, float y, float z, uint32_t colour, float u,
                          float v) {
  uint32_t uBits;
  std::memcpy(&uBits, &u, 4);
  PutVertex(out, Floats{x, y, z, 0}, Words{0, 0, colour, uBits}, v);
}

// a * b as GLM multiplies them, four lanes at a time: each column of the product adds the
// columns of a times that column's four entries in the same order, so every float is the same.
glm::mat4 Product(const glm::mat4& a, const glm::mat4& b) {
  const Floats a0 = Column(a, 0), a1 = Column(a, 1), a2 = Column(a, 2), a3 = Column(a, 3);
  glm::mat4 r;
  for (int i = 0; i < 4; ++i) {
    const Floats c = a0 * b[i][0] + a1 * b[i][1] + a2 * b[i][2] + a3 * b[i][3];
    std::memcpy(&r[i], &c, 16);
  }
  return r;
}

// BuildWorldMatrix's world, bit for bit; with no rotation (the GUI's quads and glyphs) without
// its trigonometry and with its two products done in lanes.
void WorldOf(const TVec3& pos, const TVec3& rot, const TVec3& scale, glm::mat4& m) {
  // Read one float at a time: the caller has just stored them so, and a wider read of them would
  // wait for those stores to finish.
  uint32_t x, y, z;
  std::memcpy(&x, &rot.x, 4);
  std::memcpy(&y, &rot.y, 4);
  std::memcpy(&z, &rot.z, 4);
  if ((x | y | z) != 0) {
    BuildWorldMatrix(pos, rot, scale, m);
    return;
  }
  // The translation's first three columns are the identity's, so in t * unrotated the first
  // three terms of each column are the same every time: they are summed once.
  struct Unrotated {
    Floats Sum[4];
    float Last[4];
    Unrotated() {
      const glm::mat4 r = glm::eulerAngleYXZ(0.0f, 0.0f, 0.0f), id(1.0f);
      for (int i = 0; i < 4; ++i) {
        Sum[i] = Column(id, 0) * r[i][0] + Column(id, 1) * r[i][1] + Column(id, 2) * r[i][2];
        Last[i] = r[i][3];
      }
    }
  };
  static const Unrotated unrotated;
  const glm::mat4 s = glm::scale(glm::mat4(1.0f), glm::vec3(scale.x, scale.y, scale.z));
  const glm::mat4 t = glm::translate(glm::mat4(1.0f), glm::vec3(pos.x, pos.y, pos.z));
  const Floats t3 = Column(t, 3);
  glm::mat4 tr;
  for (int i = 0; i < 4; ++i) {
    const Floats c = unrotated.Sum[i] + t3 * unrotated.Last[i];
    std::memcpy(&tr[i], &c, 16);
  }
  m = Product(tr, s);
}

} // namespace

uint32_t ColorToARGB(float r, float g, float b, float a) {
  return Channel01(a) << 24 | Channel01(r) << 16 | Channel01(g) << 8 | Channel01(b);
}

uint8_t ClampChannel(float v) {
  // Clamped without branches (a comparison with NaN fails, so NaN gives 0), then rounded by the
  // sum: where floats are whole numbers apart it rounds as nearbyint does (halves to even in
  // the default mode), without nearbyint's call to save and restore the rounding state.
  float c = v > 0 ? v : 0.0f;
  c = c < 255 ? c : 255.0f;
  constexpr float kWhole = 8388608.0f; // 2^23
  return uint8_t((c + kWhole) - kWhole);
}

TVessa3D_Render::TVessa3D_Render() : QuadTree(std::make_unique<TVessa3D_QuadTree>()) {}

TVessa3D_Render::~TVessa3D_Render() = default;

gfx::Device* TVessa3D_Render::Dev() const {
  return Screen ? Screen->Device() : nullptr;
}

void TVessa3D_Render::SetRS(RS state, uint32_t value) {
  if (gfx::Device* dev = Dev()) dev->SetRenderState(state, value);
}

void TVessa3D_Render::SetWorld(const TVec3& pos, const TVec3& rot, const TVec3& scale) {
  glm::mat4 m;
  WorldOf(pos, rot, scale, m);
  if (gfx::Device* dev = Dev()) dev->SetTransform(gfx::Transform::World, m);
}

void TVessa3D_Render::Init(TDravoScreen* screen, TVessa3D_Textures* textures,
                           TVessa3D_Camera* camera, TVessa3D_TriggerList* triggerList,
                           TVessa3D_Geometry* geometry, TVessa3D_ParticleEngine* particleEngine,
                           TVessa3D_ModelList* modelList, TVessa3D_Lights* lights,
                           TVessa3D_Sound* sound, TVessa3D_TerrainEngine* terrainEngine,
                           TVessa3D_DummyActorList* dummyActorList,
                           TVessa3D_ShaderList* shaderList) {
  Screen = screen;
  Textures = textures;
  Camera = camera;
  TriggerList = triggerList;
  Geometry = geometry;
  ParticleEngine = particleEngine;
  ModelList = modelList;
  Lights = lights;
  Sound = sound;
  TerrainEngine = terrainEngine;
  DummyActorList = dummyActorList;
  ShaderList = shaderList;
  LoadSystemTextures();
  CreateBuffers();
  Initialized = true;
}

void TVessa3D_Render::LoadSystemTextures() {
  if (!Textures) return;
  WhiteTexture = Textures->Load("System\\Textures\\White.bmp");
  TriggerIcon = Textures->Load("System\\Textures\\Trigger.tga");
  EmitterIcon = Textures->Load("System\\Textures\\Emitter.tga");
  LightIcon = Textures->Load("System\\Textures\\Light.tga");
  SoundIcon = Textures->Load("System\\Textures\\Sound.tga");
}

void TVessa3D_Render::CreateBuffers() {
  gfx::Device* dev = Dev();
  if (!dev) return;
  auto make = [dev](int vertices, gfx::VertexLayout layout, const char* label,
                    const char* error) -> gfx::BufferId {
    int bytes = vertices * gfx::VertexStride(layout);
    gfx::BufferId id = dev->CreateVertexBuffer(bytes, layout, false, label);
    if (!id) LogError(error);
    return id;
  };
  QuadBuffer = make(8, gfx::VertexLayout::Mesh, "actor quad",
                    "Failed to create vertex buffer for actor rendering");
  if (QuadBuffer) {
    if (uint8_t* p = dev->LockVertexBuffer(QuadBuffer, 0, 8 * kMeshStride, false)) {
      TVessa3D_MeshVertex v[8];
      for (int k = 0; k < 8; k += 4) {
        v[k + 0] = QuadVertex(0.5f, 0.5f, 0, 1, 0);
        v[k + 1] = QuadVertex(0.5f, -0.5f, 0, 1, 1);
        v[k + 2] = QuadVertex(-0.5f, 0.5f, 0, 0, 0);
        v[k + 3] = QuadVertex(-0.5f, -0.5f, 0, 0, 1);
      }
      std::memcpy(p, v, sizeof v);
      dev->UnlockVertexBuffer(QuadBuffer);
    }
  }
  GUIBuffer = make(4, gfx::VertexLayout::Screen, "gui quad",
                   "Failed to create vertex buffer for GUI rendering");
  if (GUIBuffer) {
    if (uint8_t* p = dev->LockVertexBuffer(GUIBuffer, 0, 4 * 28, false)) {
      const TVessa3D_ScreenVertex v[4] = {
          MakeScreenVertex(100, 100, 1, kOpaqueWhite, 0, 0),
          MakeScreenVertex(100, -100, 1, kOpaqueWhite, 0, 1),
          MakeScreenVertex(-100, 100, 1, kOpaqueWhite, 1, 0),
          MakeScreenVertex(-100, -100, 1, kOpaqueWhite, 1, 1),
      };
      std::memcpy(p, v, sizeof v);
      dev->UnlockVertexBuffer(GUIBuffer);
    }
  }
  LineBuffer =
      make(2, gfx::VertexLayout::Mesh, "line", "Failed to create vertex buffer for line rendering");
  if (LineBuffer) {
    if (uint8_t* p = dev->LockVertexBuffer(LineBuffer, 0, 2 * kMeshStride, false)) {
      const TVessa3D_MeshVertex v[2] = {QuadVertex(50, 0, 50, 1, 0), QuadVertex(50, 0, -50, 1, 1)};
      std::memcpy(p, v, sizeof v);
      dev->UnlockVertexBuffer(LineBuffer);
    }
  }
}

// ------------------------------------------------------------------ texture manager calls

void TVessa3D_Render::BindTexture(int32_t index) {
  if (Textures) Textures->SetTexture(index);
}

void TVessa3D_Render::BindTextureAndLightmap(int32_t texture, int32_t lightmap) {
  if (Textures) Textures->SetTextureAndLightmap(texture, lightmap);
}

void TVessa3D_Render::BindBlendMode(int32_t mode) {
  if (Textures) Textures->SetBlendMode(mode);
}

// ------------------------------------------------------------------ services

void TVessa3D_Render::SetLighting(bool on) {
  if (on) {
    SetRS(RS::Ambient, ColorToARGB(AmbientColor));
    SetRS(RS::Lighting, 1);
  } else {
    SetRS(RS::Ambient, kOpaqueWhite);
    SetRS(RS::Lighting, 0);
  }
  if (Lights) Lights->Enable(on);
}

void TVessa3D_Render::SetMaterial(const TColor4& diffuse, const TColor4& ambient) {
  gfx::Device* dev = Dev();
  if (!dev) return;
  gfx::Material m;
  const float d[4] = {diffuse.r, diffuse.g, diffuse.b, diffuse.a};
  const float a[4] = {ambient.r, ambient.g, ambient.b, ambient.a};
  for (int i = 0; i < 4; ++i) {
    m.Diffuse[i] = d[i];
    m.Ambient[i] = a[i];
    m.Specular[i] = 0;
    m.Emissive[i] = 0;
  }
  m.Power = 0;
  dev->SetMaterial(m);
}

TVessa3D_Shader* TVessa3D_Render::BoundShader() const {
  if (!Textures || !ShaderList) return nullptr;
  TVessa3D_Texture* t = Textures->Get(Textures->CurrentIndex);
  TVessa3D_Shader* shader =
      t && t->Kind == tkMulti ? ShaderList->Get(static_cast<TVessa3D_MultiTexture*>(t)->ShaderIndex)
                              : nullptr;
  return shader && shader->Loaded && shader->Effect ? shader : nullptr;
}

void TVessa3D_Render::DrawPrimitives(gfx::Primitive type, int32_t startVertex,
                                     int32_t primitiveCount) {
  gfx::Device* dev = Dev();
  if (!dev) return;
  if (TVessa3D_Shader* shader = BoundShader()) {
    int passes = shader->Effect->Begin(*dev);
    for (int p = 0; p < passes; ++p) {
      shader->Effect->BeginPass(p);
      dev->DrawPrimitive(type, startVertex, primitiveCount);
      shader->Effect->EndPass();
    }
    shader->Effect->End();
    return;
  }
  dev->DrawPrimitive(type, startVertex, primitiveCount);
}

void TVessa3D_Render::DrawActorQuad(const TVec3& pos, const TVec3& rot, const TVec3& scale) {
  glm::mat4 world;
  WorldOf(pos, rot, scale, world);
  DrawUnitQuad(world);
}

void TVessa3D_Render::DrawUnitQuad(const glm::mat4& world) {
  gfx::Device* dev = Dev();
  if (!dev || !QuadBuffer) return;
  dev->SetStreamSource(QuadBuffer, kMeshStride);
  dev->SetVertexLayout(gfx::VertexLayout::Mesh);
  dev->SetRenderState(RS::CullMode, gfx::cull::None);
  dev->SetTransform(gfx::Transform::World, world);
  DrawPrimitives(gfx::Primitive::TriangleStrip, 0, 2);
  PolyCount += 2;
}

void TVessa3D_Render::DrawQuad(const TVessa3D_Quad& quad, const TVec3& pos, const TVec3& rot,
                               const TVec3& scale) {
  DrawQuad(quad, pos, rot, scale, false);
}

void TVessa3D_Render::DrawNextQuad(const TVessa3D_Quad& quad, const TVec3& pos, const TVec3& rot,
                                   const TVec3& scale) {
  DrawQuad(quad, pos, rot, scale, quadStatesSet_);
}

void TVessa3D_Render::DrawQuad(const TVessa3D_Quad& quad, const TVec3& pos, const TVec3& rot,
                               const TVec3& scale, bool statesSet) {
  quadStatesSet_ = false;
  gfx::Device* dev = Dev();
  if (!dev || !QuadBuffer) return;
  uint8_t* p = dev->LockVertexBuffer(QuadBuffer, 4 * kMeshStride, 4 * kMeshStride, false);
  if (!p) return;
  for (int i = 0; i < 4; ++i) {
    const TVec3& c = quad.Corners[i];
    PutMeshVertex(p, c.x, c.y, c.z, kOpaqueWhite, quad.U[i], quad.V[i]);
  }
  dev->UnlockVertexBuffer(QuadBuffer);
  if (!statesSet) {
    dev->SetStreamSource(QuadBuffer, kMeshStride);
    dev->SetVertexLayout(gfx::VertexLayout::Mesh);
    dev->SetRenderState(RS::CullMode, gfx::cull::None);
  }
  SetWorld(pos, rot, scale);
  // An effect's passes may leave other states behind.
  quadStatesSet_ = !BoundShader();
  DrawPrimitives(gfx::Primitive::TriangleStrip, 4, 2);
  PolyCount += 2;
}

void TVessa3D_Render::DrawLine(TVec3 from, TVec3 to, TColor4 color) {
  gfx::Device* dev = Dev();
  if (!dev || !LineBuffer) return;
  uint8_t* p = dev->LockVertexBuffer(LineBuffer, 0, 2 * kMeshStride, false);
  if (!p) return;
  TVessa3D_MeshVertex v[2] = {QuadVertex(from.x, from.y, from.z, 0, 0),
                              QuadVertex(to.x, to.y, to.z, 1, 1)};
  v[0].Color = v[1].Color = ColorToARGB(color);
  std::memcpy(p, v, sizeof v);
  dev->UnlockVertexBuffer(LineBuffer);
  BindTexture(-1);
  dev->SetStreamSource(LineBuffer, kMeshStride);
  dev->SetVertexLayout(gfx::VertexLayout::Mesh);
  dev->SetRenderState(RS::CullMode, gfx::cull::None);
  dev->DrawPrimitive(gfx::Primitive::LineList, 0, 1);
}

// ------------------------------------------------------------------ the frame

void TVessa3D_Render::Render() {
  gfx::Device* dev = Dev();
  if (!Initialized || !dev) return;
  if (Camera) Camera->ApplyView(Screen);
  for (int s = 0; s < 8; ++s) {
    dev->SetSamplerState(s, gfx::SS::MinFilter, uint32_t(MinFilter));
    dev->SetSamplerState(s, gfx::SS::MagFilter, uint32_t(MagFilter));
    dev->SetSamplerState(s, gfx::SS::MipFilter, uint32_t(MipFilter));
  }
  PolyCount = 0;
  particleCursor_ = 0;
  BindTextureAndLightmap(-1, -1);
  BindBlendMode(0);
  if (Wireframe) {
    dev->SetRenderState(RS::FillMode, gfx::fill::Wireframe);
    dev->SetRenderState(RS::ZWriteEnable, 0);
  } else {
    dev->SetRenderState(RS::FillMode, gfx::fill::Solid);
    dev->SetRenderState(RS::CullMode, gfx::cull::None);
    dev->SetRenderState(RS::ZWriteEnable, 1);
  }
  RenderSky();
  RenderGeometry();
  dev->SetRenderState(RS::Ambient, kOpaqueWhite);
  dev->SetTextureStageState(0, gfx::TSS::TexCoordIndex, 0);
  BindTextureAndLightmap(-1, -1);
  const glm::mat4 world = dev->GetTransform(gfx::Transform::World);
  RenderTerrain();
  RenderMeshes();
  dev->SetTransform(gfx::Transform::World, world);
  BindTextureAndLightmap(-1, -1);
  if (ParticleEngine) DrawEmitters(AnyLightOn());
  dev->SetTransform(gfx::Transform::World, world);
  if (ShowQuadTree) QuadTree->DrawDebug(*this);
  if (ShowBones && ModelList)
    for (int32_t i = 0; i < ModelList->Count(); ++i) RenderBones(i);
  if (ShowActors) RenderActorIcons();
  dev->SetTransform(gfx::Transform::World, world);
}

bool TVessa3D_Render::StepWhileDrawing() const {
  // The sky pass draws emitters before the rest, and mesh particles move placed meshes the mesh
  // pass draws: either needs every emitter stepped first.
  if (Sky && DummyActorList && DummyActorList->IndexOfName("SKYINFO") >= 0) return false;
  for (const auto& e : ParticleEngine->Emitters)
    if (e->PT == ptMeshes) return false;
  return true;
}

void TVessa3D_Render::StepParticlesAndRender(float deltaTime) {
  if (!ParticleEngine || !StepWhileDrawing()) {
    if (ParticleEngine) ParticleEngine->UpdateAll(deltaTime);
    Render();
    return;
  }
  // Nothing drawn before the particles reads them or draws random numbers, so stepping each
  // emitter as it is reached keeps the order of the steps and of their draws.
  stepping_ = true;
  stepTime_ = deltaTime;
  stepped_ = 0;
  // Then the emitters a frame that ended early (or failed) did not reach, in list order.
  struct CatchUp {
    TVessa3D_Render& r;
    ~CatchUp() {
      r.stepping_ = false;
      auto& emitters = r.ParticleEngine->Emitters;
      for (size_t i = r.stepped_; i < emitters.size(); ++i) emitters[i]->Update(r.stepTime_);
    }
  } catchUp{*this};
  Render();
}

bool TVessa3D_Render::SkyRadius(float& radius) {
  int32_t index = DummyActorList ? DummyActorList->IndexOfName("SKYINFO") : -1;
  if (index < 0) return false;
  std::string text;
  DummyActorList->Dummies[size_t(index)]->GetVar("Radius", text);
  double value = 0;
  if (!rtl::TryStrToFloat(text, value)) {
    // Said once per value: the frame must not fill the log.
    if (!skyRadiusLogged_ || text != badSkyRadius_)
      LogError("SKYINFO Radius '" + text + "' is not a number; the sky is not drawn");
    skyRadiusLogged_ = true;
    badSkyRadius_ = text;
    return false;
  }
  skyRadiusLogged_ = false;
  radius = float(value);
  return true;
}

void TVessa3D_Render::RenderSky() {
  if (!Sky || !Camera) return;
  float radius = 0;
  if (!SkyRadius(radius)) return;
  const TVessa3D_DummyActor& sky =
      *DummyActorList->Dummies[size_t(DummyActorList->IndexOfName("SKYINFO"))];
  const TVec3 saved = Camera->Position;
  Camera->Position = sky.Pos;
  Camera->ApplyView(Screen);
  LastMesh[0] = -1;
  if (Geometry && Geometry->MeshList)
    for (const auto& info : Geometry->MeshList->Infos)
      if (Vec3Distance(info->Pos, Camera->Position) < radius) DrawMeshObject(*info);
  if (ParticleEngine) {
    const bool lightsOn = AnyLightOn();
    for (const auto& e : ParticleEngine->Emitters)
      if (Vec3Distance(e->Pos, Camera->Position) < radius) DrawEmitter(*e, lightsOn);
  }
  if (gfx::Device* dev = Dev()) dev->Clear(false, true, 0);
  Camera->Position = saved;
  Camera->ApplyView(Screen);
}

void TVessa3D_Render::RenderGeometry() {
  gfx::Device* dev = Dev();
  if (!Geometry || !dev) return;
  for (const auto& obj : Geometry->Objects) {
    if (!obj->CanRender()) continue;
    if (UseLighting && UseTextures)
      BindTextureAndLightmap(obj->TextureIndex, obj->LightmapIndex);
    else if (UseTextures)
      BindTexture(obj->TextureIndex);
    else if (UseLighting)
      BindTextureAndLightmap(-1, obj->LightmapIndex);
    if (!Wireframe) dev->SetRenderState(RS::CullMode, uint32_t(obj->Cull));
    dev->SetRenderState(RS::ZEnable, 1);
    dev->SetVertexLayout(gfx::VertexLayout::Lightmap);
    dev->SetStreamSource(obj->VertexBuffer, kLightmapStride);
    DrawPrimitives(gfx::Primitive::TriangleList, 0, obj->TriangleCount);
    PolyCount += obj->TriangleCount;
  }
}

void TVessa3D_Render::RenderTerrain() {
  gfx::Device* dev = Dev();
  if (!dev) return;
  dev->SetVertexLayout(gfx::VertexLayout::Lightmap);
  if (Wireframe) {
    dev->SetRenderState(RS::FillMode, gfx::fill::Wireframe);
    dev->SetRenderState(RS::ZWriteEnable, 0);
    dev->SetRenderState(RS::CullMode, gfx::cull::None);
  } else {
    dev->SetRenderState(RS::FillMode, gfx::fill::Solid);
    dev->SetRenderState(RS::CullMode, gfx::cull::CW);
    dev->SetRenderState(RS::ZWriteEnable, 1);
  }
  if (UseLighting) {
    dev->SetRenderState(RS::Lighting, 0);
    dev->SetRenderState(RS::ColorVertex, 1);
  } else {
    dev->SetRenderState(RS::Ambient, kOpaqueWhite);
    dev->SetRenderState(RS::Lighting, 1);
    dev->SetRenderState(RS::ColorVertex, 0);
    // White-lit means a white material too, whatever the last pass left.
    const TColor4 white{1, 1, 1, 0};
    SetMaterial(white, white);
  }
  if (!TerrainEngine) return;
  for (const auto& patch : TerrainEngine->Terrains) {
    if (!patch->Built) continue;
    BindTexture(UseTextures ? patch->TextureIndex : WhiteTexture);
    dev->SetStreamSource(patch->VertexBuffer, kLightmapStride);
    DrawPrimitives(gfx::Primitive::TriangleList, 0, patch->TriangleCount);
    PolyCount += patch->TriangleCount;
  }
}

void TVessa3D_Render::RenderMeshes() {
  SetLighting(UseLighting);
  const TColor4 white{1, 1, 1, 0};
  SetMaterial(white, UseLighting ? AmbientColor : white);
  LastMesh[0] = -1;
  if (Geometry && Geometry->MeshList) {
    // Each info is an allocation of its own, and the first read of one would wait on memory:
    // the one a few places on is fetched while this one draws.
    const auto& infos = Geometry->MeshList->Infos;
    constexpr size_t kAhead = 3;
    for (size_t i = 0; i < infos.size(); ++i) {
      if (i + kAhead < infos.size())
        if (const char* next = reinterpret_cast<const char*>(infos[i + kAhead].get()))
          for (size_t at = 0; at < sizeof(TVessa3D_MeshInfo); at += 64)
            __builtin_prefetch(next + at);
      if (infos[i]) DrawMeshObject(*infos[i]);
    }
  }
  if (UseLighting) SetLighting(false);
}

void TVessa3D_Render::DrawMeshObject(const TVessa3D_MeshInfo& info) {
  gfx::Device* dev = Dev();
  if (!dev || !Geometry || !Geometry->MeshList || !Camera) return;
  const auto& meshes = Geometry->MeshList->Meshes;
  if (info.MeshIndex < 0 || info.MeshIndex >= int32_t(meshes.size())) return;
  const TVessa3D_Mesh* mesh = meshes[size_t(info.MeshIndex)].get();
  if (!mesh) return;
  // Below two levels the distance chooses nothing (the first level's own distance is never
  // compared), so it is measured only for meshes with a choice to make.
  const int32_t level = mesh->LODs.size() < 2
                            ? mesh->SelectLOD(0)
                            : mesh->SelectLOD(Vec3Distance(info.Pos, Camera->Position));
  if (level < 0) return;
  if (!info.Ready) return;
  if (Camera->Frustum && !Camera->Frustum->SphereVisible(info.Pos, info.CullRadius(level))) return;
  const TVessa3D_Object* obj = mesh->LODs[size_t(level)].Object.get();
  if (!obj || !obj->Built) return; // no buffer to draw from
  if (info.MeshIndex != LastMesh[0] || level != LastMesh[1]) {
    const TVessa3D_Object* first = mesh->LODs[0].Object.get();
    dev->SetRenderState(RS::CullMode, uint32_t(first ? first->Cull : obj->Cull));
    dev->SetVertexLayout(gfx::VertexLayout::Mesh);
    dev->SetStreamSource(obj->VertexBuffer, kMeshStride);
    LastMesh[0] = info.MeshIndex;
    LastMesh[1] = level;
  }
  BindTexture(UseTextures ? info.TextureIndex : WhiteTexture);
  glm::mat4 world;
  info.GetWorldMatrix(world);
  dev->SetTransform(gfx::Transform::World, world);
  DrawPrimitives(gfx::Primitive::TriangleList, 0, obj->TriangleCount);
  PolyCount += obj->TriangleCount;
}

namespace {

// Quads the particle buffer holds: small enough to stay in the cache it is written through.
constexpr int32_t kParticleQuads = 256;
// Four corners a quad: the index buffer makes the two triangles of its strip 0 1 2 3.
constexpr int kQuadBytes = 4 * kMeshStride;

// ClampChannel of r, g and b packed as 0x00RRGGBB. The three clamps run side by side: one at a
// time the compiler turns them into branches that a pool of fading colours mispredicts. max and
// min take their second operand when a lane is NaN, so NaN gives 0 as the ternaries do.
#if defined(__SSE2__)
// In all four lanes, where the batches want it, with the clamped alpha in the top byte.
inline Words ParticleRGBLanes(const TColor4& c) {
  using Shorts = int16_t __attribute__((vector_size(16)));
  Floats v;
  std::memcpy(&v, &c, 16);
  v = __builtin_ia32_shufps(v, v, 2 | 1 << 2 | 0 << 4 | 3 << 6); // b, g, r, a
  v = __builtin_ia32_maxps(v, Floats{0, 0, 0, 0});
  v = __builtin_ia32_minps(v, Floats{255, 255, 255, 255});
  // Whole numbers 0..255 in the rounding mode, as ClampChannel's sum rounds them: for these
  // values converting in that mode gives the same.
  const lanes::Ints w = __builtin_ia32_cvtps2dq(v);
  // 0..255 in each lane, so both narrowings keep the values: every four bytes are b, g, r, a.
  const Shorts h = __builtin_ia32_packssdw128(w, w);
  return (Words)__builtin_ia32_packuswb128(h, h);
}
uint32_t ParticleRGB(const TColor4& c) {
  return ParticleRGBLanes(c)[0] & 0x00FFFFFFu;
}
#else
uint32_t ParticleRGB(const TColor4& c) {
  return uint32_t(ClampChannel(c.r)) << 16 | uint32_t(ClampChannel(c.g)) << 8 |
         uint32_t(ClampChannel(c.b));
}
#endif

// The world matrix of (position, (camera yaw, camera pitch, own roll), scale), with the camera's
// part of the rotation made once for the whole pool.
glm::mat4 FacingWorld(const glm::mat4& facing, const TVessa3D_Particle& p) {
  const float c = std::cos(p.Rot.z), s = std::sin(p.Rot.z);
  glm::mat4 world(1.0f);
  world[0] = (facing[0] * c + facing[1] * s) * p.Scale.x;
  world[1] = (facing[1] * c - facing[0] * s) * p.Scale.y;
  world[2] = facing[2] * p.Scale.z;
  world[3] = glm::vec4(p.Pos.x, p.Pos.y, p.Pos.z, 1);
  return world;
}

// A vertical band from a to b, half as high at each end as that end's scale x.
TVessa3D_Quad RibbonQuad(const TVessa3D_Particle& a, const TVessa3D_Particle& b) {
  TVessa3D_Quad q;
  q.Corners[0] = MakeVec3(a.Pos.x, a.Pos.y + a.Scale.x, a.Pos.z);
  q.Corners[1] = MakeVec3(a.Pos.x, a.Pos.y - a.Scale.x, a.Pos.z);
  q.Corners[2] = MakeVec3(b.Pos.x, b.Pos.y + b.Scale.x, b.Pos.z);
  q.Corners[3] = MakeVec3(b.Pos.x, b.Pos.y - b.Scale.x, b.Pos.z);
  const float u[4] = {1, 1, 0, 0}, v[4] = {0, 1, 0, 1};
  for (int k = 0; k < 4; ++k) {
    q.U[k] = u[k];
    q.V[k] = v[k];
  }
  return q;
}

// The particle a slot draws (a camera-facing quad, or the ribbon segment to its next slot), and
// the one whose colour it takes; nullptr when the slot draws nothing.
const TVessa3D_Particle* QuadEnd(const TVessa3D_ParticleEmitter& e, int32_t slots, int32_t i) {
  const TVessa3D_Particle& a = e.Particles[size_t(i)];
  if (!a.Alive) return nullptr;
  if (e.PT == ptQuads) return &a;
  if (a.Next < 0 || a.Next >= slots) return nullptr;
  const TVessa3D_Particle& b = e.Particles[size_t(a.Next)];
  return b.Alive ? &b : nullptr;
}

// The quad's colour: alpha over the packed channels, as the vertex's colour lane of its normal
// y, normal z, colour, u four (u = 0).
inline Words ColourLanes(const TColor4& c, uint32_t alpha) {
#if defined(__SSE2__)
  return (ParticleRGBLanes(c) & Words{0, 0, 0x00FFFFFFu, 0}) | Words{0, 0, alpha, 0};
#else
  const uint32_t colour = alpha | ParticleRGB(c);
  return Words{0, 0, colour, 0};
#endif
}

// The four vertices of a quad (the strip 0 1 2 3 with the quad buffer's uv) at out, which moves
// on past them.
inline void PutQuad(uint8_t*& out, const Floats p[4], Words u0) {
  const Words u1 = u0 | Words{0, 0, 0, kOneBits};
  PutVertex(out, p[0], u1, 0);
  PutVertex(out, p[1], u1, 1);
  PutVertex(out, p[2], u0, 0);
  PutVertex(out, p[3], u0, 1);
}

// The camera-facing quads of the slots from `end` on, up to `room` of them: `end` moves past the
// last slot looked at and `quads` counts those written. The particle of the last quad written,
// nullptr when none was. The pool is read through a pointer of its own: the buffer is written
// as bytes, which could alias the emitter, and its fields would be read again after every store.
const TVessa3D_Particle* FacingQuads(const TVessa3D_Particle* parts, int32_t slots, int32_t& end,
                                     int32_t room, int32_t& quads, uint8_t*& out, Floats f0,
                                     Floats f1, Floats f2, uint32_t alpha) {
  const TVessa3D_Particle* lastQuad = nullptr;
  // The world matrix's first two columns before scaling, turned by the last roll: a pool often
  // rolls all its particles alike (or not at all). They start as those of +0 (cosine 1, sine +0).
  uint32_t rollBits = 0;
  Floats rolled0 = f0 * 1.0f + f1 * 0.0f, rolled1 = f1 * 1.0f - f0 * 0.0f;
  for (; end < slots && quads < room; ++end) {
    const TVessa3D_Particle& last = parts[end];
    if (!last.Alive) continue;
    ++quads;
    uint32_t bits;
    std::memcpy(&bits, &last.Rot.z, 4);
    if (bits != rollBits) {
      rollBits = bits;
      const float c = std::cos(last.Rot.z), s = std::sin(last.Rot.z);
      rolled0 = f0 * c + f1 * s;
      rolled1 = f1 * c - f0 * s;
    }
    // The world matrix's columns applied to the corners (+-0.5, +-0.5, 0, 1), in the order a
    // matrix times a vector adds them.
    const Floats a = rolled0 * last.Scale.x * 0.5f;
    const Floats b = rolled1 * last.Scale.y * 0.5f;
    const Floats z = f2 * last.Scale.z * 0.0f; // keeps a scale that is not finite
    const Floats t = PosOf(last);
    const Floats p[4] = {Xyz(((a + b) + z) + t), Xyz(((a - b) + z) + t), Xyz(((b - a) + z) + t),
                         Xyz(((-a - b) + z) + t)};
    PutQuad(out, p, ColourLanes(last.Color, alpha));
    lastQuad = &last;
  }
  return lastQuad;
}

// The same for ribbon segments: each live slot to the live slot spawned after it, up and down by
// each end's scale x, the other axes exactly as they are. With the fourth lane cleared first, the
// sums leave it +0 as clearing it after them would (+0 + -0 and +0 - +0 are +0).
void RibbonQuads(const TVessa3D_Particle* parts, int32_t slots, int32_t& end, int32_t room,
                 int32_t& quads, uint8_t*& out, uint32_t alpha) {
  for (; end < slots && quads < room; ++end) {
    const TVessa3D_Particle& first = parts[end];
    if (!first.Alive || first.Next < 0 || first.Next >= slots) continue;
    const TVessa3D_Particle& last = parts[first.Next];
    if (!last.Alive) continue;
    ++quads;
    const Floats a = Xyz(PosOf(first)), b = Xyz(PosOf(last));
    const Floats p[4] = {a + OnYToAdd(first.Scale.x), a - OnY(first.Scale.x),
                         b + OnYToAdd(last.Scale.x), b - OnY(last.Scale.x)};
    PutQuad(out, p, ColourLanes(last.Color, alpha));
  }
}

} // namespace

bool TVessa3D_Render::AnyLightOn() const {
  gfx::Device* dev = Dev();
  if (!dev) return false;
  const int32_t n = std::max<int32_t>(8, Lights ? Lights->Count() : 0);
  for (int32_t i = 0; i < n; ++i)
    if (dev->LightEnabled(i)) return true;
  return false;
}

bool TVessa3D_Render::ParticleBufferReady() {
  if (ParticleBuffer) return true;
  gfx::Device* dev = Dev();
  if (!dev || particleBufferFailed_) return false;
  if (!ParticleIndices) {
    uint16_t indices[kParticleQuads * 6];
    for (int q = 0; q < kParticleQuads; ++q) {
      const uint16_t c = uint16_t(q * 4);
      const uint16_t corners[6] = {
          c, uint16_t(c + 1), uint16_t(c + 2), uint16_t(c + 2), uint16_t(c + 1), uint16_t(c + 3)};
      std::memcpy(indices + q * 6, corners, sizeof corners);
    }
    ParticleIndices = dev->CreateIndexBuffer(indices, kParticleQuads * 6, "particle quads");
  }
  if (ParticleIndices)
    ParticleBuffer = dev->CreateVertexBuffer(kParticleQuads * kQuadBytes, gfx::VertexLayout::Mesh,
                                             true, "particles");
  if (!ParticleBuffer) {
    // Drawn one quad at a time instead, as fast as that goes.
    LogError("Failed to create vertex buffer for particle rendering");
    particleBufferFailed_ = true;
  }
  return ParticleBuffer != 0;
}

void TVessa3D_Render::RenderEmitter(int32_t index) {
  if (!ParticleEngine || index < 0 || index >= ParticleEngine->Count()) return;
  DrawEmitter(*ParticleEngine->Emitters[size_t(index)], AnyLightOn());
}

void TVessa3D_Render::DrawEmitter(const TVessa3D_ParticleEmitter& e, bool lightsOn) {
  if (!Dev() || !Camera) return;
  StartEmitter(e, lightsOn, FacingOfCamera(), nullptr);
  EndEmitter();
}

void TVessa3D_Render::DrawEmitters(bool lightsOn) {
  if (!Dev() || !Camera) return;
  // An emitter drawn in batches that shares its texture and blend mode with the one before it
  // skips the ending of that one and its own start: between the two they would set the same
  // states again, all but the ambient colour, which the ending sets.
  const TVessa3D_ParticleEmitter* open = nullptr; // drawn in batches, its ending still owed
  const glm::mat4 facing = FacingOfCamera();      // the camera stands still while they draw
  BatchRun run;
  const auto& emitters = ParticleEngine->Emitters;
  for (size_t i = 0; i < emitters.size(); ++i) {
    // As with the meshes: the emitter a few on, and the start of the pool of the one after
    // this, whose emitter has arrived by now, are fetched while this one steps and draws.
    if (i + 4 < emitters.size())
      if (const char* next = reinterpret_cast<const char*>(emitters[i + 4].get()))
        for (size_t at = 0; at < sizeof(TVessa3D_ParticleEmitter); at += 64)
          __builtin_prefetch(next + at);
    if (i + 1 < emitters.size() && emitters[i + 1]) {
      const char* pool = reinterpret_cast<const char*>(emitters[i + 1]->Particles.data());
      if (pool)
        for (size_t at = 0; at < 4 * 64; at += 64) __builtin_prefetch(pool + at);
    }
    const auto& e = emitters[i];
    if (stepping_) {
      e->Update(stepTime_);
      ++stepped_;
    }
    if (open && SharesBatchStates(*open, *e) && BatchesOf(*e)) {
      if (!run.AmbientSet) SetRS(RS::Ambient, kOpaqueWhite);
      run.AmbientSet = true;
      open = DrawParticleBatches(*e, facing, run.Alpha, &run) ? e.get() : nullptr;
      if (!open) EndEmitter();
      continue;
    }
    if (open) EndEmitter();
    run = BatchRun{};
    open = StartEmitter(*e, lightsOn, facing, &run) ? e.get() : nullptr;
    if (!open) EndEmitter();
  }
  if (open) EndEmitter();
}

bool TVessa3D_Render::BatchesOf(const TVessa3D_ParticleEmitter& e) const {
  // A loaded plain texture binds the same way every time, with no effect passes of its own.
  const TVessa3D_Texture* t = Textures ? Textures->Get(e.TextureIndex) : nullptr;
  return (e.PT == ptQuads || e.PT == ptRibbon) && t && t->Kind == tkStatic && t->Loaded &&
         ParticleBuffer;
}

bool TVessa3D_Render::SharesBatchStates(const TVessa3D_ParticleEmitter& a,
                                        const TVessa3D_ParticleEmitter& b) const {
  return a.TextureIndex == b.TextureIndex && a.BlendMode == b.BlendMode;
}

glm::mat4 TVessa3D_Render::FacingOfCamera() const {
  return glm::eulerAngleYX(Camera->Rotation.x, Camera->Rotation.y);
}

uint32_t TVessa3D_Render::BatchAlpha() const {
  // Lit with every light off, a quad's colour is the ambient state times the white material
  // ambient; its alpha comes from the diffuse source: the quad's white vertex when vertex
  // colour feeds the diffuse, else the material's (white, alpha 0). The batches give each
  // vertex that colour unlit.
  gfx::Device* dev = Dev();
  const bool vertexDiffuse = dev->GetRenderState(RS::ColorVertex) != 0 &&
                             dev->GetRenderState(RS::DiffuseMaterialSource) == gfx::mcs::Color1;
  return vertexDiffuse ? 0xFF000000u : ColorToARGB(0, 0, 0, 0);
}

bool TVessa3D_Render::StartEmitter(const TVessa3D_ParticleEmitter& e, bool lightsOn,
                                   const glm::mat4& facing, BatchRun* run) {
  gfx::Device* dev = Dev();
  dev->SetRenderState(RS::ZWriteEnable, 0);
  dev->SetRenderState(RS::CullMode, gfx::cull::None);
  dev->SetRenderState(RS::Lighting, 1);
  dev->SetRenderState(RS::FillMode, gfx::fill::Solid);
  const TColor4 white{1, 1, 1, 0};
  SetMaterial(white, white);
  BindTexture(-1);
  if (e.PT != ptQuads && e.PT != ptRibbon) return false;
  BindTexture(e.TextureIndex);
  BindBlendMode(e.BlendMode);
  dev->SetRenderState(RS::ZWriteEnable, 0);
  // An effect's passes or a light that is on would see other states than the batches give:
  // those emitters keep one draw per quad.
  if (lightsOn || BoundShader() || !ParticleBufferReady()) {
    const int32_t slots = std::min<int32_t>(e.MaxParticles, int32_t(e.Particles.size()));
    DrawParticlesOneByOne(e, 0, slots, facing);
    return false;
  }
  const uint32_t alpha = BatchAlpha();
  if (run) run->Alpha = alpha;
  return DrawParticleBatches(e, facing, alpha, run) && BatchesOf(e);
}

void TVessa3D_Render::EndEmitter() {
  BindTexture(-1);
  SetRS(RS::Ambient, kOpaqueWhite);
  SetRS(RS::Lighting, 0);
}

void TVessa3D_Render::DrawParticlesOneByOne(const TVessa3D_ParticleEmitter& e, int32_t from,
                                            int32_t to, const glm::mat4& facing) {
  const int32_t slots = std::min<int32_t>(e.MaxParticles, int32_t(e.Particles.size()));
  for (int32_t i = from; i < to; ++i) {
    const TVessa3D_Particle* end = QuadEnd(e, slots, i);
    if (!end) continue;
    SetRS(RS::Ambient, 0xFF000000u | ParticleRGB(end->Color));
    if (e.PT == ptQuads)
      DrawUnitQuad(FacingWorld(facing, *end));
    else
      DrawQuad(RibbonQuad(e.Particles[size_t(i)], *end), MakeVec3(0, 0, 0), MakeVec3(0, 0, 0),
               MakeVec3(1, 1, 1));
  }
}

bool TVessa3D_Render::DrawParticleBatches(const TVessa3D_ParticleEmitter& e,
                                          const glm::mat4& facing, uint32_t alpha, BatchRun* run) {
  gfx::Device* dev = Dev();
  const int32_t slots = std::min<int32_t>(e.MaxParticles, int32_t(e.Particles.size()));
  const Floats f0 = Column(facing, 0), f1 = Column(facing, 1), f2 = Column(facing, 2);
  const TVessa3D_Particle* lastFacing = nullptr; // the world a draw per quad would have left
  bool drew = false;
  bool statesSet = run && run->StatesSet;
  for (int32_t slot = 0; slot < slots;) {
    // Room for every slot still to come (up to the buffer's size); the quads are found and
    // written in one pass, and only those written are drawn.
    const int32_t room = std::min(slots - slot, kParticleQuads);
    if (particleCursor_ + room > kParticleQuads) particleCursor_ = 0;
    uint8_t* out = dev->LockVertexBuffer(ParticleBuffer, particleCursor_ * kQuadBytes,
                                         room * kQuadBytes, false);
    if (!out) { // the rest one by one, lit as that way draws them
      if (run) run->StatesSet = run->AmbientSet = false;
      dev->SetRenderState(RS::Lighting, 1);
      DrawParticlesOneByOne(e, slot, slots, facing);
      return false; // the world is the one those draws left
    }
    int32_t quads = 0, end = slot;
    if (e.PT == ptQuads) {
      const TVessa3D_Particle* lastQuad =
          FacingQuads(e.Particles.data(), slots, end, room, quads, out, f0, f1, f2, alpha);
      if (lastQuad) lastFacing = lastQuad;
    } else {
      RibbonQuads(e.Particles.data(), slots, end, room, quads, out, alpha);
      if (quads > 0) lastFacing = nullptr;
    }
    dev->UnlockVertexBuffer(ParticleBuffer);
    slot = end;
    if (quads == 0) break;
    if (!statesSet) {
      dev->SetRenderState(RS::Lighting, 0);
      dev->SetStreamSource(ParticleBuffer, kMeshStride);
      dev->SetVertexLayout(gfx::VertexLayout::Mesh);
      dev->SetRenderState(RS::CullMode, gfx::cull::None);
      dev->SetTransform(gfx::Transform::World, glm::mat4(1.0f));
      statesSet = true; // locking the buffer again changes none of them
    }
    // Batches draw only with a plain texture bound, so there are no effect passes to run.
    dev->DrawIndexedPrimitive(gfx::Primitive::TriangleList, ParticleIndices, particleCursor_ * 4, 0,
                              quads * 2);
    PolyCount += quads * 2;
    particleCursor_ += quads;
    drew = true;
  }
  if (run) {
    run->StatesSet = statesSet; // the world stays the identity: the next draw sets its own
  } else if (drew) {
    dev->SetTransform(gfx::Transform::World,
                      lastFacing ? FacingWorld(facing, *lastFacing) : glm::mat4(1.0f));
  }
  return true;
}

void TVessa3D_Render::RenderBones(int32_t modelIndex) {
  gfx::Device* dev = Dev();
  if (!dev || !ModelList || modelIndex < 0 || modelIndex >= ModelList->Count()) return;
  TVessa3D_Model& model = *ModelList->Models[size_t(modelIndex)];
  for (size_t b = 0; b < model.Bones.size(); ++b) {
    model.UpdateBones();
    TVessa3D_Object* skinned = nullptr;
    if (Geometry && Geometry->MeshList)
      for (const auto& mesh : Geometry->MeshList->Meshes)
        if (mesh && !mesh->LODs.empty() && mesh->LODs[0].Object) {
          skinned = mesh->LODs[0].Object.get();
          break;
        }
    if (skinned) {
      std::vector<TVessa3D_SkinBone> bones;
      for (const auto& bone : model.Bones) bones.push_back({bone->Pos, bone->Rot, bone->Weights});
      SkinObject(skinned, &bones);
    }
    const TVessa3D_Bone& bone = *model.Bones[b];
    SetWorld(bone.AbsPos, bone.AbsRot, bone.AbsScale);
    const TVec3 o = MakeVec3(0, 0, 0);
    const float l = bone.Length;
    DrawLine(o, MakeVec3(l, 0, 0), TColor4{0.9f, 0.9f, 0, 255});
    DrawLine(o, MakeVec3(0.1f * l, 0, 0), TColor4{1, 0, 0, 1});
    DrawLine(o, MakeVec3(0, 0.1f * l, 0), TColor4{0, 1, 0, 1});
    DrawLine(o, MakeVec3(0, 0, 0.1f * l), TColor4{0, 0, 1, 1});
    DrawActorQuad(o, Camera ? Camera->Rotation : o, MakeVec3(0.03f * l, 0.03f * l, 0.03f * l));
  }
}

void TVessa3D_Render::RenderActorIcons() {
  gfx::Device* dev = Dev();
  if (!dev) return;
  const TVec3 camRot = Camera ? Camera->Rotation : TVec3{};
  const TVec3 iconScale = MakeVec3(25, 25, 25);
  dev->SetRenderState(RS::CullMode, gfx::cull::None);
  dev->SetRenderState(RS::FillMode, gfx::fill::Solid);
  auto icon = [&](int32_t texture, const TVec3& pos, const TVec3& scale) {
    BindTexture(texture);
    DrawActorQuad(pos, camRot, scale);
  };
  if (TriggerList)
    for (const auto& t : TriggerList->Triggers) icon(TriggerIcon, t->Pos, iconScale);
  if (ParticleEngine)
    for (const auto& e : ParticleEngine->Emitters) icon(EmitterIcon, e->Pos, iconScale);
  if (Sound)
    for (const auto& s : Sound->SoundInfos) icon(SoundIcon, s->Pos, iconScale);
  dev->SetRenderState(RS::Lighting, 1);
  if (Lights)
    for (const auto& l : Lights->Items) {
      const float* d = l->D3DLight.Diffuse;
      dev->SetRenderState(RS::Ambient, ColorToARGB(d[0], d[1], d[2], d[3]));
      icon(LightIcon, l->Pos, iconScale);
    }
  if (DummyActorList)
    for (const auto& d : DummyActorList->Dummies) {
      if (d->TextureIndex < 0) continue;
      dev->SetRenderState(RS::Ambient, ColorToARGB(d->Color));
      icon(d->TextureIndex, d->Pos, d->Scale);
    }
  dev->SetRenderState(RS::Ambient, kOpaqueWhite);
  dev->SetRenderState(RS::Lighting, 0);
}
