#pragma once
// The first boss: a saucer with two rings, a gun and a ray gun. It stops the level when it comes
// into view, fights in stages by its health, turns a top-down fight into side view and lets the
// level scroll on when it dies.
#include <cstdint>

#include "game/Enemy.h"

class TEnemy_BossUfo : public TDefaultEnemy {
public:
  TEnemy_BossUfo();

  uint8_t State = 0;   // 0 approach, 1 guns, 3 view switch pause, 2 ring lowers, 4, 5, 6
  float StateTime = 0; // in state 6 the ray gun's sweep phase
  float GunTime = 0;
  int32_t GunShots = 0;
  float LaserTime = 0;
  TVec3 RingDownOffset;
  TVec3 GunOffset; // x is the recoil
  TVec3 RayGunOffset = {0, 32, 0};
  float TargetY = 0, TargetZ = 0;
  TVec3 WanderSpeed;
  // Held by ID: a map load frees the engine's meshes before the enemy list is cleared.
  int32_t RingUpID = -1, RingDownID = -1, GunID = -1, RayGunID = -1;
  float SavedScrollSpeed = 0;
  float RayTime = 0;

  void RemoveMesh() override;
  void Update(float deltaTime) override;
  bool HitTest(const TVec3& pos, float radius) override;
  bool Die() override;
  void ApplyDummy(TVessa3D_DummyActor& dummy) override;

  void GunVolley(float deltaTime);
  void FireLaser(float deltaTime);
  void FireRayGun(float deltaTime);
  void Wander(float deltaTime);

private:
  void StepState(float deltaTime);
  void PlaceParts(float deltaTime);
};
