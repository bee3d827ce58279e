#pragma once
// The 3D frame: sky region, static geometry, terrain, placed meshes, particles and the debug
// layers, drawn through the fixed-function device; plus the line and quad services the GUI and
// the texture font draw with.
#include <cstdint>
#include <memory>
#include <string>

#include <glm/mat4x4.hpp>

#include "engine/Vessa3DUtils.h"
#include "platform/gfx/device.h"

class TDravoScreen;
class TVessa3D_Textures;
class TVessa3D_Camera;
class TVessa3D_TriggerList;
class TVessa3D_Geometry;
class TVessa3D_ParticleEngine;
class TVessa3D_ModelList;
class TVessa3D_Lights;
class TVessa3D_Sound;
class TVessa3D_TerrainEngine;
class TVessa3D_DummyActorList;
class TVessa3D_ShaderList;
class TVessa3D_MeshInfo;
class TVessa3D_ParticleEmitter;
class TVessa3D_Shader;
class TVessa3D_QuadTree;

// Corner positions, then four u, then four v.
struct TVessa3D_Quad {
  TVec3 Corners[4];
  float U[4] = {0, 0, 0, 0};
  float V[4] = {0, 0, 0, 0};
};

// A 0..1 colour as the device takes it: above 1 is 255, below 0 is 0, else v * 255 + 0.5
// truncated; packed ARGB.
uint32_t ColorToARGB(float r, float g, float b, float a);
inline uint32_t ColorToARGB(const TColor4& c) {
  return ColorToARGB(c.r, c.g, c.b, c.a);
}
// A 0..255 channel rounded to the nearest integer (halves to even), clamped; NaN gives 0.
uint8_t ClampChannel(float v);

class TVessa3D_Render {
public:
  TVessa3D_Render();
  ~TVessa3D_Render();
  TVessa3D_Render(const TVessa3D_Render&) = delete;
  TVessa3D_Render& operator=(const TVessa3D_Render&) = delete;

  TDravoScreen* Screen = nullptr;
  TVessa3D_Textures* Textures = nullptr;
  TVessa3D_Camera* Camera = nullptr;
  TVessa3D_TriggerList* TriggerList = nullptr;
  TVessa3D_Geometry* Geometry = nullptr;
  TVessa3D_ParticleEngine* ParticleEngine = nullptr;
  TVessa3D_ModelList* ModelList = nullptr;
  TVessa3D_Lights* Lights = nullptr;
  TVessa3D_Sound* Sound = nullptr;
  TVessa3D_TerrainEngine* TerrainEngine = nullptr;
  TVessa3D_DummyActorList* DummyActorList = nullptr;
  TVessa3D_ShaderList* ShaderList = nullptr;
  bool Initialized = false;
  int32_t PolyCount = 0;
  gfx::BufferId QuadBuffer = 0; // 0..3 the unit quad, 4..7 rewritten by DrawQuad
  gfx::BufferId GUIBuffer = 0;  // pre-transformed, never drawn
  gfx::BufferId LineBuffer = 0;
  gfx::BufferId ParticleBuffer = 0;  // dynamic: the particle quads of a frame, made at first use
  gfx::BufferId ParticleIndices = 0; // the two triangles of every quad of the particle buffer
  int32_t WhiteTexture = -1;
  int32_t TriggerIcon = -1, EmitterIcon = -1, LightIcon = -1, SoundIcon = -1;
  int32_t LastMesh[2] = {-1, 0}; // mesh index and level bound last; -1 none
  bool ShowActors = false;
  bool Wireframe = false;
  bool UseTextures = true;
  bool UseLighting = true;
  bool Sky = false;
  bool ShowQuadTree = false;
  bool ShowBones = false;
  int32_t MinFilter = gfx::filter::Linear;
  int32_t MagFilter = gfx::filter::Linear;
  int32_t MipFilter = gfx::filter::Linear;
  TColor4 AmbientColor; // 0..1
  std::unique_ptr<TVessa3D_QuadTree> QuadTree;

  void Init(TDravoScreen* screen, TVessa3D_Textures* textures, TVessa3D_Camera* camera,
            TVessa3D_TriggerList* triggerList, TVessa3D_Geometry* geometry,
            TVessa3D_ParticleEngine* particleEngine, TVessa3D_ModelList* modelList,
            TVessa3D_Lights* lights, TVessa3D_Sound* sound, TVessa3D_TerrainEngine* terrainEngine,
            TVessa3D_DummyActorList* dummyActorList, TVessa3D_ShaderList* shaderList);
  void LoadSystemTextures();
  void Render();
  // The particle step of a frame (every emitter's Update) and then Render, with the same result;
  // where nothing drawn before the particles needs them stepped, each emitter is stepped right
  // before it is drawn, so its pool is read once a frame instead of twice.
  void StepParticlesAndRender(float deltaTime);
  int32_t GetPolyCount() const { return PolyCount; }

  void SetLighting(bool on);
  void SetMaterial(const TColor4& diffuse, const TColor4& ambient);
  void DrawLine(TVec3 from, TVec3 to, TColor4 color);
  void DrawActorQuad(const TVec3& pos, const TVec3& rot, const TVec3& scale);
  void DrawQuad(const TVessa3D_Quad& quad, const TVec3& pos, const TVec3& rot, const TVec3& scale);
  // DrawQuad right after a DrawQuad, with nothing else drawn or set between them (the glyphs of
  // a text): the stream, layout and cull mode that one set stay, unless an effect drew it.
  void DrawNextQuad(const TVessa3D_Quad& quad, const TVec3& pos, const TVec3& rot,
                    const TVec3& scale);
  // The draw every pass but DrawLine uses: once per pass of the bound texture's effect.
  void DrawPrimitives(gfx::Primitive type, int32_t startVertex, int32_t primitiveCount);

  void RenderSky();
  void RenderGeometry();
  void RenderTerrain();
  void RenderMeshes();
  void DrawMeshObject(const TVessa3D_MeshInfo& info);
  void RenderEmitter(int32_t index);
  void RenderBones(int32_t modelIndex);
  void RenderActorIcons();

private:
  gfx::Device* Dev() const;
  void SetRS(gfx::RS state, uint32_t value);
  void SetWorld(const TVec3& pos, const TVec3& rot, const TVec3& scale);
  void DrawQuad(const TVessa3D_Quad& quad, const TVec3& pos, const TVec3& rot, const TVec3& scale,
                bool statesSet);
  void DrawUnitQuad(const glm::mat4& world);
  // The effect the bound texture draws with; nullptr for a plain draw.
  TVessa3D_Shader* BoundShader() const;
  bool AnyLightOn() const;
  void DrawEmitter(const TVessa3D_ParticleEmitter& e, bool lightsOn);
  void DrawEmitters(bool lightsOn); // every emitter, in list order
  // An emitter's states and quads without its ending; true when it was drawn in batches with
  // a texture that binds the same way every time.
  // A run of emitters drawn one after another (DrawEmitters): the states the batches set stay
  // set from one to the next, and the world they end with is left alone, since every draw after
  // them sets its own.
  struct BatchRun {
    bool StatesSet = false;  // lighting off, the particle stream, its layout, no culling, identity
    bool AmbientSet = false; // the ambient colour white
    uint32_t Alpha = 0;      // BatchAlpha of the run's first emitter
  };
  bool StartEmitter(const TVessa3D_ParticleEmitter& e, bool lightsOn, const glm::mat4& facing,
                    BatchRun* run);
  void EndEmitter();
  bool BatchesOf(const TVessa3D_ParticleEmitter& e) const;
  bool SharesBatchStates(const TVessa3D_ParticleEmitter& a,
                         const TVessa3D_ParticleEmitter& b) const;
  glm::mat4 FacingOfCamera() const;
  uint32_t BatchAlpha() const;
  // Particle quads of the slots [from, to): one draw each, coloured through the ambient state.
  void DrawParticlesOneByOne(const TVessa3D_ParticleEmitter& e, int32_t from, int32_t to,
                             const glm::mat4& facing);
  // The same quads batched through the particle buffer, coloured per vertex; false when a
  // failed lock left the rest to be drawn one by one. Without a run, the world is left as a draw
  // per quad would have left it.
  bool DrawParticleBatches(const TVessa3D_ParticleEmitter& e, const glm::mat4& facing,
                           uint32_t alpha, BatchRun* run);
  bool ParticleBufferReady();
  void CreateBuffers();
  // The texture manager's calls, kept in one place.
  void BindTexture(int32_t index);
  void BindTextureAndLightmap(int32_t texture, int32_t lightmap);
  void BindBlendMode(int32_t mode);
  bool SkyRadius(float& radius);

  bool StepWhileDrawing() const;
  int32_t particleCursor_ = 0; // quads of the particle buffer used since the frame began
  bool stepping_ = false;      // emitters are stepped as they are drawn, by stepTime_
  float stepTime_ = 0;
  size_t stepped_ = 0; // emitters stepped so far this frame, from the first
  bool particleBufferFailed_ = false;
  bool quadStatesSet_ = false; // the last DrawQuad set its states and ran no effect passes
  bool skyRadiusLogged_ = false;
  std::string badSkyRadius_; // the last unreadable "Radius" text, logged once
};
