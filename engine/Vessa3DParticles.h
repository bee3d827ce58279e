#pragma once
// Particle emitters: placeable actors that own a fixed pool of particles, spawn them at a set
// interval with random values from their ranges and move, turn, scale and recolour them every
// frame. Types: 0 camera-facing quads, 2 ribbons along the spawn order, 3 a placed mesh per
// particle; any other type simulates but draws nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Vessa3DDefaultActor.h"
#include "engine/Vessa3DListIndex.h"
#include "engine/Vessa3DUtils.h"

class TVessa3D_MeshList;

// Laid out for the step's four-float reads and writes: each starts on a 16-byte boundary, so
// none straddles two cache lines.
struct alignas(16) TVessa3D_Particle {
  TVec3 Pos;
  TVec3 Rot;
  TVec3 Scale;
  TVec3 Gravity;
  TVec3 Velocity;
  TVec3 RotVelocity;
  TVec3 ScaleVelocity;
  float Life = 0;    // remaining, seconds
  int32_t Next = -1; // the slot spawned right after this one
  int32_t MeshID = 0;
  TColor4 Color; // 0..255; a is the begin alpha and never changes
  TColor4 EndColor;
  bool Alive = false;
};

// The particle types of an emitter's PT, as maps store them.
enum TVessa3D_ParticleType : uint8_t {
  ptQuads = 0,  // camera-facing quads
  ptRibbon = 2, // a band from each particle to the one spawned after it
  ptMeshes = 3, // a placed mesh per particle
};

class TVessa3D_ParticleEmitter : public TVessa3D_DefaultActor {
public:
  TVessa3D_ParticleEmitter(int32_t id, const std::string& name);

  int32_t MaxParticles = 0; // written only by SetMaxParticles
  float SpawnTimer = 0;
  TVessa3D_MeshList* MeshList = nullptr;
  int32_t LastSpawned = -1;
  std::vector<TVessa3D_Particle> Particles;
  // The spawn configuration, Offset through Gravity (CopySpawnSettings copies it).
  TVec3 Offset;
  TVec3 MinScale, MaxScale;
  TVec3 MinRotation, MaxRotation;
  TVec3 MaxVelocity, MinVelocity;
  TVec3 MaxRotVelocity, MinRotVelocity;
  TVec3 MinScaleVelocity, MaxScaleVelocity;
  TColor4 BeginColor;
  TColor4 EndColor;
  TVec3 Gravity;
  // End of the spawn configuration.
  uint8_t PT = ptQuads; // a TVessa3D_ParticleType; other values simulate but draw nothing
  bool Enabled = true;
  int32_t TextureIndex = 0;
  std::string TextureName;
  int32_t TextureColums = 0;
  int32_t TextureRows = 0;
  int32_t BlendMode = 0;
  std::string MeshName;
  float SpawnInterval = 0;
  float MaxlifeTime = 0;
  float MinlifeTime = 0;

  static constexpr int32_t MaxPoolSize = 100000; // a map line cannot ask for more

  void SetMaxParticles(int32_t n);
  int32_t GetMaxParticles() const { return MaxParticles; }
  int32_t Capacity() const { return int32_t(Particles.size()); }
  int32_t AliveCount() const;
  bool AnyAlive() const; // AliveCount() > 0, stopping at the first live slot
  void ClearParticles();
  void DeleteParticleMesh(int32_t slot);
  void Spawn(int32_t slot);
  void Step(int32_t slot, float time);
  void Update(float deltaTime);
  // Copies Offset through Gravity from another emitter.
  void CopySpawnSettings(const TVessa3D_ParticleEmitter& from);

  // The emitter line; conversion errors throw rtl::ConvertError.
  bool LoadFromString(const std::string& s) override;
  void SaveToString(std::string& s) override;

private:
  void StepParticle(TVessa3D_Particle& p, float time);
  // Out of line, so the step of the other types stays small enough to inline.
  [[gnu::noinline]] void MoveParticleMesh(const TVessa3D_Particle& p);
};

class TVessa3D_ParticleEngine {
public:
  TVessa3D_MeshList* MeshList = nullptr;
  std::vector<std::unique_ptr<TVessa3D_ParticleEmitter>> Emitters;

  void SetMeshInfoList(TVessa3D_MeshList* meshList) { MeshList = meshList; }
  // Index of the new emitter, -1 when an emitter of that exact name exists.
  int32_t AddEmitter(const std::string& name);
  void Delete(int32_t index); // an index out of range does nothing
  void Clear();
  int32_t Count() const { return int32_t(Emitters.size()); }
  int32_t IndexOfID(int32_t id) const;
  int32_t IndexOfName(const std::string& name) const;
  void UpdateAll(float deltaTime);
  // The "{?EMITTERS" reader; conversion errors throw rtl::ConvertError.
  bool ReadEmitterSection(const std::string& text);

private:
  int32_t AppendEmitter(const std::string& name); // the name is known to be free
  TVessa3D_ListIndex<TVessa3D_ParticleEmitter> byID_;
};
