#pragma once
// The ten projectile kinds fired through TWeaponList::Fire. What they look like, hit for and
// sound like is one table of data; how each one moves and what it shows where it hits is its
// class.
#include <cstdint>

#include "game/Weapons.h"

// How a kind turns its mesh at Setup.
enum class TProjectileTurn : uint8_t {
  Keep,           // the mesh list's rotation
  HalfIfAhead,    // (pi, 0, 0) when Dir.x > 0
  HalfIfNotAhead, // (pi, 0, 0) when Dir.x <= 0
  HalfIfBack,     // (pi, 0, 0) when Dir.x < 0
  Zero,           // (0, 0, 0)
  RollQuarter,    // (0, 0, pi/2)
  RollByDirZ,     // (0, 0, Dir.z + pi)
};

// When a kind plays its sound.
enum class TProjectileSoundAt : uint8_t { Never, Creation, Setup, Ignition };

struct TProjectileRow {
  const char* MeshFile;
  const char* Texture;     // with TextureBack: the one for Dir.x > 0
  const char* TextureBack; // for Dir.x <= 0; nullptr: always Texture
  float Scale;             // 0 leaves the mesh list's scale
  TProjectileTurn Turn;
  float Damage, Radius;
  const char* Sound; // nullptr: silent
  TProjectileSoundAt SoundAt;
};

// The classes, one row of ProjectileRows each: kinds 0 and 1 share the laser, kind 3 is one of
// the two rockets by the view.
enum TProjectileClass : uint8_t {
  pcLaser,
  pcBomb,
  pcRocketSideView,
  pcRocketTopDown,
  pcStraight,
  pcBossRay,
  pcDrunkenPod,
  pcDevastator,
  pcTheepotBomb,
  pcBossRocketUp,
  pcCount
};

extern const TProjectileRow ProjectileRows[pcCount];

// What the kinds share: the table row, the common Setup, sounds, hit effects and a trail.
class TKindProjectile : public TProjectile {
public:
  explicit TKindProjectile(TProjectileClass cls);
  void Setup(const TVec3& pos, const TVec3& dir) override;
  void RemoveMesh() override;

  const TProjectileClass Class;
  int32_t TrailID = -1; // -1: none

protected:
  const TProjectileRow& Row() const { return ProjectileRows[Class]; }
  void PlaySoundAt(TProjectileSoundAt when) const;
  // An effect at the mesh, its rotation as colour and its scale as extra.
  void SpawnHit(uint8_t effectKind) const;
  void StartTrail(const TVec3& pos, const TVec3& colour);
  void MoveTrail(const TVec3& pos) const;
};

class TProjectile_Laser : public TKindProjectile {
public:
  TProjectile_Laser();
  void Setup(const TVec3& pos, const TVec3& dir) override;
  void Move(float deltaTime) override;
  void HitEffect() override;
};

class TProjectile_Bomb : public TKindProjectile {
public:
  TProjectile_Bomb();
  void Setup(const TVec3& pos, const TVec3& dir) override;
  void Move(float deltaTime) override;
  void HitEffect() override;
};

// Drops below the ship, then ignites and flies toward +x.
class TProjectile_Rocket_SideView : public TKindProjectile {
public:
  TProjectile_Rocket_SideView();
  TVec3 StartPos;
  int32_t DropDistance = 0;
  bool Fired = false;
  void Setup(const TVec3& pos, const TVec3& dir) override;
  void Move(float deltaTime) override;
  void HitEffect() override;
};

// Drifts sideways with the scroll, then ignites and flies toward +x.
class TProjectile_Rocket_TopDown : public TKindProjectile {
public:
  TProjectile_Rocket_TopDown();
  TVec3 StartPos;
  int32_t DriftDistance = 0;
  bool Fired = false;
  void Setup(const TVec3& pos, const TVec3& dir) override;
  void Move(float deltaTime) override;
  void HitEffect() override;
};

class TProjectile_Straight : public TKindProjectile {
public:
  TProjectile_Straight();
  void Setup(const TVec3& pos, const TVec3& dir) override;
  void Move(float deltaTime) override;
  void HitEffect() override;
};

class TProjectile_BossRay : public TKindProjectile {
public:
  TProjectile_BossRay();
  void Setup(const TVec3& pos, const TVec3& dir) override;
  void Move(float deltaTime) override;
  void HitEffect() override;
};

// Accelerates and turns at random; Velocity holds its turn angles.
class TProjectile_DrunkenPod : public TKindProjectile {
public:
  TProjectile_DrunkenPod();
  float Speed = 0;
  void Setup(const TVec3& pos, const TVec3& dir) override;
  void Move(float deltaTime) override;
  void HitEffect() override;
};

// Picks a target among the active enemies ahead once and homes on where it was.
class TProjectile_Devastator : public TKindProjectile {
public:
  TProjectile_Devastator();
  TVec3 Target;
  void Setup(const TVec3& pos, const TVec3& dir) override;
  void Move(float deltaTime) override;
  void HitEffect() override;
};

// Flies to the camera's x and goes off there, damaging every active enemy.
class TProjectile_TheepotBomb : public TKindProjectile {
public:
  TProjectile_TheepotBomb();
  int32_t Direction = 1; // 1 toward +x, 0 toward -x
  bool Done = true;      // until Setup
  void Setup(const TVec3& pos, const TVec3& dir) override;
  void Move(float deltaTime) override;
  void HitEffect() override; // the detonation
  bool SelfDetonating() const override { return true; }
  bool Spent() const override { return Done; }
};

class TProjectile_BossRocketUp : public TKindProjectile {
public:
  TProjectile_BossRocketUp();
  void Setup(const TVec3& pos, const TVec3& dir) override;
  void Move(float deltaTime) override;
  void HitEffect() override;
};
