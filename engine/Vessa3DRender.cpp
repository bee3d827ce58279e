#include "engine/Vessa3DRender.h"

#include <cmath>
#include <cstring>

#include "engine/Vessa3DCamera.h"
#include "engine/Vessa3DDummyActor.h"
#include "engine/Vessa3DGeometry.h"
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

// Parts whose classes are still placeholders; switched on as they land.
#define RENDER_PARTICLES 0
#define RENDER_SOUND_ICONS 0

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

} // namespace

uint32_t ColorToARGB(float r, float g, float b, float a) {
  return Channel01(a) << 24 | Channel01(r) << 16 | Channel01(g) << 8 | Channel01(b);
}

uint8_t ClampChannel(float v) {
  if (!(v > 0)) return 0; // also NaN
  if (v >= 255) return 255;
  return uint8_t(std::nearbyint(v));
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
  BuildWorldMatrix(pos, rot, scale, m);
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

void TVessa3D_Render::DrawPrimitives(gfx::Primitive type, int32_t startVertex,
                                     int32_t primitiveCount) {
  gfx::Device* dev = Dev();
  if (!dev) return;
  if (Textures && ShaderList) {
    auto* multi = dynamic_cast<TVessa3D_MultiTexture*>(Textures->Get(Textures->CurrentIndex));
    TVessa3D_Shader* shader = multi ? ShaderList->Get(multi->ShaderIndex) : nullptr;
    if (shader && shader->Loaded && shader->Effect) {
      int passes = shader->Effect->Begin(*dev);
      for (int p = 0; p < passes; ++p) {
        shader->Effect->BeginPass(p);
        dev->DrawPrimitive(type, startVertex, primitiveCount);
        shader->Effect->EndPass();
      }
      shader->Effect->End();
      return;
    }
  }
  dev->DrawPrimitive(type, startVertex, primitiveCount);
}

void TVessa3D_Render::DrawActorQuad(const TVec3& pos, const TVec3& rot, const TVec3& scale) {
  gfx::Device* dev = Dev();
  if (!dev || !QuadBuffer) return;
  dev->SetStreamSource(QuadBuffer, kMeshStride);
  dev->SetVertexLayout(gfx::VertexLayout::Mesh);
  dev->SetRenderState(RS::CullMode, gfx::cull::None);
  SetWorld(pos, rot, scale);
  DrawPrimitives(gfx::Primitive::TriangleStrip, 0, 2);
  PolyCount += 2;
}

void TVessa3D_Render::DrawQuad(const TVessa3D_Quad& quad, const TVec3& pos, const TVec3& rot,
                               const TVec3& scale) {
  gfx::Device* dev = Dev();
  if (!dev || !QuadBuffer) return;
  uint8_t* p = dev->LockVertexBuffer(QuadBuffer, 4 * kMeshStride, 4 * kMeshStride, false);
  if (!p) return;
  TVessa3D_MeshVertex v[4];
  for (int i = 0; i < 4; ++i)
    v[i] =
        QuadVertex(quad.Corners[i].x, quad.Corners[i].y, quad.Corners[i].z, quad.U[i], quad.V[i]);
  std::memcpy(p, v, sizeof v);
  dev->UnlockVertexBuffer(QuadBuffer);
  dev->SetStreamSource(QuadBuffer, kMeshStride);
  dev->SetVertexLayout(gfx::VertexLayout::Mesh);
  dev->SetRenderState(RS::CullMode, gfx::cull::None);
  SetWorld(pos, rot, scale);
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
#if RENDER_PARTICLES
  if (ParticleEngine)
    for (int32_t i = 0; i < ParticleEngine->Count(); ++i) RenderEmitter(i);
#endif
  dev->SetTransform(gfx::Transform::World, world);
  if (ShowQuadTree) QuadTree->DrawDebug(*this);
  if (ShowBones && ModelList)
    for (int32_t i = 0; i < ModelList->Count(); ++i) RenderBones(i);
  if (ShowActors) RenderActorIcons();
  dev->SetTransform(gfx::Transform::World, world);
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
#if RENDER_PARTICLES
  if (ParticleEngine)
    for (int32_t i = 0; i < ParticleEngine->Count(); ++i)
      if (Vec3Distance(ParticleEngine->Emitters[size_t(i)]->Pos, Camera->Position) < radius)
        RenderEmitter(i);
#endif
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
  if (Geometry && Geometry->MeshList)
    for (const auto& info : Geometry->MeshList->Infos) DrawMeshObject(*info);
  if (UseLighting) SetLighting(false);
}

void TVessa3D_Render::DrawMeshObject(const TVessa3D_MeshInfo& info) {
  gfx::Device* dev = Dev();
  if (!dev || !Geometry || !Geometry->MeshList || !Camera) return;
  const auto& meshes = Geometry->MeshList->Meshes;
  if (info.MeshIndex < 0 || info.MeshIndex >= int32_t(meshes.size())) return;
  const TVessa3D_Mesh* mesh = meshes[size_t(info.MeshIndex)].get();
  if (!mesh) return;
  int32_t level = mesh->SelectLOD(Vec3Distance(info.Pos, Camera->Position));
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

void TVessa3D_Render::RenderEmitter(int32_t index) {
#if RENDER_PARTICLES
  gfx::Device* dev = Dev();
  if (!dev || !ParticleEngine || index < 0 || index >= ParticleEngine->Count()) return;
  const TVessa3D_ParticleEmitter& e = *ParticleEngine->Emitters[size_t(index)];
  dev->SetRenderState(RS::ZWriteEnable, 0);
  dev->SetRenderState(RS::CullMode, gfx::cull::None);
  dev->SetRenderState(RS::Lighting, 1);
  dev->SetRenderState(RS::FillMode, gfx::fill::Solid);
  const TColor4 white{1, 1, 1, 0};
  SetMaterial(white, white);
  BindTexture(-1);
  auto particleColor = [](const TColor4& c) {
    return 0xFF000000u | uint32_t(ClampChannel(c.r)) << 16 | uint32_t(ClampChannel(c.g)) << 8 |
           uint32_t(ClampChannel(c.b));
  };
  const int32_t slots = std::min<int32_t>(e.MaxParticles, int32_t(e.Particles.size()));
  if (e.PT == 0) {
    BindTexture(e.TextureIndex);
    BindBlendMode(e.BlendMode);
    dev->SetRenderState(RS::ZWriteEnable, 0);
    for (int32_t i = 0; i < slots; ++i) {
      const auto& p = e.Particles[size_t(i)];
      if (!p.Alive) continue;
      dev->SetRenderState(RS::Ambient, particleColor(p.Color));
      DrawActorQuad(p.Pos, MakeVec3(Camera->Rotation.x, Camera->Rotation.y, p.Rot.z), p.Scale);
    }
  } else if (e.PT == 2) {
    BindTexture(e.TextureIndex);
    BindBlendMode(e.BlendMode);
    dev->SetRenderState(RS::ZWriteEnable, 0);
    for (int32_t i = 0; i < slots; ++i) {
      const auto& a = e.Particles[size_t(i)];
      if (!a.Alive || a.Next < 0 || a.Next >= slots) continue;
      const auto& b = e.Particles[size_t(a.Next)];
      if (!b.Alive) continue;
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
      dev->SetRenderState(RS::Ambient, particleColor(b.Color));
      DrawQuad(q, MakeVec3(0, 0, 0), MakeVec3(0, 0, 0), MakeVec3(1, 1, 1));
    }
  }
  BindTexture(-1);
  dev->SetRenderState(RS::Ambient, kOpaqueWhite);
  dev->SetRenderState(RS::Lighting, 0);
#else
  (void)index;
#endif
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
#if RENDER_PARTICLES
  if (ParticleEngine)
    for (const auto& e : ParticleEngine->Emitters) icon(EmitterIcon, e->Pos, iconScale);
#endif
#if RENDER_SOUND_ICONS
  if (Sound)
    for (const auto& s : Sound->SoundInfos) icon(SoundIcon, s->Pos, iconScale);
#endif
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
