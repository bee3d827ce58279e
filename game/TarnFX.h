#pragma once
// The effect kinds behind the effect list: each makes one particle emitter from its row of the
// set-up table and either fires its whole pool at once (a burst) or keeps emitting (the debris
// smoke and the trail). Emitters and the debris mesh are held by ID: a map load or a level
// script's clear frees them at any time, and a gone emitter reads as "no particle alive".
#include <cstdint>

#include "engine/Vessa3DUtils.h"

class TVessa3D_ParticleEmitter;
class TVessa3D_MeshInfo;

// One column of the set-up table. A pool or spawn interval below 0 and a PT below 0 are
// fields the kind does not write (they keep the new emitter's values).
struct TTARNFX_Setup {
  const char* Prefix;
  const char* Texture;
  const char* Sound; // nullptr: none
  int32_t Pool[3];   // by detail level
  float MinLife, MaxLife;
  float SpawnInterval[3]; // by detail level
  TVec3 Offset;
  TVec3 MinScale, MaxScale;
  TVec3 MinRotation, MaxRotation;
  TVec3 MinVelocity, MaxVelocity;
  TVec3 MinRotVelocity, MaxRotVelocity;
  TVec3 MinScaleVelocity, MaxScaleVelocity;
  TColor4 BeginColor; // ignored when BeginIsColour
  bool BeginIsColour; // the start colour is the Colour the effect is started with
  TColor4 EndColor;
  TVec3 Gravity;
  int32_t PT;
  bool Burst;
  const char* FreeError; // logged when deleting the engine objects fails
};

enum TTARNFX_Column {
  fxExplosion,
  fxLaserExplosion,
  fxDerbisSmoke,
  fxPickupExplosion,
  fxBossExplosion,
  fxTheeExplosion,
  fxFlash,
  fxPickupSpawn,
  fxTrail,
  fxColumnCount
};

extern const TTARNFX_Setup TTARNFX_Setups[fxColumnCount];

class TTARN_Effect {
public:
  virtual ~TTARN_Effect() = default;
  virtual void Start(const TVec3& pos, const TVec3& colour, const TVec3& extra) = 0;
  virtual void Update(float deltaTime) = 0;
  virtual bool IsFinished() = 0;
  virtual void FreeEmitter() = 0;
};

// An effect of one emitter set up from its table column.
class TTARNFX_Emitter : public TTARN_Effect {
public:
  explicit TTARNFX_Emitter(TTARNFX_Column column) : Setup(TTARNFX_Setups[column]) {}

  const TTARNFX_Setup& Setup;
  mutable int32_t EmitterID = -1; // -1: no emitter could be made, or it has gone
  mutable int32_t EmitterAt = -1; // where the particle engine held it last

  TVessa3D_ParticleEmitter* Emitter() const; // nullptr once it has gone

  void Start(const TVec3& pos, const TVec3& colour, const TVec3& extra) override;
  // The engine moves the particles; a plain emitter effect has nothing of its own to step.
  void Update(float) override {}
  bool IsFinished() override; // no particle alive
  void FreeEmitter() override;

protected:
  // The named emitter and the kind's sound; false when no free name was found.
  bool CreateEmitter();
  // Texture, pool, fields, position, blend mode, and the burst.
  void SetUpEmitter(const TVec3& pos, const TVec3& colour);
};

class TTARNFX_Explosion : public TTARNFX_Emitter {
public:
  TTARNFX_Explosion() : TTARNFX_Emitter(fxExplosion) {}
  void Start(const TVec3& pos, const TVec3& colour, const TVec3& extra) override;
};

class TTARNFX_LaserExplosion : public TTARNFX_Emitter {
public:
  TTARNFX_LaserExplosion() : TTARNFX_Emitter(fxLaserExplosion) {}
};

class TTARNFX_PickupExplosion : public TTARNFX_Emitter {
public:
  TTARNFX_PickupExplosion() : TTARNFX_Emitter(fxPickupExplosion) {}
};

class TTARNFX_BossExplosion : public TTARNFX_Emitter {
public:
  TTARNFX_BossExplosion() : TTARNFX_Emitter(fxBossExplosion) {}
};

class TTARNFX_TheeExplosion : public TTARNFX_Emitter {
public:
  TTARNFX_TheeExplosion() : TTARNFX_Emitter(fxTheeExplosion) {}
  bool IsFinished() override; // emission off and no particle alive
};

class TTARNFX_Flash : public TTARNFX_Emitter {
public:
  TTARNFX_Flash() : TTARNFX_Emitter(fxFlash) {}
};

class TTARNFX_PickupSpawn : public TTARNFX_Emitter {
public:
  TTARNFX_PickupSpawn() : TTARNFX_Emitter(fxPickupSpawn) {}
};

// A debris mesh flying off and falling, trailing smoke while its LifeTime lasts.
class TTARNFX_Derbis : public TTARNFX_Emitter {
public:
  static constexpr const char* MeshName = "Derbis9999"; // every piece bears this name
  static constexpr const char* MeshFile = "Meshes\\Derbis.mesh";

  TTARNFX_Derbis() : TTARNFX_Emitter(fxDerbisSmoke) {}

  mutable int32_t MeshID = -1;
  mutable int32_t MeshAt = -1; // where the mesh list held it last
  float LifeTime = 0;          // seconds of smoke left
  TVec3 Velocity;              // units per second
  TVec3 RotVelocity;           // radians per second about x and y

  TVessa3D_MeshInfo* Mesh() const; // nullptr once it has gone

  void Start(const TVec3& pos, const TVec3& colour, const TVec3& extra) override;
  void Update(float deltaTime) override;
  bool IsFinished() override;
  void FreeEmitter() override;
};

// A projectile's trail: a ribbon that keeps emitting until it is stopped.
class TTARNFX_ParticleBeam : public TTARNFX_Emitter {
public:
  TTARNFX_ParticleBeam() : TTARNFX_Emitter(fxTrail) {}

  int32_t TrailID = 0; // given by the list, which acts on trails by the id it gave

  void Start(const TVec3& pos, const TVec3& colour, const TVec3& extra) override;
  void Move(const TVec3& pos);
  void Stop();
  bool IsFinished() override; // emission off and no particle alive
};
